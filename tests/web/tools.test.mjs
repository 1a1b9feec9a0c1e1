// The review tools in real Chromium against the real service: column marks (text, rates,
// dates) through every sheet operation, "Sayıya çevir" and "Tarihe çevir" as saved, previews
// of the document kept after a refused switch, notices that belong to a document, finding a
// number as the grid shows it.
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import path from 'node:path';
import { startWorld, openPage, upload, cell, tabs, readXlsx, sentToSave, HERE } from './harness.mjs';

let W;

before(async () => { W = await startWorld(); });
after(async () => { if (W) await W.stop(); });

const pdf = (name) => path.join(W.fixtures, name);
const SCHOOLS = path.join(HERE, '..', 'corpus', 'tabula', 'schools.pdf');
const READ = (url) => url.pathname === '/api/read';
const noProblems = (page) => assert.deepEqual(page.problems, []);
const answerWith = (sheets) => ({ filename: 'araclar', ocr_available: true, ocr_used: false, profile: null, scanned: false, sheets });

async function openAnswer(page, sheets) {
  await page.route(READ, (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answerWith(sheets)) }));
  await upload(page, pdf('fiyat.pdf'));
  await tabs(page).first().waitFor();
  await page.unroute(READ);
}
async function tool(page, r, c, name) {
  await cell(page, r, c).click();
  await page.locator('#btnCols').click();
  await page.locator('#menu [role=menuitem]', { hasText: name }).click();
}
async function menu(page, r, c, name) {
  await cell(page, r, c).click({ button: 'right' });
  await page.locator('#menu [role=menuitem]', { hasText: name }).click();
}
// Every cell of the sheet in view as the grid draws it (the sheets here fit the window).
const gridShown = (page) => page.evaluate(() => {
  const rows = [...document.querySelectorAll('#grid [data-r]')].sort((a, b) => a.dataset.r - b.dataset.r);
  return rows.map((r) => [...r.querySelectorAll(':scope > .c')].map((c) => c.textContent));
});
// A saved value as a Turkish Excel shows it under its number format.
function excelShows(v, format) {
  if (v === null) return '';
  if (typeof v === 'string' && /^\d{4}-\d\d-\d\d 00:00:00$/.test(v) && format === 'dd.mm.yyyy') {
    const [y, m, d] = v.slice(0, 10).split('-');
    return `${d}.${m}.${y}`;
  }
  if (typeof v !== 'number') return String(v);
  if (/%$/.test(format || '')) return '%' + String(Math.round(v * 10000) / 100).replace('.', ',');
  return String(v).replace('.', ',');
}
// Saves the workbook and compares every sheet, read back, with what the grid shows of it.
async function savedAsShown(page, name) {
  await page.waitForFunction(() => !document.getElementById('btnSave').disabled);
  await page.locator('#saveName').fill(name);
  const answered = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/build');
  await page.locator('#btnSave').click();
  const book = readXlsx((await (await answered).json()).saved);
  for (let i = 0; i < book.names.length; i++) {
    await tabs(page).nth(i).click();
    const title = book.names[i], formats = book.formats[title];
    const saved = book.sheets[title].map((row, r) => row.map((v, c) => {
      const at = String.fromCharCode(65 + c) + (r + 1);
      return excelShows(v, formats[at]);
    }));
    assert.deepEqual(saved, await gridShown(page), `${name}: ${title}`);
  }
  return book;
}

test('every sheet tool keeps the columns kept as text, of rates and of dates with their cells, and the workbook matches the grid', async () => {
  const page = await openPage(W, { width: 1920, height: 1080 });
  const head = ['Kod', 'Ürün', 'KDV', 'Tarih'];
  await openAnswer(page, [
    { kind: 'table', name: 'S1', page: 1, rows: [head, ['00001', 'Çay 1kg', '%20', '31/12/24'], ['00002', 'Şeker 5kg', '%8', '1.2.2024']] },
    { kind: 'table', name: 'S2', page: 2, rows: [head, ['00003', 'Un 2kg', '%1', '15.06.2024']] },
  ]);
  for (let i = 0; i < 2; i++) {
    await tabs(page).nth(i).click();
    await tool(page, 1, 0, 'Metin olarak sakla');
    await tool(page, 1, 2, 'Sayıya çevir');
  }
  // Shown at once as they will be saved.
  assert.deepEqual((await gridShown(page))[1], ['00003', 'Un 2kg', '%1', '15.06.2024']);
  await tabs(page).nth(0).click();
  assert.deepEqual((await gridShown(page))[1], ['00001', 'Çay 1kg', '%20', '31/12/24']);
  await savedAsShown(page, 'isaretli');

  await page.locator('.notice button', { hasText: 'Hepsini birleştir' }).click();
  assert.equal(await tabs(page).count(), 1);
  assert.deepEqual((await gridShown(page)).map((r) => r.slice(0, 3)),
    [head.slice(0, 3), ['00001', 'Çay 1kg', '%20'], ['00002', 'Şeker 5kg', '%8'], ['00003', 'Un 2kg', '%1']]);
  let book = await savedAsShown(page, 'birlesik');
  assert.deepEqual(book.sheets.S1[3], ['00003', 'Un 2kg', 0.01, '15.06.2024']);

  // Dates too: a joined sheet keeps the marks of every sheet in it.
  await page.keyboard.press('Control+z');
  for (let i = 0; i < 2; i++) {
    await tabs(page).nth(i).click();
    await tool(page, 1, 3, 'Tarihe çevir');
  }
  await page.locator('.notice button', { hasText: 'Hepsini birleştir' }).click();
  const joined = [head, ['00001', 'Çay 1kg', '%20', '31.12.2024'], ['00002', 'Şeker 5kg', '%8', '01.02.2024'], ['00003', 'Un 2kg', '%1', '15.06.2024']];
  assert.deepEqual(await gridShown(page), joined);
  book = await savedAsShown(page, 'birlesik-tarihli');
  assert.deepEqual(book.sheets.S1[3], ['00003', 'Un 2kg', 0.01, '2024-06-15 00:00:00']);

  // Sort, split and merge, a column put in and taken out, shifts of whole columns, and undo and redo
  // of each: the marks stay with their cells throughout.
  await menu(page, 1, 3, 'Azalan sırala');
  assert.deepEqual((await gridShown(page)).map((r) => r[0]), ['Kod', '00001', '00003', '00002']);
  await tool(page, 1, 1, 'İlk boşluktan böl');
  await menu(page, 1, 0, 'Sola sütun ekle');
  assert.deepEqual((await gridShown(page))[1], ['', '00001', 'Çay', '1kg', '%20', '31.12.2024']);
  await savedAsShown(page, 'araclar-1');
  await page.keyboard.press('Control+z');
  await page.keyboard.press('Control+y');
  await menu(page, 1, 0, 'Sütunları sil');
  await tool(page, 1, 1, 'Sağdaki sütunla birleştir');
  // The whole date column one over to the right and back.
  await cell(page, 0, 3).click();
  await cell(page, 3, 3).click({ modifiers: ['Shift'] });
  await page.locator('#btnCols').click();
  await page.locator('#menu [role=menuitem]', { hasText: 'Hücreleri sağa kaydır' }).click();
  assert.deepEqual((await gridShown(page))[1], ['00001', 'Çay 1kg', '%20', '', '31.12.2024']);
  await savedAsShown(page, 'araclar-2');
  await page.locator('#btnCols').click();
  await page.locator('#menu [role=menuitem]', { hasText: 'Hücreleri sola kaydır' }).click();
  // A marked column taken out and put back comes with its mark.
  await menu(page, 1, 2, 'Sütunları sil');
  assert.deepEqual((await gridShown(page))[1], ['00001', 'Çay 1kg', '31.12.2024', '']);
  await page.keyboard.press('Control+z');
  assert.deepEqual(await gridShown(page), [head, joined[1], joined[3], joined[2]].map((r) => r.concat('')));
  await savedAsShown(page, 'araclar-3');
  for (let i = 0; i < 9; i++) await page.keyboard.press('Control+z');
  for (let i = 0; i < 9; i++) await page.keyboard.press('Control+y');
  await savedAsShown(page, 'araclar-4');
  noProblems(page);
  await page.close();
});

test('"Sayıya çevir" makes only the rates of a column percents, says so, and the grid shows each cell as saved at once', async () => {
  const page = await openPage(W, { width: 1920, height: 1080 });
  const stock = ['12', '%5', '3.600', '30', '7', '%7,50', '15', '40', '8', '9', '10', '11'];
  await openAnswer(page, [{ kind: 'ocr', name: 'Fiyat', page: 1, rows: [['Stok', 'Not'], ...stock.map((s) => [s, 'kutu'])] }]);
  await tool(page, 1, 0, 'Sayıya çevir');
  assert.equal(await page.locator('#toastText').textContent(), "12 hücreden 2'si oran olarak çevrildi, 10'u sayı.");
  assert.deepEqual((await gridShown(page)).slice(1, 7).map((r) => r[0]), ['12', '%5', '3600', '30', '7', '%7,5']);
  assert.match(await cell(page, 6, 0).getAttribute('class'), /\bnum\b/);
  await cell(page, 1, 0).click();
  assert.equal(await page.locator('#store').textContent(), 'Excel’de sayı: 12');
  const book = await savedAsShown(page, 'stok');
  assert.deepEqual(book.formats.Fiyat, { A3: '0%', A7: '0.0%' });
  assert.deepEqual(book.sheets.Fiyat.slice(1, 7).map((r) => r[0]), [12, 0.05, 3600, 30, 7, 0.075]);

  // Texts stay texts, and the toast says how many.
  await tool(page, 1, 1, 'Sayıya çevir');
  assert.equal(await page.locator('#toastText').textContent(), "Seçili sütunlarda sayıya çevrilecek hücre yok.");
  noProblems(page);
  await page.close();
});

test('"Tarihe çevir" is offered for a column of dates only and saves Excel dates shown as the grid shows them; CSV keeps the text', async () => {
  const page = await openPage(W, { width: 1920, height: 1080 });
  await openAnswer(page, [{ kind: 'table', name: 'Ekstre', page: 1, rows: [
    ['Tarih', 'Açıklama'], ['31.12.2024', 'Kira'], ['31/12/2024', 'Su'], ['31.12.24', 'Elektrik'], ['', ''], ['1.2.2025', 'Doğalgaz']] }]);
  await cell(page, 1, 1).click();
  await page.locator('#btnCols').click();
  assert.equal(await page.locator('#menu [role=menuitem]', { hasText: 'Tarihe çevir' }).count(), 0, 'not offered for texts');
  await page.keyboard.press('Escape');
  await tool(page, 1, 0, 'Tarihe çevir');
  assert.deepEqual((await gridShown(page)).map((r) => r[0]), ['Tarih', '31.12.2024', '31.12.2024', '31.12.2024', '', '01.02.2025']);
  assert.equal(await page.locator('#store').textContent(), 'Excel’de tarih: 31.12.2024');
  const book = await savedAsShown(page, 'tarihli');
  assert.deepEqual(book.sheets.Ekstre.map((r) => r[0]),
    ['Tarih', '2024-12-31 00:00:00', '2024-12-31 00:00:00', '2024-12-31 00:00:00', null, '2025-02-01 00:00:00']);
  assert.deepEqual(book.formats.Ekstre, { A2: 'dd.mm.yyyy', A3: 'dd.mm.yyyy', A4: 'dd.mm.yyyy', A6: 'dd.mm.yyyy' });

  // A CSV file holds the texts as they are.
  await page.locator('label', { hasText: 'CSV' }).click();
  const body = await sentToSave(page, () => page.locator('#btnSave').click());
  assert.deepEqual(body.sheets[0].rows.map((r) => r[0]), ['Tarih', '31.12.2024', '31/12/2024', '31.12.24', '', '1.2.2025']);
  noProblems(page);
  await page.close();
});

test('a save sends the rows as they stand, whether the page had them ready from before an edit or not', async () => {
  const page = await openPage(W, { width: 1920, height: 1080 });
  // Long enough for the page to keep its rows in several runs; rates in the last column.
  const rows = [['Kod', 'Ürün', 'KDV']];
  for (let i = 1; i <= 1200; i++) rows.push(['K' + i, 'Ürün ' + i, '%' + (i % 20)]);
  await openAnswer(page, [{ kind: 'table', name: 'Uzun', page: 1, rows }]);
  const want = rows.map((r) => r.slice());
  const ready = () => new Promise((r) => setTimeout(r, 600));
  const sent = async (label) => {
    await page.waitForFunction(() => !document.getElementById('btnSave').disabled);
    const body = await sentToSave(page, () => page.locator('#btnSave').click());
    assert.deepEqual(body.sheets[0].rows, want, label);
    return body.sheets[0];
  };
  await ready();
  await sent('as read');
  // Cells changed in place, in the first run and in the last, saved at once and later.
  await cell(page, 1, 1).click();
  await page.keyboard.type('Yeni');
  await page.keyboard.press('Enter');
  want[1][1] = 'Yeni';
  await sent('an edit saved at once');
  await cell(page, 2, 0).click();
  await page.keyboard.press('Control+End');
  await page.keyboard.type('%7');
  await page.keyboard.press('Enter');
  want[1200][2] = '%7';
  await ready();
  await sent('an edit saved later');
  // A column put in changes every row in place; undone, every row again.
  await page.locator('#grid').focus();
  await page.keyboard.press('Control+Home');
  await menu(page, 1, 0, 'Sola sütun ekle');
  for (const r of want) r.unshift('');
  await ready();
  await sent('a column put in');
  await page.keyboard.press('Control+z');
  for (const r of want) r.shift();
  await sent('the column taken out again');
  // Rates go as fractions once their column is one of rates, and only they take the percent format.
  await tool(page, 1, 2, 'Sayıya çevir');
  const fraction = (t) => (t === '%0' ? '0' : '0,' + t.slice(1).padStart(2, '0').replace(/0$/, ''));
  for (const r of want.slice(1)) r[2] = fraction(r[2]);
  const sheet = await sent('a column of rates');
  assert.equal(sheet.percent_cells.length, 1200);
  assert.deepEqual(sheet.percent_cells[1199], [1200, 2]);
  noProblems(page);
  await page.close();
});

test('a document kept after "Vazgeç" keeps the previews of all its pages', async () => {
  const page = await openPage(W, { width: 1920, height: 1080 });
  const first = page.waitForResponse((r) => new URL(r.url()).pathname === '/api/read');
  await upload(page, SCHOOLS);
  const token = (await (await first).json()).preview;
  await tabs(page).first().waitFor();
  // The next read waits until the user has edited the open document.
  let release;
  const edited = new Promise((r) => { release = r; });
  await page.route(READ, async (route) => { await edited; await route.continue(); });
  await upload(page, pdf('fiyat.pdf'));
  await cell(page, 1, 0).dblclick();
  await page.keyboard.type('düzeltme');
  await page.keyboard.press('Enter');
  release();
  await page.locator('#dlg', { hasText: 'okundu' }).waitFor();
  await page.locator('#dlgCancel').click();
  assert.equal(await page.locator('#fileName').textContent(), 'schools.pdf');
  await tabs(page).nth(2).click();
  await page.waitForFunction(() => {
    const i = document.getElementById('pvImg');
    return document.getElementById('pvTitle').textContent === 'PDF sayfası 3' && !i.hidden && i.alt === 'PDF’nin 3. sayfası' && i.complete && i.naturalWidth > 0;
  });
  assert.equal(await page.locator('#preview', { hasText: 'artık açık değil' }).count(), 0);
  const status = await page.evaluate(async (t) => (await fetch('/api/page?token=' + t + '&page=4')).status, token);
  assert.equal(status, 200);
  noProblems(page);
  await page.close();
});

test('the images notice of one PDF goes when another is opened', async () => {
  const page = await openPage(W);
  await upload(page, pdf('resimli.pdf'));
  await tabs(page).first().waitFor();
  await page.locator('#btnImages').click();
  await page.locator('.notice[data-group=images]').waitFor();
  await upload(page, pdf('fiyat.pdf'));
  await page.waitForFunction(() => document.getElementById('fileName').textContent === 'fiyat.pdf');
  assert.equal(await page.locator('.notice', { hasText: 'resim çıkarıldı' }).count(), 0);
  noProblems(page);
  await page.close();
});

test('find matches a number as the grid shows it and as the PDF printed it', async () => {
  const page = await openPage(W);
  await openAnswer(page, [{ kind: 'table', name: 'S1', page: 1, rows: [['Açıklama', 'Tutar'], ['Kira', '76.829,23'], ['Su', '1.000'], ['Not', '76829,23 TL']] }]);
  await page.keyboard.press('Control+h');
  await page.locator('#findWhat').fill('76829,23');
  await page.locator('#findNext').click();
  assert.equal(await page.locator('#findMsg').textContent(), 'Bulundu: hücre B2.');
  await page.locator('#findNext').click();
  assert.equal(await page.locator('#findMsg').textContent(), 'Bulundu: hücre B4.');
  await page.locator('#findWhat').fill('76.829,23');
  await page.locator('#findNext').click();
  assert.equal(await page.locator('#findMsg').textContent(), 'Bulundu: hücre B2.');
  await page.locator('#findWhat').fill('1000');
  await page.locator('#findNext').click();
  assert.equal(await page.locator('#findMsg').textContent(), 'Bulundu: hücre B3.');
  noProblems(page);
  await page.close();
});
