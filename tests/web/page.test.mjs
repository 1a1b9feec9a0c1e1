// The page in real Chromium against the real service: choosing, reading, reviewing, editing,
// saving, images, version and quitting. Screenshots of the main states go to artifacts/.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readdirSync, readFileSync, renameSync } from 'node:fs';
import path from 'node:path';
import {
  startWorld, openPage, shot, axe, dropFiles, upload, cell, tabs, readXlsx, readBytes,
} from './harness.mjs';
import { PAGE, policyProblems } from './csp.mjs';

let W;

before(async () => { W = await startWorld(); });
after(async () => { if (W) await W.stop(); });

const pdf = (name) => path.join(W.fixtures, name);
// The page reads a PDF through the route that it can follow and stop.
const READ = (url) => url.pathname === '/api/read';
const noProblems = (page) => assert.deepEqual(page.problems, []);

async function loadPrices(page) {
  await upload(page, pdf('fiyat.pdf'));
  await page.locator('#tabs [role=tab]').first().waitFor();
}

test('the page is one self-contained file under a strict policy', () => {
  const html = readFileSync(PAGE, 'utf8');
  assert.deepEqual(policyProblems(html), [], 'the build computes the policy from the page it puts together');
  assert.doesNotMatch(html, /<(script|link|img|iframe)[^>]+(src|href)="(?!data:)/i);
  assert.doesNotMatch(html.replaceAll('http://www.w3.org/2000/svg', ''), /https?:\/\//);
  assert.doesNotMatch(html, /\sstyle="/);
});

test('version and update notice from the manifest; only web addresses become links', async () => {
  const page = await openPage(W);
  await assert.doesNotReject(page.locator('#version', { hasText: 'Sürüm 1.0.0' }).waitFor());
  const link = page.locator('#update a');
  await link.waitFor();
  assert.match(await link.textContent(), /Yeni sürüm: 9\.9\.9/);
  assert.equal(await link.getAttribute('href'), 'https://example.com/varneko/indir');
  assert.equal(await link.getAttribute('target'), '_blank');
  assert.ok(W.manifest.hits.some((u) => /^\/apps\/varneko\/latest\.json\?v=\d+$/.test(u)));
  await shot(page, '01-welcome-1180x820');
  await page.setViewportSize({ width: 820, height: 560 });
  await shot(page, '02-welcome-820x560');
  await axe(page, 'welcome');
  noProblems(page);
  await page.close();

  W.manifest.body = { version: '9.9.9', url: 'javascript:alert(1)' };
  const page2 = await openPage(W);
  await page2.locator('#update .pill').waitFor();
  assert.equal(await page2.locator('#update a').count(), 0);
  await page2.close();

  W.manifest.body = { version: '1.0.0', url: 'https://example.com/' };
  const page3 = await openPage(W);
  assert.equal(await page3.locator('#update').isHidden(), true);
  await page3.close();
  W.manifest.body = { version: '9.9.9', url: 'https://example.com/varneko/indir' };
});

test('a file that is no PDF is refused in the page and never sent', async () => {
  const page = await openPage(W);
  await dropFiles(page, [{ name: 'liste.xlsx', bytes: 'PK\x03\x04' }]);
  const err = page.locator('.notice-error');
  await err.waitFor();
  assert.match(await err.textContent(), /“liste\.xlsx” bir PDF dosyası değil/);
  await upload(page, { name: 'fiyat.docx', mimeType: 'application/octet-stream', buffer: Buffer.from('x') });
  await page.locator('.notice-error', { hasText: 'fiyat.docx' }).waitFor();
  assert.equal(page.requestsTo('/api/read'), 0);
  await shot(page, '03-refused-file');
  noProblems(page);
  await page.close();
});

test('a dropped PDF shows one tab per sheet with its kind and size, cells as the workbook stores them', async () => {
  const page = await openPage(W);
  await dropFiles(page, [{ name: 'fiyat.pdf', type: 'application/pdf', bytes: readFileSync(pdf('fiyat.pdf')) }]);
  await tabs(page).first().waitFor();
  assert.equal(await page.locator('#fileName').textContent(), 'fiyat.pdf');
  assert.match(await page.locator('#fileSize').textContent(), /KB$/);
  const names = await tabs(page).locator('.tname').allTextContents();
  assert.deepEqual(names, ['S1', 'S2', 'S3-metin']);
  assert.deepEqual(await tabs(page).locator('.kind').allTextContents(), ['Tablo', 'Tablo', 'Metin']);
  assert.deepEqual(await tabs(page).locator('.tsize').allTextContents(), ['5×4', '4×4', '2×2']);
  assert.equal(await page.locator('#saveName').inputValue(), 'fiyat');
  // "1.250" is 1250 in the Turkish notation: a number, right-aligned; names stay texts.
  assert.equal(await cell(page, 1, 2).textContent(), '1250');
  assert.match(await cell(page, 1, 2).getAttribute('class'), /\bnum\b/);
  assert.equal(await cell(page, 4, 3).textContent(), '1245');
  assert.doesNotMatch(await cell(page, 1, 1).getAttribute('class'), /\bnum\b/);
  assert.equal(await page.locator('#ghead .hrow [data-c="0"]').textContent(), 'Ürün Kodu');
  await cell(page, 4, 3).click();
  assert.equal(await page.locator('#fx').inputValue(), '1.245,00');
  assert.match(await page.locator('#store').textContent(), /sayı: 1245/);
  await shot(page, '04-result-1180x820');
  await axe(page, 'result');
  await page.setViewportSize({ width: 820, height: 560 });
  await shot(page, '05-result-820x560');
  await page.setViewportSize({ width: 1920, height: 1080 });
  await shot(page, '06-result-1920x1080');
  noProblems(page);
  await page.close();
});

test('edits, a renamed sheet, a deleted row, undo and a pasted block reach the saved workbook', async () => {
  const page = await openPage(W);
  await loadPrices(page);
  const grid = page.locator('#grid');

  // Type to replace.
  await cell(page, 1, 1).click();
  await page.keyboard.type('Paslanmaz vida');
  await page.keyboard.press('Enter');
  assert.equal(await cell(page, 1, 1).textContent(), 'Paslanmaz vida');
  assert.equal(await page.locator('#cellRef').textContent(), 'B3');

  // F2 edits in place; Escape leaves the cell as it was.
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.press('F2');
  await page.keyboard.press('Backspace');
  await page.keyboard.type('5');
  await page.keyboard.press('Enter');
  assert.equal(await cell(page, 2, 3).textContent(), '0,15');
  await page.keyboard.press('F2');
  await page.keyboard.type('999');
  await page.keyboard.press('Escape');
  assert.equal(await cell(page, 3, 3).textContent(), '89,9');

  // Double-click edits; Tab commits and moves right.
  await cell(page, 3, 0).dblclick();
  await page.keyboard.press('Control+a');
  await page.keyboard.type('B-201');
  await page.keyboard.press('Tab');
  assert.equal(await cell(page, 3, 0).textContent(), 'B-201');
  assert.equal(await page.locator('#cellRef').textContent(), 'B4');

  // Delete clears the selection.
  await page.keyboard.press('Shift+ArrowRight');
  await page.keyboard.press('Delete');
  assert.equal(await cell(page, 3, 1).textContent(), '');
  assert.equal(await cell(page, 3, 2).textContent(), '');
  await page.keyboard.press('Control+z');
  assert.equal(await cell(page, 3, 1).textContent(), 'Şerit metre 5 m');

  // Rename: forbidden characters are refused as they are typed.
  await tabs(page).first().dblclick();
  const nameBox = page.locator('input.tedit');
  await nameBox.press('Control+a');
  await nameBox.pressSequentially('Fiyat/Liste');
  assert.equal(await nameBox.inputValue(), 'FiyatListe');
  const bubble = page.locator('#bubble');
  assert.match(await bubble.textContent(), /kullanılamaz: \\ \* \? : \/ \[ \]/);
  await shot(page, '07-rename-refused');
  await nameBox.pressSequentially(' Mart 2024 Çok Uzun Bir Sayfa Adı');
  assert.equal([...(await nameBox.inputValue())].length, 31);
  assert.match(await bubble.textContent(), /en fazla 31 karakter/);
  await nameBox.press('Control+a');
  await nameBox.pressSequentially('S2');
  await nameBox.press('Enter');
  assert.match(await bubble.textContent(), /“S2” adında bir sayfa zaten var/);
  await nameBox.press('Control+a');
  await nameBox.pressSequentially('Fiyat Listesi');
  await nameBox.press('Enter');
  assert.equal(await tabs(page).first().locator('.tname').textContent(), 'Fiyat Listesi');
  // The workbook cannot tell "FİYAT LİSTESİ" from "Fiyat Listesi" (I, ı, İ and i fold alike):
  // the page refuses it as the writer would rename it.
  await tabs(page).nth(1).dblclick();
  await nameBox.press('Control+a');
  await nameBox.pressSequentially('FİYAT LİSTESİ');
  await nameBox.press('Enter');
  assert.match(await bubble.textContent(), /“Fiyat Listesi” adında bir sayfa zaten var \(Excel/);
  await nameBox.press('Escape');
  assert.equal(await tabs(page).nth(1).locator('.tname').textContent(), 'S2');

  // Deleting a sheet says so and offers to take it back.
  await tabs(page).nth(2).click();
  await page.locator('#btnDelSheet').click();
  assert.equal(await tabs(page).count(), 2);
  assert.match(await page.locator('#toast').textContent(), /“S3-metin” sayfası silindi/);
  await page.locator('#toastUndo').click();
  assert.deepEqual(await tabs(page).locator('.tname').allTextContents(), ['Fiyat Listesi', 'S2', 'S3-metin']);
  await tabs(page).first().click();

  // Delete a row through its header, undo it, redo it.
  await page.locator('#grid [data-r="2"] > .rn').click();
  await page.locator('#btnDelRow').click();
  assert.equal(await tabs(page).first().locator('.tsize').textContent(), '4×4');
  assert.equal(await cell(page, 2, 0).textContent(), 'B-201');
  await grid.press('Control+z');
  assert.equal(await tabs(page).first().locator('.tsize').textContent(), '5×4');
  assert.equal(await cell(page, 2, 0).textContent(), 'A-101');
  await grid.press('Control+y');
  assert.equal(await tabs(page).first().locator('.tsize').textContent(), '4×4');

  // Insert a column left of D, then remove it again with undo.
  await cell(page, 1, 3).click();
  await page.locator('#btnInsCol').click();
  assert.equal(await tabs(page).first().locator('.tsize').textContent(), '4×5');
  await grid.press('Control+z');
  assert.equal(await tabs(page).first().locator('.tsize').textContent(), '4×4');

  // Copy a block as tab-separated text and paste it below the table, which grows to hold it.
  let copied = null;
  await page.exposeFunction('__copied', (t) => { copied = t; });
  await page.evaluate(() => window.addEventListener('copy', (e) => window.__copied(e.clipboardData.getData('text/plain'))));
  await cell(page, 1, 0).click();
  await page.keyboard.press('Shift+ArrowRight');
  await page.keyboard.press('Shift+ArrowDown');
  await page.keyboard.press('Control+c');
  await page.waitForFunction(() => document.activeElement.id === 'grid');
  // The copy event reaches the test through an exposed function, which answers later.
  for (let i = 0; i < 100 && copied === null; i++) await new Promise((r) => setTimeout(r, 50));
  assert.equal(copied, 'A-100\tPaslanmaz vida\r\nB-201\tŞerit metre 5 m\r\n');
  // A row below C-310 through the context menu, then a block from Excel pasted into it.
  await cell(page, 3, 0).click({ button: 'right' });
  await page.locator('#menu [role=menuitem]', { hasText: 'Alta satır ekle' }).click();
  assert.equal(await tabs(page).first().locator('.tsize').textContent(), '5×4');
  assert.equal(await page.locator('#cellRef').textContent(), 'A5');
  await page.evaluate(() => {
    const dt = new DataTransfer();
    dt.setData('text/plain', 'D-400\t"Kablo\r\nbağı"\t25\t2,50\r\nD-401\tSilikon\t1.000\t45\r\n');
    document.getElementById('grid').dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  });
  assert.equal(await tabs(page).first().locator('.tsize').textContent(), '6×4');
  assert.equal(await cell(page, 4, 1).textContent(), 'Kablo bağı');
  assert.equal(await cell(page, 5, 2).textContent(), '1000');
  assert.equal(await page.locator('#cellRef').textContent(), 'A5:D6');
  await shot(page, '08-edited');

  assert.match(await page.locator('#saveMsg').textContent(), /Kaydedilmemiş değişiklikler var/);
  await page.locator('#saveName').fill('duzeltilmis');
  await page.locator('#btnSave').click();
  await page.locator('#saveMsg.ok').waitFor();
  assert.equal(await page.locator('#saveMsg .sm-line').first().textContent(), 'Kaydedildi: duzeltilmis.xlsx');
  assert.equal(await page.locator('#saveMsg .folder').textContent(), 'Klasör: ' + W.downloads);
  assert.doesNotMatch(await page.locator('#saveMsg').textContent(), /[{}]/);
  await shot(page, '09-saved');

  const book = readXlsx(path.join(W.downloads, 'duzeltilmis.xlsx'));
  assert.deepEqual(book.names, ['Fiyat Listesi', 'S2', 'S3-metin']);
  assert.deepEqual(book.sheets['Fiyat Listesi'], [
    ['Ürün Kodu', 'Ürün Adı', 'Adet', 'Birim Fiyat'],
    ['A-100', 'Paslanmaz vida', 1250, 0.85],
    ['B-201', 'Şerit metre 5 m', 12, 89.9],
    ['C-310', 'Matkap ucu seti', 4, 1245],
    ['D-400', 'Kablo bağı', 25, 2.5],
    ['D-401', 'Silikon', 1000, 45],
  ]);
  noProblems(page);
  await page.close();
});

// The page's reading of a cell (number right-aligned, or text) against what the writer stores.
const CELLS = [
  '1.234', '12.345', '0.500', '1.234.567', '1.234,5', '-1.234,5', '1,5', '1,234', '12.5', '1234.567',
  '123', '-7', '00123', '12 345', '600 123 456', '- 5', '12\n345', '1 234,56', '1,234.56', '1.234.5',
  '+5', '5%', '1e5', '1.', ',5', '1.234 TL', '12\u00a0345', ' Kutu\nTipi ', '=SUM(A1:A3)', '٣٤٥', '28873,50',
];
const tsvField = (v) => (/[\t\n\r"]/.test(v) ? '"' + v.replace(/"/g, '""') + '"' : v);

test('every cell shows what the workbook stores: numbers right-aligned as Excel shows them, texts as they are', async () => {
  const page = await openPage(W);
  await loadPrices(page);
  await tabs(page).nth(2).click();
  await page.locator('#btnDelCol').click();
  await page.locator('#btnDelCol').click();
  await page.evaluate((text) => {
    const dt = new DataTransfer();
    dt.setData('text/plain', text);
    document.getElementById('grid').dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  }, CELLS.map(tsvField).join('\r\n') + '\r\n');
  assert.equal(await tabs(page).nth(2).locator('.tsize').textContent(), `${CELLS.length}×1`);
  const shown = [];
  for (let r = 0; r < CELLS.length; r++) {
    await page.locator('#grid').evaluate((g, y) => { g.scrollTop = y; }, Math.max(0, (r - 3) * 28));
    const c = cell(page, r, 0);
    shown.push({ text: await c.textContent(), num: /\bnum\b/.test(await c.getAttribute('class')) });
  }
  await page.locator('#saveName').fill('hucreler');
  await page.locator('#btnSave').click();
  await page.locator('#saveMsg.ok').waitFor();
  const stored = readXlsx(path.join(W.downloads, 'hucreler.xlsx')).sheets['S3-metin'].map((row) => row[0]);
  const asShown = (v) => (typeof v === 'number' ? String(v).replace('.', ',') : v);
  CELLS.forEach((input, i) => {
    assert.deepEqual(shown[i], { text: asShown(stored[i]), num: typeof stored[i] === 'number' }, `cell ${JSON.stringify(input)}`);
  });
  noProblems(page);
  await page.close();
});

test('CSV of the sheet in view, with its exact bytes', async () => {
  const page = await openPage(W);
  await loadPrices(page);
  await tabs(page).nth(1).click();
  await page.locator('label', { hasText: 'CSV' }).click();
  assert.equal(await page.locator('#saveExt').textContent(), '.csv');
  await page.locator('#saveName').fill('ekstre.CSV');
  await page.keyboard.press('Enter');
  await page.locator('#saveMsg.ok').waitFor();
  assert.match(await page.locator('#saveMsg').textContent(), /Kaydedildi: ekstre\.csv/);
  const bytes = readBytes(path.join(W.downloads, 'ekstre.csv'));
  const want = '\uFEFFTarih;Açıklama;Borç;Alacak\r\n01.03.2024;Devir;;12.500,00\r\n'
    + '05.03.2024;"Fatura; Mart";4.250,75;\r\n12.03.2024;"Havale ""EFT""";;2.000,00\r\n';
  assert.equal(bytes.toString('utf8'), want);
  assert.deepEqual([...bytes.subarray(0, 3)], [0xef, 0xbb, 0xbf]);
  noProblems(page);
  await page.close();
});

test('service errors are shown in words, never as raw answers', async () => {
  const page = await openPage(W);
  await upload(page, { name: 'bozuk.pdf', mimeType: 'application/pdf', buffer: Buffer.from('bu bir PDF değil') });
  const err = page.locator('.notice-error');
  await err.waitFor();
  assert.match(await err.textContent(), /^PDF okunamadı: /);
  assert.doesNotMatch(await err.textContent(), /[{}"]/);
  await shot(page, '10-read-error');

  await loadPrices(page);
  const away = W.downloads + '.away';
  renameSync(W.downloads, away);
  try {
    await page.locator('#btnSave').click();
    await page.locator('#saveMsg.err').waitFor();
    assert.match(await page.locator('#saveMsg').textContent(), /^Dosya yazılamadı: /);
  } finally {
    renameSync(away, W.downloads);
  }
  await shot(page, '11-save-error');

  await page.route('**/api/build', (route) => route.fulfill({ status: 500, contentType: 'text/plain', body: '500 Internal Server Error' }));
  await page.locator('#btnSave').click();
  await page.locator('#saveMsg.err', { hasText: 'HTTP 500' }).waitFor();
  assert.doesNotMatch(await page.locator('#saveMsg').textContent(), /Internal/);
  noProblems(page);
  await page.close();
});

test('images of the current PDF go to Downloads, with count, skipped and folder', async () => {
  const page = await openPage(W);
  assert.equal(await page.locator('#btnImages').isDisabled(), true);
  await upload(page, pdf('resimli.pdf'));
  await tabs(page).first().waitFor();
  await page.locator('#btnImages').click();
  const ok = page.locator('.notice-ok');
  await ok.waitFor();
  const folder = path.join(W.downloads, 'resimli_resimler');
  const text = await ok.textContent();
  assert.match(text, /2 resim çıkarıldı/);
  assert.match(text, /1 küçük resim atlandı/);
  assert.ok(text.includes(folder));
  assert.equal(readdirSync(folder).length, 2);
  assert.equal(page.requestsTo('/api/images'), 1);
  await shot(page, '12-images');
  noProblems(page);
  await page.close();
});

test('a scanned PDF is read by OCR while the page stays usable and refuses a second upload', async () => {
  const page = await openPage(W);
  W.slowNextOcr();
  await upload(page, pdf('tarama.pdf'));
  await page.locator('#busy').waitFor();
  await page.locator('#busyTitle', { hasText: 'PDF okunuyor' }).waitFor();
  assert.equal(await page.locator('#btnOpen').isDisabled(), true);
  await dropFiles(page, [{ name: 'fiyat.pdf', bytes: readFileSync(pdf('fiyat.pdf')) }]);
  await page.locator('.notice-warn', { hasText: 'hâlâ okunuyor' }).waitFor();
  await page.locator('#busyDetail', { hasText: /tarama\.pdf · [1-9]\d* sn/ }).waitFor();
  await shot(page, '13-working');
  await tabs(page).first().waitFor({ timeout: 120000 });
  assert.equal(page.requestsTo('/api/read'), 1);
  assert.equal(await tabs(page).first().locator('.kind').textContent(), 'OCR');
  assert.match(await page.locator('.notice-info').textContent(), /OCR kullanıldı/);
  await shot(page, '14-ocr');
  noProblems(page);
  await page.close();
});

test('a page OCR could not read is named with the reason, and the log has Tesseract\'s words', async () => {
  const page = await openPage(W);
  W.failOcr(true);
  try {
    await upload(page, pdf('tarama.pdf'));
    await page.locator('.notice-warn', { hasText: 'Sayfa 1 okunamadı: ' }).waitFor({ timeout: 120000 });
  } finally {
    W.failOcr(false);
  }
  assert.equal(await page.locator('.notice-warn .ntext', { hasText: 'Sayfa 1 okunamadı: ' }).textContent(),
    'Sayfa 1 okunamadı: Metin tanıma programı (Tesseract) sayfayı okuyamadı.');
  assert.match(W.output(), /varneko: Tesseract \d+ görüntüyü okuyamadı: .*Could not initialize tesseract\./);
  assert.match(W.output(), /varneko: Sayfa 1 OCR ile okunamadı: Metin tanıma programı/);
  noProblems(page);
  await page.close();
});

test('notices for a scan without OCR, and for a recognised supplier', async () => {
  const page = await openPage(W);
  const answer = { filename: 'tarama', ocr_available: false, ocr_used: false, profile: null, scanned: true, sheets: [] };
  await page.route(READ, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) }));
  await upload(page, pdf('fiyat.pdf'));
  await page.locator('#nothing').waitFor();
  assert.match(await page.locator('.notice-warn').textContent(), /OCR \(Tesseract\) bu bilgisayarda kurulu değil/);
  await shot(page, '15-scanned-no-ocr');

  Object.assign(answer, { ocr_available: true, scanned: false, profile: 'AutoPower', sheets: [{ kind: 'profil', name: 'AutoPower', rows: [['Kod', 'Fiyat'], ['X1', '1.234,50']] }] });
  await upload(page, pdf('fiyat.pdf'));
  await page.locator('.notice-ok', { hasText: 'Tanınan tedarikçi: AutoPower' }).waitFor();
  assert.equal(await tabs(page).first().locator('.kind').textContent(), 'Profil');
  assert.equal(await page.locator('.notice-warn').count(), 0);
  noProblems(page);
  await page.close();
});

test('20,000 rows scroll and edit with only the rows in view in the page, and save whole', async () => {
  const page = await openPage(W, { width: 1920, height: 1080 });
  const rows = [['Sıra', 'Kod', 'Ürün', 'Fiyat']];
  for (let i = 1; i <= 20000; i++) rows.push([String(i), 'K' + (10000 + i), 'Ürün ' + i, (i * 1.25).toFixed(2).replace('.', ',')]);
  const answer = { filename: 'buyuk', ocr_available: true, ocr_used: false, profile: null, scanned: false, sheets: [{ kind: 'table', name: 'S1', rows }] };
  await page.route(READ, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) }));
  await upload(page, pdf('fiyat.pdf'));
  await tabs(page).first().waitFor();
  assert.equal(await tabs(page).first().locator('.tsize').textContent(), '20001×4');
  const inPage = () => page.locator('#gbody .grow-r').count();
  assert.ok(await inPage() < 100);

  await page.locator('#grid').focus();
  await page.keyboard.press('Control+End');
  assert.equal(await page.locator('#cellRef').textContent(), 'D20001');
  await page.keyboard.type('7,5');
  await page.keyboard.press('Enter');
  assert.equal(await cell(page, 20000, 3).textContent(), '7,5');
  await page.mouse.move(900, 600);
  for (let i = 0; i < 20; i++) await page.mouse.wheel(0, -4000);
  await page.waitForFunction(() => +document.querySelector('#gbody .grow-r').dataset.r < 19000);
  assert.ok(await inPage() < 100);
  await page.keyboard.press('Control+Home');
  await cell(page, 1, 0).waitFor();
  for (let i = 0; i < 3; i++) await page.keyboard.press('PageDown');
  assert.match(await page.locator('#cellRef').textContent(), /^A\d\d+$/);
  await shot(page, '16-20000-rows');
  await page.locator('#btnSave').click();
  await page.locator('#saveMsg.ok').waitFor({ timeout: 60000 });
  const book = readXlsx(path.join(W.downloads, 'buyuk.xlsx'));
  const sheet = book.sheets.S1;
  assert.equal(sheet.length, 20001);
  assert.deepEqual(sheet[20000], [20000, 'K30000', 'Ürün 20000', 7.5]);
  assert.deepEqual(sheet[1], [1, 'K10001', 'Ürün 1', 1.25]);
  noProblems(page);
  await page.close();
});

test('keyboard alone: open, move, edit, leave the table, save', async () => {
  const page = await openPage(W, { width: 820, height: 560 });
  await loadPrices(page);
  // The table has focus after reading; arrows, typing and Enter edit like a spreadsheet.
  assert.equal(await page.evaluate(() => document.activeElement.id), 'grid');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowDown');
  await page.keyboard.press('ArrowRight');
  await page.keyboard.type('Klavye');
  await page.keyboard.press('Enter');
  assert.equal(await cell(page, 2, 1).textContent(), 'Klavye');
  // Tab on the last column leaves the table, so the keyboard is never trapped.
  await page.keyboard.press('End');
  await page.keyboard.press('Tab');
  assert.notEqual(await page.evaluate(() => document.activeElement.id), 'grid');
  // F6 walks the regions: tabs, table, save field.
  await page.locator('#grid').focus();
  await page.keyboard.press('F6');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'saveName');
  await page.keyboard.press('Shift+F6');
  await page.keyboard.press('Shift+F6');
  assert.equal(await page.evaluate(() => document.activeElement.getAttribute('role')), 'tab');
  await page.keyboard.press('ArrowRight');
  assert.equal(await page.locator('#tabs [aria-selected=true] .tname').textContent(), 'S2');
  await page.keyboard.press('F2');
  await page.keyboard.type('Ekstre');
  await page.keyboard.press('Enter');
  assert.equal(await tabs(page).nth(1).locator('.tname').textContent(), 'Ekstre');
  await page.keyboard.press('Control+s');
  await page.locator('#saveMsg.ok').waitFor();
  assert.deepEqual(readXlsx(path.join(W.downloads, 'fiyat.xlsx')).names, ['S1', 'Ekstre', 'S3-metin']);
  await shot(page, '17-keyboard-820x560');
  noProblems(page);
  await page.close();
});

test('the window\'s close asks through the page only when edits are unsaved, with save, close or stay', async () => {
  const page = await openPage(W);
  // What the app's window provides: a message handler that closes it.
  await page.evaluate(() => {
    window.__closes = 0;
    window.webkit = { messageHandlers: { varnekoClose: { postMessage: () => { window.__closes++; } } } };
  });
  const closeRequest = () => page.evaluate(() => window.varnekoCloseRequest());
  const closes = () => page.evaluate(() => window.__closes);
  assert.equal(await closeRequest(), false, 'nothing to lose: the window closes at once');
  await loadPrices(page);
  assert.equal(await closeRequest(), false);
  // Text still being typed into a cell counts as an edit.
  await cell(page, 1, 1).click();
  await page.keyboard.type('Kapanmadan önce');

  // Stay: the dialog goes, the edit stays, nothing closes.
  assert.equal(await closeRequest(), true);
  const dlg = page.locator('#dlg');
  await dlg.waitFor();
  assert.deepEqual(await dlg.locator('button:visible').allTextContents(), ['Vazgeç', 'Kaydetmeden kapat', 'Kaydet ve kapat']);
  assert.equal(await closeRequest(), true, 'a second close while asking changes nothing');
  await page.locator('#dlgCancel').click();
  assert.equal(await dlg.isVisible(), false);
  assert.equal(await closes(), 0);
  assert.equal(await cell(page, 1, 1).textContent(), 'Kapanmadan önce');

  // Close without saving.
  assert.equal(await closeRequest(), true);
  await page.locator('#dlgOk', { hasText: 'Kaydetmeden kapat' }).click();
  await page.waitForFunction(() => window.__closes === 1);
  assert.equal(W.server.exitCode, null, 'the window closes the app, not the page');
  await page.close();

  // Save and close: the workbook holds the edit before the window goes.
  const page2 = await openPage(W);
  await page2.evaluate(() => {
    window.__closes = 0;
    window.webkit = { messageHandlers: { varnekoClose: { postMessage: () => { window.__closes++; } } } };
  });
  await loadPrices(page2);
  await page2.locator('label', { hasText: 'CSV' }).click();
  await page2.locator('#saveName').fill('kapanis');
  await cell(page2, 2, 1).click();
  await page2.keyboard.type('Kaydedildi');
  await page2.keyboard.press('Enter');
  assert.equal(await page2.evaluate(() => window.varnekoCloseRequest()), true);
  await page2.locator('#dlgAlt', { hasText: 'Kaydet ve kapat' }).click();
  await page2.waitForFunction(() => window.__closes === 1);
  assert.equal(readXlsx(path.join(W.downloads, 'kapanis.xlsx')).sheets.S1[2][1], 'Kaydedildi');
  noProblems(page2);
  await page2.close();
});

test('a PDF that fails to open leaves the previous document fully in charge', async () => {
  const page = await openPage(W);
  // The first document came with OCR advice; its notice belongs to it.
  const answer = { filename: 'fiyat', ocr_available: true, ocr_used: true, profile: null, scanned: false, sheets: [{ kind: 'ocr', name: 'S1-ocr', rows: [['Kod', 'Fiyat'], ['X1', '1.234,50']] }] };
  await page.route(READ, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) }));
  await upload(page, pdf('fiyat.pdf'));
  await tabs(page).first().waitFor();
  await page.unroute(READ);
  await page.locator('#saveName').fill('ilk belge');

  await upload(page, { name: 'bozuk.pdf', mimeType: 'application/pdf', buffer: Buffer.from('bu bir PDF değil') });
  await page.locator('.notice-error', { hasText: /^PDF okunamadı: / }).waitFor();
  assert.equal(await page.locator('#fileName').textContent(), 'fiyat.pdf');
  assert.deepEqual(await tabs(page).locator('.tname').allTextContents(), ['S1-ocr']);
  assert.equal(await page.locator('#saveName').inputValue(), 'ilk belge');
  assert.match(await page.locator('.notice-info').textContent(), /OCR kullanıldı/);
  assert.equal(await page.locator('#work').isVisible(), true);
  await shot(page, '19-failed-open-keeps-previous');

  // "Resimleri çıkar" still sends the document in use: a readable PDF without images.
  await page.locator('#btnImages').click();
  const images = page.locator('.notice[data-group=images]');
  await images.waitFor();
  assert.match(await images.textContent(), /kaydedilecek resim bulunamadı/);
  assert.match(await images.getAttribute('class'), /notice-info/);

  // The next good document replaces the error and the old advice.
  await upload(page, pdf('fiyat.pdf'));
  await tabs(page).nth(2).waitFor();
  assert.equal(await page.locator('.notice-error').count(), 0);
  assert.equal(await page.locator('.notice', { hasText: 'OCR kullanıldı' }).count(), 0);
  noProblems(page);
  await page.close();
});

test('after a toolbar action the keyboard is back in the grid', async () => {
  const page = await openPage(W);
  await loadPrices(page);
  await cell(page, 2, 1).click();
  await page.locator('#btnInsRow').click();
  assert.equal(await page.evaluate(() => document.activeElement.id), 'grid');
  await page.keyboard.type('Yeni satır');
  await page.keyboard.press('Enter');
  assert.equal(await cell(page, 2, 1).textContent(), 'Yeni satır');
  assert.equal(await tabs(page).first().locator('.tsize').textContent(), '6×4', 'Enter added no second row');
  for (const id of ['btnUndo', 'btnRedo', 'btnInsCol', 'btnDelCol', 'btnDelRow']) {
    await page.locator('#' + id).click();
    assert.equal(await page.evaluate(() => document.activeElement.id), 'grid', id);
  }
  noProblems(page);
  await page.close();
});

test('the dialogs hold their buttons at every window size', async () => {
  const page = await openPage(W);
  await loadPrices(page);
  await cell(page, 1, 1).click();
  await page.keyboard.type('x');
  await page.keyboard.press('Enter');
  for (const width of [820, 1180, 1920]) {
    await page.setViewportSize({ width, height: width === 820 ? 560 : 820 });
    await page.locator('#btnQuit').click();
    await page.locator('#dlg').waitFor();
    const out = await page.evaluate(() => {
      const box = document.getElementById('dlg').getBoundingClientRect();
      return [...document.querySelectorAll('#dlg button')].filter((b) => !b.hidden).map((b) => {
        const r = b.getBoundingClientRect();
        return { text: b.textContent, out: Math.max(0, box.left - r.left, r.right - box.right, box.top - r.top, r.bottom - box.bottom) };
      }).filter((x) => x.out > 0);
    });
    assert.deepEqual(out, [], `${width} px`);
    await shot(page, `20-quit-dialog-${width}`);
    await page.keyboard.press('Escape');
  }
  noProblems(page);
  await page.close();
});

test('Tab and Shift+Tab walk the page\'s regions the same way in both directions', async () => {
  const page = await openPage(W);
  await loadPrices(page);
  const where = () => page.evaluate(() => {
    const a = document.activeElement;
    return a.id || (a.getAttribute('role') || a.tagName) + ':' + a.textContent.trim().slice(0, 20);
  });
  const walk = async (from, to, key) => {
    await page.locator('#' + from).focus();
    const seen = [from];
    for (let i = 0; i < 80 && seen[seen.length - 1] !== to; i++) {
      await page.keyboard.press(key);
      const w = await where();
      if (w !== seen[seen.length - 1]) seen.push(w);  // the grid takes Tab cell by cell first
    }
    return seen;
  };
  const forward = await walk('btnOpen', 'btnSave', 'Tab');
  const backward = await walk('btnSave', 'btnOpen', 'Shift+Tab');
  assert.equal(forward[forward.length - 1], 'btnSave');
  for (const stop of ['tab-0', 'btnDelSheet', 'btnInsRow', 'fx', 'grid', 'saveName']) {
    assert.ok(forward.some((w) => w.startsWith(stop)), `${stop} in ${forward.join(' → ')}`);
  }
  assert.deepEqual(backward, [...forward].reverse());
  noProblems(page);
  await page.close();
});

test('copying 20,000 × 10 cells hands the clipboard the whole block and leaves nothing behind', async () => {
  const page = await openPage(W, { width: 1920, height: 1080 });
  const rows = [];
  for (let i = 0; i < 20000; i++) rows.push(Array.from({ length: 10 }, (_, c) => `R${i}C${c}`));
  const answer = { filename: 'kopya', ocr_available: true, ocr_used: false, profile: null, scanned: false, sheets: [{ kind: 'table', name: 'S1', rows }] };
  await page.route(READ, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) }));
  await upload(page, pdf('fiyat.pdf'));
  await tabs(page).first().waitFor();
  let copied = null;
  await page.exposeFunction('__copied', (t) => { copied = t; });
  await page.evaluate(() => window.addEventListener('copy', (e) => window.__copied(e.clipboardData.getData('text/plain'))));
  await page.locator('#grid').focus();
  await page.keyboard.press('Control+a');
  await page.keyboard.press('Control+c');
  await page.waitForFunction(() => document.activeElement.id === 'grid');
  await page.waitForFunction(() => document.getElementById('sink').value === '');
  const lines = copied.split('\r\n');
  assert.equal(lines.length, 20001);
  assert.equal(lines[0], rows[0].join('\t'));
  assert.equal(lines[19999], rows[19999].join('\t'));
  // The page holds no copy of the block: saving afterwards sends the sheet alone.
  await page.locator('#btnSave').click();
  await page.locator('#saveMsg.ok').waitFor({ timeout: 60000 });
  assert.equal(await page.evaluate(() => document.getElementById('sink').value), '');
  noProblems(page);
  await page.close();
});

test('with CSV chosen the grid and the cell label show what the CSV file will hold', async () => {
  const page = await openPage(W);
  await loadPrices(page);
  await tabs(page).nth(2).click();
  await page.locator('#btnDelCol').click();
  await page.locator('#btnDelCol').click();
  const texts = ['00123', '12.5', '  Kutu  ', '1.234,5', '-7'];
  await page.evaluate((text) => {
    const dt = new DataTransfer();
    dt.setData('text/plain', text);
    document.getElementById('grid').dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
  }, texts.join('\r\n') + '\r\n');
  const grid = async () => {
    const out = [];
    for (let r = 0; r < texts.length; r++) {
      const c = cell(page, r, 0);
      out.push([await c.textContent(), /\bnum\b/.test(await c.getAttribute('class'))]);
    }
    return out;
  };
  // The workbook's reading first: numbers, trimmed texts.
  // A code with its leading zero stays a text; the others are numbers.
  assert.deepEqual((await grid()).map((x) => x[1]), [false, true, false, true, true]);
  await cell(page, 1, 0).click();
  assert.match(await page.locator('#store').textContent(), /Excel’de sayı: 12,5/);
  await cell(page, 0, 0).click();
  assert.equal(await page.locator('#store').textContent(), 'Excel’de metin');

  await page.locator('label', { hasText: 'CSV' }).click();
  assert.deepEqual(await grid(), texts.map((t) => [t, false]));
  assert.equal(await page.locator('#store').textContent(), 'CSV’de: “00123”');
  await shot(page, '21-csv-view');
  await page.locator('#saveName').fill('olduğu gibi');
  await page.locator('#btnSave').click();
  await page.locator('#saveMsg.ok').waitFor();
  const lines = readBytes(path.join(W.downloads, 'olduğu gibi.csv')).toString('utf8').slice(1).split('\r\n');
  assert.deepEqual(lines.slice(0, texts.length), texts);

  await page.locator('label', { hasText: 'Excel' }).click();
  assert.equal(await cell(page, 2, 0).textContent(), 'Kutu');
  noProblems(page);
  await page.close();
});

test('reading shows its page, keeps the open document in use, and İptal stops the service\'s work', async () => {
  const page = await openPage(W);
  await loadPrices(page);
  await upload(page, pdf('tarama.pdf'));
  // The scan's one page goes to recognition: the page says so while the document stays.
  await page.locator('#busyPage', { hasText: 'Sayfa 1 / 1 · OCR ile okunuyor' }).waitFor({ timeout: 60000 });
  assert.equal(await page.locator('#work').isVisible(), true);
  assert.equal(await page.locator('#savebar').isVisible(), true);
  assert.equal(await page.locator('#fileName').textContent(), 'fiyat.pdf');
  await shot(page, '22-reading-progress');
  await axe(page, 'reading');

  // Recognition is running in a Tesseract child of the service until İptal ends it.
  const children = () => {
    try { return execFileSync('ps', ['--ppid', String(W.server.pid), '-o', 'comm=']).toString().trim(); } catch (_) { return ''; }
  };
  const uploads = () => readdirSync(process.env.VARNEKO_BIN_DIR).filter((f) => f.startsWith('_tmp_upload_'));
  await page.locator('#btnCancelRead').click();
  assert.equal(await page.locator('#busy').isHidden(), true);
  assert.deepEqual(await tabs(page).locator('.tname').allTextContents(), ['S1', 'S2', 'S3-metin']);
  assert.equal(await page.locator('#fileName').textContent(), 'fiyat.pdf');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'grid');
  for (let i = 0; i < 100 && (children() !== '' || uploads().length); i++) await new Promise((r) => setTimeout(r, 100));
  assert.equal(children(), '', 'the recognition still runs');
  assert.deepEqual(uploads(), [], 'the upload was left behind');
  assert.equal(await page.locator('.notice-error').count(), 0);

  // The service reads the next PDF as usual.
  await upload(page, pdf('fiyat.pdf'));
  await page.locator('#busy').waitFor({ state: 'hidden' });
  assert.deepEqual(await tabs(page).locator('.tname').allTextContents(), ['S1', 'S2', 'S3-metin']);
  noProblems(page);
  await page.close();
});

// Last: it ends the service.
test('a sheet that checks itself: the badge, the suspect cells marked and listed, fixed by an edit, nothing saved', async () => {
  const page = await openPage(W);
  await upload(page, pdf('hesap.pdf'));
  await tabs(page).first().waitFor();
  const badge = page.locator('#checkBadge');
  assert.equal(await badge.textContent(), '⚠ 1 satır tutmuyor');
  // Quantity, price and amount of the changed row; the totals below it add up.
  assert.equal(await page.locator('#grid .c.suspect').count(), 3);
  await badge.click();
  const items = page.locator('#checkList .checkitem');
  assert.equal(await items.count(), 3);
  assert.match(await items.last().textContent(), /^Satır 5, E: .* — çarpım$/);
  await items.last().click();
  assert.equal(await page.locator('#cellRef').textContent(), 'E5');
  await page.locator('#pvCell:not([hidden])').waitFor();
  await shot(page, '30-checks-suspect');
  await axe(page, 'checks');
  // Typing the amount that quantity × price makes clears every mark.
  const num = (t) => Number(t.replace(/\./g, '').replace(',', '.'));
  const raw = async (c) => { await cell(page, 4, c).click(); return num(await page.locator('#fx').inputValue()); };
  const qty = await raw(2), price = await raw(3);
  const right = (Math.round(qty * price * 100) / 100).toLocaleString('tr-TR', { minimumFractionDigits: 2 });
  await cell(page, 4, 4).click();
  await page.keyboard.type(right);
  await page.keyboard.press('Enter');
  assert.equal(await badge.textContent(), '✓ çarpım 6/6 satır tutuyor');
  assert.equal(await page.locator('#grid .c.suspect').count(), 0);
  assert.ok(await page.locator('#checkList').isHidden());
  await page.locator('#btnSave').click();
  await page.locator('#saveMsg.ok').waitFor({ timeout: 60000 });
  const sheet = readXlsx(path.join(W.downloads, 'hesap.xlsx')).sheets.S1;
  assert.equal(sheet[4][4], num(right));
  assert.equal(sheet.length, 10);
  noProblems(page);
  await page.close();
});

test('quitting asks first when there are unsaved edits, then ends the service', async () => {
  const page = await openPage(W);
  await loadPrices(page);
  await cell(page, 1, 1).click();
  await page.keyboard.type('Değişti');
  await page.keyboard.press('Enter');
  await page.locator('#btnQuit').click();
  const dlg = page.locator('#dlg');
  await dlg.waitFor();
  assert.match(await dlg.textContent(), /Kaydedilmemiş değişiklikler var/);
  await shot(page, '18-quit-confirm');
  await page.locator('#dlgCancel').click();
  assert.equal(await dlg.isVisible(), false);
  assert.equal(W.server.exitCode, null);
  // "Kaydet ve kapat" saves the workbook first, then ends the service.
  await page.locator('#btnQuit').click();
  await page.locator('#dlgAlt', { hasText: 'Kaydet ve kapat' }).click();
  const { code } = await W.exited;
  assert.equal(code, 0);
  const book = readXlsx(path.join(W.downloads, 'fiyat (2).xlsx'));
  assert.equal(book.sheets.S1[1][1], 'Değişti');
  await page.locator('.closed', { hasText: 'Varneko kapandı' }).waitFor();
  noProblems(page);
  await page.close();
});
