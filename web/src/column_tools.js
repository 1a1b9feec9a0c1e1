// ===================================================================
// Column tools: split, merge, shift, keep as text, to numbers. Each reworks the sheet's grid
// as one undoable step.
// ===================================================================
function gridState(sh) { return { rows: sh.rows, ncols: sh.ncols, widths: sh.widths, textCols: sh.textCols || [], pctCols: sh.pctCols || [] }; }
// pctCols: the columns whose numbers are shown and saved as percents; unchanged when not given.
function reworkSheet(sh, label, rows, ncols, textCols, after, pctCols = (sh.pctCols || []).slice()) {
  const tmp = { rows, ncols, textCols, pctCols };
  measureAll(tmp);
  const to = { rows, ncols, widths: tmp.widths, textCols, pctCols };
  commit({ sheet: sh, label, ops: [{ t: 'grid', sheet: sh, from: gridState(sh), to }], before: { ...sh.sel }, after: after || { ...sh.sel } });
}
function toolSheet() {
  const sh = cur();
  if (!sh || !sh.ncols || $('work').hidden) return null;
  if (ed) commitEdit(true);
  return sh;
}
const isTextCol = (sh, c) => !!(sh.textCols && sh.textCols[c]);
// The column flags with `del` columns at `at` taken out and `add` plain ones put in.
function spliceCols(flags, at, del, add) {
  const out = (flags || []).slice();
  while (out.length < at) out.push(false);
  out.splice(at, del, ...new Array(add).fill(false));
  return out;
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
  reworkSheet(sh, label, rows, sh.ncols + 1, spliceCols(sh.textCols, c + 1, 0, 1), { r: sh.sel.r, c, r2: sh.sel.r, c2: c + 1 },
    spliceCols(sh.pctCols, c + 1, 0, 1));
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
  reworkSheet(sh, 'sütun birleştirme', rows, sh.ncols - 1, spliceCols(sh.textCols, c + 1, 1, 0), { r: sh.sel.r, c, r2: sh.sel.r, c2: c },
    spliceCols(sh.pctCols, c + 1, 1, 0));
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
  const textCols = (sh.textCols || []).slice();
  const c2 = Math.min(ncols - 1, rect.c1 + dir);
  reworkSheet(sh, dir < 0 ? 'sola kaydırma' : 'sağa kaydırma', rows, ncols, textCols,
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
  const textCols = (sh.textCols || []).slice();
  for (const c of cols) textCols[c] = on;
  reworkSheet(sh, on ? 'metin olarak saklama' : 'metin olarak saklamayı kaldırma', sh.rows, sh.ncols, textCols);
  const names = cols.map(colName);
  const list = names.length > 1 ? names.slice(0, -1).join(', ') + ' ve ' + names[names.length - 1] : names[0];
  const many = names.length > 1;
  showToast(on
    ? list + (many ? ' sütunları metin olarak kaydedilecek: Excel’de yazıldıkları gibi' : ' sütunu metin olarak kaydedilecek: Excel’de yazıldığı gibi') + ', baştaki sıfırlarla görünür.'
    : list + (many ? ' sütunlarındaki' : ' sütunundaki') + ' sayılar yine sayı olarak kaydedilecek.', true);
}
// "Sayıya çevir": every cell of the selected columns below the header that is a price or rate.
function toNumbers() {
  const sh = toolSheet();
  if (!sh) return;
  const rect = selRect(sh);
  const first = hasBand(sh) ? 1 : 0;
  let n = 0;
  const pcts = [];
  const rows = sh.rows.map((row, r) => {
    if (r < first) return row;
    let out = row;
    for (let c = rect.c0; c <= rect.c1; c++) {
      const t = toNumberText(row[c]);
      if (t === null || t === row[c]) continue;
      if (isRate(row[c])) pcts[c] = true;
      if (out === row) out = row.slice();
      out[c] = t;
      n++;
    }
    return out;
  });
  const textCols = (sh.textCols || []).slice();
  const pctCols = (sh.pctCols || []).slice();
  let wasText = false;
  for (let c = rect.c0; c <= rect.c1; c++) {
    wasText = wasText || !!textCols[c];
    textCols[c] = false;
    // A column of rates shows and saves its fractions as percents, as Excel does with "%20".
    if (pcts[c]) pctCols[c] = true;
  }
  if (!n && !wasText) { showToast('Seçili sütunlarda sayıya çevrilecek hücre yok.'); return; }
  reworkSheet(sh, 'sayıya çevirme', rows, sh.ncols, textCols, undefined, pctCols);
  showToast(fmtInt(n) + ' hücre sayıya çevrildi.', true);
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
