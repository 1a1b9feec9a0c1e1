// ===================================================================
// Column tools: split, merge, shift, keep as text, to numbers. Each reworks the sheet's grid
// as one undoable step.
// ===================================================================
function gridState(sh) { return { rows: sh.rows, ncols: sh.ncols, widths: sh.widths, ...marksOf(sh) }; }
// marks: the column marks after the step (see marksOf); the sheet's own when not given.
function reworkSheet(sh, label, rows, ncols, marks, after) {
  const tmp = { rows, ncols, ...(marks || marksOf(sh)) };
  measureAll(tmp);
  const to = { ...tmp, widths: tmp.widths };
  commit({ sheet: sh, label, ops: [{ t: 'grid', sheet: sh, from: gridState(sh), to }], before: { ...sh.sel }, after: after || { ...sh.sel } });
}
function toolSheet() {
  const sh = cur();
  if (!sh || !sh.ncols || $('work').hidden) return null;
  if (ed) commitEdit(true);
  return sh;
}
const isTextCol = (sh, c) => marked(sh, 'textCols', c);
// Every mark with `del` columns at `at` taken out and `put` put in (see spliceCols).
function spliceMarks(sh, at, del, put) {
  const m = {};
  for (const k of MARKS) m[k] = spliceCols(sh[k], at, del, typeof put === 'function' ? put(k) : put);
  return m;
}

// Where a cell splits in two: null leaves it whole in the left column.
const SPLITS = {
  space: { label: 'ilk boşluktan bölme', re: /^(\S+)\s+([\s\S]*\S[\s\S]*)$/u },
  date: { label: 'baştaki tarihi ayırma', re: /^(\p{Nd}{1,2}[./-]\p{Nd}{1,2}[./-]\p{Nd}{2,4})\s+([\s\S]+)$/u },
  amount: { label: 'sondaki tutarı ayırma', re: /^([\s\S]*?\S)\s+(-?(?:₺\s*)?\p{Nd}[\p{Nd}.]*(?:,\p{Nd}+)?(?:\s*(?:₺|TL))?)$/u },
};
// A text the user types: the cell splits at its first occurrence, which goes.
function splitAtText(sep) {
  const quoted = sep.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
  return { label: '“' + sep + '” metninden bölme', re: new RegExp('^([\\s\\S]*?)' + quoted + '([\\s\\S]*)$', 'u') };
}
function splitColumn(how) {
  const sh = toolSheet();
  if (!sh) return;
  const c = sh.sel.c;
  const { re, label } = typeof how === 'string' ? SPLITS[how] : how;
  let n = 0;
  const rows = sh.rows.map((row) => {
    const m = re.exec(String(row[c]).replace(TRIM_RE, ''));
    const out = row.slice();
    if (m) { out.splice(c, 1, trimmed(m[1]), trimmed(m[2])); n++; } else out.splice(c + 1, 0, '');
    return out;
  });
  if (!n) { showToast(colName(c) + ' sütununda bu şekilde bölünecek hücre yok.'); return; }
  // Both halves keep the marks of the column they came from.
  reworkSheet(sh, label, rows, sh.ncols + 1, spliceMarks(sh, c + 1, 0, (k) => [marked(sh, k, c)]),
    { r: sh.sel.r, c, r2: sh.sel.r, c2: c + 1 });
  showToast(fmtInt(n) + ' hücre ' + colName(c) + ' ve ' + colName(c + 1) + ' sütunlarına bölündü.', true);
}
function mergeColumns() {
  const sh = toolSheet();
  if (!sh) return;
  const c = Math.min(sh.sel.c, sh.sel.c2);
  if (c + 1 >= sh.ncols) { showToast('Birleştirmek için sağında bir sütun olmalı.'); return; }
  const rows = sh.rows.map((row) => {
    const out = row.slice();
    const both = [out[c], out[c + 1]].map(trimmed).filter((x) => x);
    out.splice(c, 2, both.join(' '));
    return out;
  });
  // Joined texts are kept as typed when either half was.
  const marks = spliceMarks(sh, c + 1, 1, 0);
  marks.textCols[c] = isTextCol(sh, c) || isTextCol(sh, c + 1);
  reworkSheet(sh, 'sütun birleştirme', rows, sh.ncols - 1, marks, { r: sh.sel.r, c, r2: sh.sel.r, c2: c });
  showToast(colName(c) + ' ve ' + colName(c + 1) + ' sütunları birleştirildi.', true);
}
// The selected cells, and those right of them in the same rows, move one column over.
function shiftCells(dir) {
  const sh = toolSheet();
  if (!sh) return;
  const rect = selRect(sh);
  const c = rect.c0;
  let ncols = sh.ncols;
  const rows = sh.rows.slice();
  if (dir < 0) {
    if (c === 0) { showToast('İlk sütundaki hücreler sola kaydırılamaz.'); return; }
    for (let r = rect.r0; r <= rect.r1; r++) {
      if (trimmed(rows[r][c - 1])) { showToast('Soldaki hücreler boş değil; önce onları temizleyin ya da taşıyın.'); return; }
    }
    for (let r = rect.r0; r <= rect.r1; r++) { const row = rows[r].slice(); row.splice(c - 1, 1); row.push(''); rows[r] = row; }
  } else {
    const grow = rows.slice(rect.r0, rect.r1 + 1).some((row) => trimmed(row[ncols - 1]));
    if (grow) { ncols++; for (let r = 0; r < rows.length; r++) rows[r] = rows[r].concat(''); }
    for (let r = rect.r0; r <= rect.r1; r++) { const row = rows[r].slice(); row.splice(c, 0, ''); row.length = ncols; rows[r] = row; }
  }
  // Marks belong to columns: they move only when whole columns do.
  const whole = rect.r0 === 0 && rect.r1 === rows.length - 1;
  const marks = !whole ? marksOf(sh) : dir < 0 ? spliceMarks(sh, c - 1, 1, 0) : spliceMarks(sh, c, 0, 1);
  if (whole) for (const k of MARKS) marks[k].length = Math.min(marks[k].length, ncols);
  const c2 = Math.min(ncols - 1, rect.c1 + dir);
  reworkSheet(sh, dir < 0 ? 'sola kaydırma' : 'sağa kaydırma', rows, ncols, marks,
    { r: rect.r0, c: c + dir, r2: rect.r1, c2 });
}
// "Metin olarak sakla": the workbook writes these columns' cells as typed, so "00123" and
// "0532 123 45 67" keep their zeros and spaces.
function toggleText() {
  const sh = toolSheet();
  if (!sh) return;
  const rect = selRect(sh);
  const cols = [];
  for (let c = rect.c0; c <= rect.c1; c++) cols.push(c);
  const on = !cols.every((c) => isTextCol(sh, c));
  const marks = marksOf(sh);
  for (const c of cols) { marks.textCols[c] = on; if (on) marks.dateCols[c] = false; }
  reworkSheet(sh, on ? 'metin olarak saklama' : 'metin olarak saklamayı kaldırma', sh.rows, sh.ncols, marks);
  const names = cols.map(colName);
  const list = names.length > 1 ? names.slice(0, -1).join(', ') + ' ve ' + names[names.length - 1] : names[0];
  const many = names.length > 1;
  showToast(on
    ? list + (many ? ' sütunları metin olarak kaydedilecek: Excel’de yazıldıkları gibi' : ' sütunu metin olarak kaydedilecek: Excel’de yazıldığı gibi') + ', baştaki sıfırlarla görünür.'
    : list + (many ? ' sütunlarındaki' : ' sütunundaki') + ' sayılar yine sayı olarak kaydedilecek.', true);
}
// "Sayıya çevir": below the header, a price becomes its bare number and a rate is saved as
// its fraction with the percent format, each cell as what it reads as; texts stay texts.
// The rates keep their text ("%20"), so the percent format stays with exactly those cells.
function toNumbers() {
  const sh = toolSheet();
  if (!sh) return;
  const rect = selRect(sh);
  const first = hasBand(sh) ? 1 : 0;
  let numbers = 0, rates = 0, left = 0;
  const rateCols = new Set();
  const rows = sh.rows.map((row, r) => {
    if (r < first) return row;
    let out = row;
    for (let c = rect.c0; c <= rect.c1; c++) {
      if (trimmed(row[c]) === '') continue;
      const t = toNumberText(row[c]);
      if (t === null) { left++; continue; }
      if (isRate(row[c])) { rates++; rateCols.add(c); continue; }
      numbers++;
      if (t === row[c]) continue;
      if (out === row) out = row.slice();
      out[c] = t;
    }
    return out;
  });
  const marks = marksOf(sh);
  let wasMarked = false;
  for (let c = rect.c0; c <= rect.c1; c++) {
    wasMarked = wasMarked || isTextCol(sh, c) || marked(sh, 'dateCols', c);
    marks.textCols[c] = false;
    marks.dateCols[c] = false;
    if (rateCols.has(c)) marks.pctCols[c] = true;
  }
  const changed = rows.some((row, r) => row !== sh.rows[r]);
  if (!changed && !rateCols.size && !wasMarked) { showToast('Seçili sütunlarda sayıya çevrilecek hücre yok.'); return; }
  reworkSheet(sh, 'sayıya çevirme', rows, sh.ncols, marks);
  const all = numbers + rates + left;
  let text = fmtInt(numbers + rates) + ' hücre sayıya çevrildi.';
  if (rates) text = fmtInt(all) + ' hücreden ' + countOf(rates) + ' oran olarak çevrildi, ' + countOf(numbers) + ' sayı';
  if (rates && left) text += '; ' + countOf(left) + ' metin olarak kaldı.';
  else if (rates) text += '.';
  else if (left) text = fmtInt(all) + ' hücreden ' + countOf(numbers) + ' sayıya çevrildi; ' + countOf(left) + ' metin olarak kaldı.';
  showToast(text, true);
}
// "Tarihe çevir": a column whose cells are all dates is saved as Excel dates shown
// "31.12.2024", whichever of the written forms they came in.
function dateColumns(sh) {
  const rect = selRect(sh);
  const first = hasBand(sh) ? 1 : 0;
  const cols = [];
  for (let c = rect.c0; c <= rect.c1; c++) {
    let dates = 0, other = 0;
    for (let r = first; r < sh.rows.length && !other; r++) {
      if (trimmed(sh.rows[r][c]) === '') continue;
      if (parseDate(sh.rows[r][c])) dates++; else other++;
    }
    if (dates && !other) cols.push(c);
  }
  return cols;
}
function toDates() {
  const sh = toolSheet();
  if (!sh) return;
  const cols = dateColumns(sh);
  if (!cols.length) { showToast('Seçili sütunlardaki hücrelerin hepsi tarih değil; tarihe çevrilecek sütun yok.'); return; }
  const marks = marksOf(sh);
  for (const c of cols) { marks.dateCols[c] = true; marks.textCols[c] = false; marks.pctCols[c] = false; }
  reworkSheet(sh, 'tarihe çevirme', sh.rows, sh.ncols, marks);
  const names = cols.map(colName).join(', ');
  showToast(names + (cols.length > 1 ? ' sütunları' : ' sütunu') + ' Excel’e tarih olarak kaydedilecek.', true);
}

const COLUMN_MENU = [
  ['İlk boşluktan böl', '', () => splitColumn('space')],
  ['Baştaki tarihi ayır', '', () => splitColumn('date')],
  ['Sondaki tutarı ayır', '', () => splitColumn('amount')],
  ['Metne göre böl…', '', () => askSplitText()],
  ['Sağdaki sütunla birleştir', '', () => mergeColumns()],
  null,
  ['Hücreleri sola kaydır', '', () => shiftCells(-1)],
  ['Hücreleri sağa kaydır', '', () => shiftCells(1)],
  null,
  ['Metin olarak sakla', '', () => toggleText()],
  ['Sayıya çevir', '', () => toNumbers()],
  ['Tarihe çevir', '', () => toDates(), (sh) => dateColumns(sh).length > 0],
];
function askSplitText() {
  const sh = toolSheet();
  if (!sh) return;
  const d = $('splitDlg');
  $('splitAt').value = '';
  d.showModal();
  $('splitAt').focus();
}
function closeSplit(sep) {
  $('splitDlg').close();
  grid.focus({ preventScroll: true });
  if (sep) splitColumn(splitAtText(sep));
}
$('splitOk').addEventListener('click', () => closeSplit($('splitAt').value));
$('splitCancel').addEventListener('click', () => closeSplit(''));
$('splitAt').addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); closeSplit($('splitAt').value); } });
$('splitDlg').addEventListener('cancel', (e) => { e.preventDefault(); closeSplit(''); });
$('btnCols').addEventListener('click', () => {
  const r = $('btnCols').getBoundingClientRect();
  openMenu(r.left, r.bottom + 4, COLUMN_MENU, 'Sütun araçları');
});
