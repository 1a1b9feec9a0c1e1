// The page's sheet tools in real Chromium against the real service: the list of sheets,
// joining a table split over pages, find and replace over rows that are not drawn, sorting.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startWorld, openPage, shot, axe, upload, cell, tabs, readXlsx, sentToSave, HERE } from './harness.mjs';

let W;

before(async () => { W = await startWorld(); });
after(async () => { if (W) await W.stop(); });

const pdf = (name) => path.join(W.fixtures, name);
const SCHOOLS = path.join(HERE, '..', 'corpus', 'tabula', 'schools.pdf');
const READ = (url) => url.pathname === '/api/read';
const noProblems = (page) => assert.deepEqual(page.problems, []);

// The response event comes before the page has read the answer; Save stays disabled until then.
const saveSettled = (page) => page.waitForFunction(() => !document.getElementById('btnSave').disabled);
// What the page holds, as it sends it to be saved: the grid draws only the rows in view.
async function sheetsOf(page) {
  await saveSettled(page);
  const answered = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/build');
  const body = await sentToSave(page, () => page.locator('#btnSave').evaluate((b) => b.click()));
  assert.equal((await answered).status(), 200);
  await saveSettled(page);
  return body.sheets;
}
// Saves under a name of its own and reads the workbook back.
async function saveAs(page, name) {
  await saveSettled(page);
  await page.locator('#saveName').fill(name);
  const answered = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/build');
  await page.locator('#btnSave').click();
  const saved = (await (await answered).json()).saved;
  assert.equal(path.basename(saved), name + '.xlsx');
  return readXlsx(saved);
}

test('a table over 5 pages of schools.pdf: listed with its pages, joined into one sheet with one header, undone, saved', async () => {
  const page = await openPage(W, { width: 1920, height: 1080 });
  await upload(page, SCHOOLS);
  await tabs(page).first().waitFor();
  const before_ = await sheetsOf(page);
  assert.equal(before_.length, 5);
  const header = before_[0].rows[0];
  for (const s of before_) assert.deepEqual(s.rows[0], header, 'every page repeats the header');
  assert.equal(await page.locator('#sheetCount').textContent(), '5 sayfa');

  // The list: name, kind, size and PDF page of every sheet.
  await page.locator('#btnSheets').click();
  const rows = page.locator('#sheetsBody tr');
  assert.equal(await rows.count(), 5);
  assert.deepEqual(await page.locator('#sheetsBody td:nth-child(5)').allTextContents(), ['1', '2', '3', '4', '5']);
  assert.deepEqual(await rows.nth(2).locator('td').allTextContents(),
    ['', before_[2].name, 'Tablo', `${before_[2].rows.length} × ${header.length}`, '3']);
  assert.equal(await page.locator('#sheetsJoin').isDisabled(), true);
  await page.locator('#sheetsAll').check();
  assert.equal(await page.locator('#sheetsJoin').textContent(), 'Tabloları birleştir (5)');
  await axe(page, 'sheet list');
  await shot(page, '30-sheet-list-1920x1080');
  await page.setViewportSize({ width: 820, height: 560 });
  await shot(page, '31-sheet-list-820x560');
  await page.locator('#sheetsJoin').click();

  const total = before_.reduce((a, s) => a + s.rows.length, 0);
  let now = await sheetsOf(page);
  assert.equal(now.length, 1);
  assert.equal(now[0].rows.length, total - 4);
  assert.equal(now[0].rows.filter((r) => JSON.stringify(r) === JSON.stringify(header)).length, 1);
  assert.deepEqual(now[0].rows.slice(1), before_.flatMap((s) => s.rows.slice(1)));
  assert.equal(await page.locator('#sheetCount').textContent(), '1 sayfa');
  await shot(page, '32-joined-820x560');

  // Undo gives the five pages back and offers again to join them all at once.
  await page.locator('#btnUndo').click();
  now = await sheetsOf(page);
  assert.deepEqual(now, before_);
  await page.setViewportSize({ width: 1920, height: 1080 });
  const offer = page.locator('.notice', { hasText: 'Bölünmüş tablo' });
  assert.match(await offer.textContent(), /5 ardışık sayfa aynı sütunlara ve aynı başlığa sahip/);
  await shot(page, '33-join-offer-1920x1080');
  await offer.locator('button', { hasText: 'Hepsini birleştir' }).click();
  assert.equal(await tabs(page).count(), 1);
  await shot(page, '34-joined-1920x1080');

  const book = await saveAs(page, 'okullar');
  assert.equal(book.names.length, 1);
  const saved = book.sheets[book.names[0]];
  assert.equal(saved.length, total - 4);
  assert.equal(saved.filter((r) => r[0] === header[0] && r[1] === header[1]).length, 1);
  noProblems(page);
  await page.close();
});

test('the list drops many sheets at once, and joining keeps a first row that is no header', async () => {
  const page = await openPage(W);
  await upload(page, pdf('fiyat.pdf'));
  await tabs(page).first().waitFor();
  const before_ = await sheetsOf(page);
  assert.equal(await page.locator('.notice', { hasText: 'Bölünmüş tablo' }).count(), 0, 'different headers are not offered');
  await page.locator('#btnSheets').click();
  await page.locator('#pick-0').check();
  await page.locator('#pick-2').check();
  await page.locator('#sheetsDrop').click();
  assert.deepEqual((await sheetsOf(page)).map((s) => s.name), [before_[1].name]);
  await page.locator('#btnUndo').click();
  assert.deepEqual(await sheetsOf(page), before_);

  await page.locator('#btnSheets').click();
  await page.locator('#pick-0').check();
  await page.locator('#pick-1').check();
  await page.locator('#sheetsJoin').click();
  const joined = (await sheetsOf(page))[0];
  assert.equal(joined.name, before_[0].name);
  assert.deepEqual(joined.rows, [...before_[0].rows, ...before_[1].rows]);
  assert.equal(await page.locator('#sheetCount').textContent(), '2 sayfa');
  noProblems(page);
  await page.close();
});

test('find reaches rows that are not drawn; replace changes every match on this or all sheets, undoably, and saves', async () => {
  const page = await openPage(W, { width: 820, height: 560 });
  const rows = [['Sıra', 'Kod', 'Ürün', 'Fiyat']];
  for (let i = 1; i <= 20000; i++) rows.push([String(i), 'K' + (10000 + i), i % 5000 === 0 ? 'Vida M8' : 'Somun ' + i, '1,5']);
  const second = [['Ürün', 'Adet'], ['vida m8', '4'], ['Pul', '2']];
  const answer = { filename: 'buyuk', ocr_available: true, ocr_used: false, profile: null, scanned: false,
    sheets: [{ kind: 'table', name: 'S1', rows, page: 1 }, { kind: 'table', name: 'S2', rows: second, page: 2 }] };
  await page.route(READ, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) }));
  await upload(page, pdf('fiyat.pdf'));
  await tabs(page).first().waitFor();
  assert.equal(await cell(page, 5000, 2).count(), 0, 'row 5001 is not drawn');

  await page.keyboard.press('Control+h');
  await page.locator('#findWhat').fill('vida');
  await page.locator('#findNext').click();
  assert.equal(await page.locator('#findMsg').textContent(), 'Bulundu: hücre C5001.');
  assert.equal(await cell(page, 5000, 2).textContent(), 'Vida M8');
  await page.locator('#findNext').click();
  assert.equal(await page.locator('#findMsg').textContent(), 'Bulundu: hücre C10001.');
  await shot(page, '35-find-820x560');
  await axe(page, 'find');

  await page.locator('#findWith').fill('Cıvata');
  await page.locator('#findReplace').click();
  assert.equal(await page.locator('#findMsg').textContent(), '4 hücrede değiştirildi. Ctrl+Z ile geri alabilirsiniz.');
  let now = await sheetsOf(page);
  assert.deepEqual(now[0].rows.filter((r) => r[2].includes('M8')).map((r) => r[0] + ' ' + r[2]),
    ['5000 Cıvata M8', '10000 Cıvata M8', '15000 Cıvata M8', '20000 Cıvata M8']);
  assert.deepEqual(now[1].rows, second, 'only this sheet unless asked');

  await page.locator('#findAll').check();
  await page.locator('#findWhat').fill('M8');
  await page.locator('#findWith').fill('M10');
  await page.locator('#findReplace').click();
  assert.equal(await page.locator('#findMsg').textContent(), '5 hücrede değiştirildi. Ctrl+Z ile geri alabilirsiniz.');
  await page.locator('#findClose').click();
  now = await sheetsOf(page);
  assert.equal(now[1].rows[1][0], 'vida M10');
  await page.keyboard.press('Control+z');
  now = await sheetsOf(page);
  assert.equal(now[1].rows[1][0], 'vida m8');
  assert.equal(now[0].rows[20000][2], 'Cıvata M8');
  await page.keyboard.press('Control+y');

  const book = await saveAs(page, 'degisti');
  assert.deepEqual(book.sheets.S1[20000], [20000, 'K30000', 'Cıvata M10', 1.5]);
  assert.deepEqual(book.sheets.S2[1], ['vida M10', 4]);
  noProblems(page);
  await page.close();
});

test('sorting by a column keeps the header row in place, numbers by value, and undoes', async () => {
  const page = await openPage(W);
  const rows = [['Ürün', 'Fiyat'], ['Çay', '1.250,00'], ['ıhlamur', '9'], ['Armut', ''], ['İncir', '25'], ['Zeytin', '100']];
  const answer = { filename: 'sirala', ocr_available: true, ocr_used: false, profile: null, scanned: false,
    sheets: [{ kind: 'table', name: 'S1', rows, page: 1 }] };
  await page.route(READ, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) }));
  await upload(page, pdf('fiyat.pdf'));
  await tabs(page).first().waitFor();
  await cell(page, 2, 1).click({ button: 'right' });
  await page.locator('#menu [role=menuitem]', { hasText: 'Azalan sırala' }).click();
  let now = (await sheetsOf(page))[0].rows;
  assert.deepEqual(now.map((r) => r[0]), ['Ürün', 'Çay', 'Zeytin', 'İncir', 'ıhlamur', 'Armut']);
  await cell(page, 2, 0).click({ button: 'right' });
  await page.locator('#menu [role=menuitem]', { hasText: 'Artan sırala' }).click();
  now = (await sheetsOf(page))[0].rows;
  // Turkish alphabetical order: Ç after C, ı before i.
  assert.deepEqual(now.map((r) => r[0]), ['Ürün', 'Armut', 'Çay', 'ıhlamur', 'İncir', 'Zeytin']);
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+z');
  assert.deepEqual((await sheetsOf(page))[0].rows, rows);
  // Sorting moves rows, not columns: a column kept as text stays so, and is saved so.
  await cell(page, 1, 1).click();
  await page.locator('#btnCols').click();
  await page.locator('#menu [role=menuitem]', { hasText: 'Metin olarak sakla' }).click();
  await cell(page, 1, 0).click({ button: 'right' });
  await page.locator('#menu [role=menuitem]', { hasText: 'Artan sırala' }).click();
  assert.equal(await cell(page, 2, 1).textContent(), '1.250,00');
  const saved = await sheetsOf(page);
  assert.deepEqual(saved[0].text_columns, [1]);
  noProblems(page);
  await page.close();
});

test('column tools change exactly their cells, undo one by one, and save as the page shows', async () => {
  const page = await openPage(W, { width: 1920, height: 1080 });
  const start = [
    ['İşlem', 'Borç', 'Kod', 'Telefon', 'KDV'],
    ['01.02.2024 Kira ödemesi 1.234,56 TL', '', '00123', '0532 123 45 67', '%20'],
    ['15.02.2024 Elektrik 450,00 ₺', '', '04560', '0212 555 00 11', '%8'],
    ['Devreden bakiye', '', '', '', ''],
  ];
  const answer = { filename: 'ekstre', ocr_available: true, ocr_used: false, profile: null, scanned: false,
    sheets: [{ kind: 'text', name: 'S1-metin', rows: start, page: 1 }] };
  await page.route(READ, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) }));
  await upload(page, pdf('fiyat.pdf'));
  await tabs(page).first().waitFor();
  const grid = async () => (await sheetsOf(page))[0].rows;
  const tool = async (r, c, name) => {
    await cell(page, r, c).click();
    await page.locator('#btnCols').click();
    await page.locator('#menu [role=menuitem]', { hasText: name }).click();
  };

  await tool(1, 0, 'Baştaki tarihi ayır');
  assert.deepEqual(await grid(), [
    ['İşlem', '', 'Borç', 'Kod', 'Telefon', 'KDV'],
    ['01.02.2024', 'Kira ödemesi 1.234,56 TL', '', '00123', '0532 123 45 67', '%20'],
    ['15.02.2024', 'Elektrik 450,00 ₺', '', '04560', '0212 555 00 11', '%8'],
    ['Devreden bakiye', '', '', '', '', ''],
  ]);
  await page.setViewportSize({ width: 820, height: 560 });
  await cell(page, 1, 1).click();
  await page.locator('#btnCols').click();
  await shot(page, '36-column-tools-820x560');
  await axe(page, 'column tools');
  await page.keyboard.press('Escape');
  await page.setViewportSize({ width: 1920, height: 1080 });
  await tool(1, 1, 'Sondaki tutarı ayır');
  await tool(1, 2, 'Sağdaki sütunla birleştir');
  await tool(1, 2, 'Sayıya çevir');
  await tool(1, 5, 'Sayıya çevir');
  // Rates show as the workbook's percent format will show them.
  assert.equal(await cell(page, 1, 5).textContent(), '%20');
  assert.equal(await cell(page, 2, 5).textContent(), '%8');
  assert.equal(await page.locator('#store').textContent(), 'Excel’de sayı: %20');
  await tool(3, 0, 'Hücreleri sağa kaydır');
  assert.deepEqual(await grid(), [
    ['İşlem', '', 'Borç', 'Kod', 'Telefon', 'KDV'],
    ['01.02.2024', 'Kira ödemesi', '1.234,56', '00123', '0532 123 45 67', '0,2'],
    ['15.02.2024', 'Elektrik', '450,00', '04560', '0212 555 00 11', '0,08'],
    ['', 'Devreden bakiye', '', '', '', ''],
  ]);
  await cell(page, 1, 3).click();
  await cell(page, 1, 4).click({ modifiers: ['Shift'] });
  await page.locator('#btnCols').click();
  await page.locator('#menu [role=menuitem]', { hasText: 'Metin olarak sakla' }).click();
  assert.equal(await cell(page, 1, 3).textContent(), '00123');
  assert.equal(await cell(page, 2, 2).textContent(), '450');
  await cell(page, 2, 3).click();
  assert.equal(await page.locator('#store').textContent(), 'Excel’de metin');
  await shot(page, '37-columns-repaired-1920x1080');

  const book = await saveAs(page, 'onarilmis');
  assert.deepEqual(book.formats['S1-metin'], { F2: '0%', F3: '0%' });
  const saved = book.sheets['S1-metin'];
  assert.deepEqual(saved, [
    ['İşlem', null, 'Borç', 'Kod', 'Telefon', 'KDV'],
    ['01.02.2024', 'Kira ödemesi', 1234.56, '00123', '0532 123 45 67', 0.2],
    ['15.02.2024', 'Elektrik', 450, '04560', '0212 555 00 11', 0.08],
    [null, 'Devreden bakiye', null, null, null, null],
  ]);

  // Shifting left needs room; then every step undoes back to what the service read.
  await tool(3, 1, 'Hücreleri sola kaydır');
  assert.equal((await grid())[3][0], 'Devreden bakiye');
  await tool(1, 1, 'Hücreleri sola kaydır');
  assert.match(await page.locator('#toastText').textContent(), /Soldaki hücreler boş değil/);
  // A separator the user types: the first " - " splits the cell, and goes.
  await cell(page, 1, 1).dblclick();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('Kira - Ocak - Şubat');
  await page.keyboard.press('Enter');
  await tool(1, 1, 'Metne göre böl…');
  await page.locator('#splitAt').fill(' - ');
  await shot(page, '40-split-at-text-1920x1080');
  await axe(page, 'split at text');
  await page.locator('#splitAt').press('Enter');
  const split = await grid();
  assert.deepEqual(split.map((r) => r.slice(1, 3)), [['', ''], ['Kira', 'Ocak - Şubat'], ['Elektrik', ''], ['', '']]);
  assert.equal(split[0].length, 7);
  await page.locator('#btnUndo').click();
  for (let i = 0; i < 9; i++) await page.locator('#btnUndo').click();
  assert.equal(await page.locator('#btnUndo').isDisabled(), true);
  assert.deepEqual(await grid(), start);
  // A code keeps its leading zero in a plain column too; a number typed with a space inside
  // shows that the column is no longer kept as text.
  assert.equal(await cell(page, 1, 2).textContent(), '00123');
  await cell(page, 2, 2).dblclick();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('1 234');
  await page.keyboard.press('Enter');
  assert.equal(await cell(page, 2, 2).textContent(), '1234', 'a plain column reads numbers again');
  noProblems(page);
  await page.close();
});

test('the PDF page beside the sheet: the right page for each tab, the table outlined, hidden on request, gone once another PDF has taken its place', async () => {
  const page = await openPage(W, { width: 1920, height: 1080 });
  const answered = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/read');
  await upload(page, SCHOOLS);
  const read = await (await answered).json();
  await tabs(page).first().waitFor();
  const token = read.preview;
  assert.match(token, /^[0-9a-f]{64}$/);
  const img = page.locator('#pvImg');
  // The title changes at once, the image when its page has come.
  const shown = (n = 1) => page.waitForFunction((alt) => {
    const i = document.getElementById('pvImg');
    return !i.hidden && i.alt === alt && i.complete && i.naturalWidth > 0;
  }, `PDF’nin ${n}. sayfası`);
  await shown();
  assert.equal(await page.locator('#pvTitle').textContent(), 'PDF sayfası 1');
  assert.equal(await img.getAttribute('alt'), 'PDF’nin 1. sayfası');
  // Letter pages turned to landscape, at 1.5 × 72 dpi.
  assert.deepEqual(await img.evaluate((i) => [i.naturalWidth, i.naturalHeight]), [1188, 918]);
  // The reader gives each table its box on the page: the outline stands over it.
  assert.equal(read.sheets[0].box.length, 4);
  await page.locator('#pvMark').waitFor();

  // Each cell's place on the page: a click on a cell marks it where the reader found it.
  const places = read.sheets[0].cell_boxes;
  assert.equal(places.length, read.sheets[0].rows.length);
  const markedAt = async (want) => {
    await page.locator('#pvCell').waitFor();
    const ib = await img.boundingBox(), cb = await page.locator('#pvCell').boundingBox();
    const k = ib.width / 792;
    assert.ok(Math.abs(cb.x - (ib.x + want[0] * k)) < 3 && Math.abs(cb.y - (ib.y + want[1] * k)) < 3, JSON.stringify([cb, ib, want]));
    assert.ok(Math.abs(cb.width - (want[2] - want[0]) * k) < 4 && Math.abs(cb.height - (want[3] - want[1]) * k) < 4);
  };
  await cell(page, 3, 1).click();
  await markedAt(places[3][1]);
  await cell(page, 1, 0).click();
  await markedAt(places[1][0]);
  await shot(page, '38-preview-cell-1920x1080');
  // Once rows move, cells no longer stand where the reader found them: no mark until undone.
  await page.locator('#btnInsRow').click();
  await cell(page, 3, 1).click();
  assert.equal(await page.locator('#pvCell').isHidden(), true);
  await page.keyboard.press('Control+z');
  await cell(page, 3, 1).click();
  await markedAt(places[3][1]);

  await tabs(page).nth(2).click();
  await page.waitForFunction(() => document.getElementById('pvTitle').textContent === 'PDF sayfası 3');
  await shown(3);
  assert.ok(page.sent.filter((p) => p === '/api/page').length >= 2);

  // The same answer once more with a table's box, as the reader gives it in PDF points: the
  // service still keeps this PDF, so the preview of its page 3 comes with the outline.
  const BOX = [36, 60, 756, 560];
  read.sheets[2].box = BOX;
  await page.route(READ, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(read) }));
  await upload(page, SCHOOLS);
  await page.waitForFunction(() => document.getElementById('pvTitle').textContent === 'PDF sayfası 1');
  await tabs(page).nth(2).click();
  await page.waitForFunction(() => document.getElementById('pvTitle').textContent === 'PDF sayfası 3');
  await shown(3);
  await page.locator('#pvMark').waitFor();
  const ib = await img.boundingBox(), mb = await page.locator('#pvMark').boundingBox();
  const k = ib.width / 792;
  assert.ok(Math.abs(mb.x - (ib.x + BOX[0] * k)) < 3 && Math.abs(mb.y - (ib.y + BOX[1] * k)) < 3);
  assert.ok(Math.abs(mb.width - (BOX[2] - BOX[0]) * k) < 4 && Math.abs(mb.height - (BOX[3] - BOX[1]) * k) < 4);
  await shot(page, '38-preview-1920x1080');
  await axe(page, 'preview');
  await page.setViewportSize({ width: 820, height: 560 });
  await shot(page, '39-preview-820x560');
  const gb = await page.locator('#grid').boundingBox(), pb = await page.locator('#preview').boundingBox();
  assert.ok(pb.y >= gb.y + gb.height - 1, 'below the grid on a narrow window');

  await page.locator('#pvHide').click();
  assert.equal(await page.locator('#preview').isHidden(), true);
  assert.equal(await page.locator('#btnPreview').getAttribute('aria-pressed'), 'false');
  await page.locator('#btnPreview').click();
  assert.equal(await page.locator('#preview').isVisible(), true);

  // The service keeps the PDFs of the documents the page holds: once the page has let the
  // first one go for another, the next read removes it.
  await page.unroute(READ);
  await upload(page, pdf('fiyat.pdf'));
  await page.waitForFunction(() => document.getElementById('fileName').textContent === 'fiyat.pdf');
  await page.waitForFunction(() => document.getElementById('pvTitle').textContent === 'PDF sayfası 1');
  await shown();
  const reread = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/read');
  await upload(page, pdf('fiyat.pdf'));
  await reread;
  await page.locator('#busy').waitFor({ state: 'hidden' });
  const old = await page.evaluate(async (t) => (await fetch('/api/page?token=' + t + '&page=1')).status, token);
  assert.equal(old, 410);
  await page.waitForFunction(() => document.getElementById('pvTitle').textContent === 'PDF sayfası 1');
  await shown();
  noProblems(page);
  await page.close();
});

test('amounts outside the tables: told per page, added as a sheet after the page\'s tables, undone', async () => {
  const page = await openPage(W, { width: 1920, height: 1080 });
  await upload(page, pdf('fatura.pdf'));
  await tabs(page).first().waitFor();
  const before_ = await sheetsOf(page);
  assert.equal(before_.length, 1);
  const offer = page.locator('.notice', { hasText: 'tabloların dışında' });
  assert.match(await offer.textContent(), /Sayfa 1'de tabloların dışında 3 tutar var/);
  await axe(page, 'amounts outside the tables');
  await shot(page, '50-outside-offer-1920x1080');
  await offer.locator('button', { hasText: 'Sayfa olarak ekle' }).click();
  assert.equal(await offer.count(), 0);
  let now = await sheetsOf(page);
  assert.equal(now.length, 2);
  assert.deepEqual(now[0], before_[0]);
  assert.equal(now[1].name, 'S1-tablo dışı');
  assert.deepEqual(now[1].rows, [['Ara Toplam', '1.422,50 TL'], ['Hesaplanan KDV (%20)', '284,50 TL'],
    ['Ödenecek Tutar', '1.707,00 TL']]);
  await page.locator('#btnUndo').click();
  now = await sheetsOf(page);
  assert.deepEqual(now, before_);
  noProblems(page);
  await page.close();
});
