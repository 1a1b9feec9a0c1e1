// ===================================================================
// The checks on screen: a badge per sheet, suspect cells marked in the grid and listed; all
// worked out again from the cells after every edit, never saved into the workbook
// ===================================================================
// The relations of a sheet and its suspect cells, kept until the next edit. A big sheet is
// checked a moment after the edits stop, so that typing and scrolling never wait for it.
const CK_AT_ONCE_CELLS = 50000, CK_LATER_MS = 400;
const NO_MARKS = { at: -1, n: -1, found: [], cells: new Map(), rows: new Set() };
function sheetMarks(sh) {
  const at = curId();
  if (sh._marks && sh._marks.at === at && sh._marks.n === sh.rows.length) return sh._marks;
  if (sh.rows.length * sh.ncols <= CK_AT_ONCE_CELLS) return markSheet(sh, at);
  if (sh._marksDue !== at + ':' + sh.rows.length) {
    sh._marksDue = at + ':' + sh.rows.length;
    clearTimeout(sh._marksTimer);
    sh._marksTimer = setTimeout(function check() {
      // A save in flight answers first: checking 200,000 cells would hold its message back.
      if (S.saving) { sh._marksTimer = setTimeout(check, CK_LATER_MS); return; }
      markSheet(sh, curId());
      if (cur() === sh) { schedule(); renderChecks(); }
    }, CK_LATER_MS);
  }
  return sh._marks || NO_MARKS;
}
function markSheet(sh, at) {
  const found = findChecks(sh.rows);
  const cells = new Map();  // "r:c" -> kinds failing there
  const rows = new Set();
  for (const ck of found) {
    for (const r of ck.failed_rows) {
      rows.add(r);
      for (const c of ck.columns) {
        const key = r + ':' + c;
        cells.set(key, (cells.get(key) || []).concat(ck.kind));
      }
    }
  }
  sh._marks = { at, n: sh.rows.length, found, cells, rows };
  return sh._marks;
}
const isSuspect = (sh, r, c) => sheetMarks(sh).cells.has(r + ':' + c);
const kindName = (k) => CK.NAMES[k] || k;
function checkLine(ck) {
  const all = ck.held + ck.failed_rows.length;
  return ck.failed_rows.length
    ? kindName(ck.kind) + ' ' + fmtInt(ck.failed_rows.length) + ' satırda tutmuyor'
    : kindName(ck.kind) + ' ' + fmtInt(ck.held) + '/' + fmtInt(all) + ' satır tutuyor';
}
function renderChecks() {
  const badge = $('checkBadge'), list = $('checkList');
  const sh = cur();
  const m = sh && sh.rows.length ? sheetMarks(sh) : null;
  if (!m || !m.found.length) {
    badge.hidden = true;
    list.hidden = true;
    badge.setAttribute('aria-expanded', 'false');
    return;
  }
  const bad = m.rows.size > 0;
  const best = m.found.reduce((a, b) => (b.held > a.held ? b : a));
  badge.textContent = bad ? '⚠ ' + fmtInt(m.rows.size) + ' satır tutmuyor' : '✓ ' + checkLine(best);
  badge.title = m.found.map(checkLine).join('; ');
  badge.classList.toggle('bad', bad);
  badge.disabled = !bad;
  badge.hidden = false;
  if (!bad) list.hidden = true;
  badge.setAttribute('aria-expanded', list.hidden ? 'false' : 'true');
  if (!list.hidden) fillCheckList(sh, m);
}
function fillCheckList(sh, m) {
  const list = $('checkList');
  list.textContent = '';
  const keys = [...m.cells.keys()].map((k) => k.split(':').map(Number)).sort((a, b) => a[0] - b[0] || a[1] - b[1]);
  for (const [r, c] of keys) {
    const b = el('button', 'checkitem', 'Satır ' + fmtInt(r + 1) + ', ' + colName(c) + ': ' + (view(sh.rows[r][c]).t || '(boş)') +
      ' — ' + m.cells.get(r + ':' + c).map(kindName).join(', '));
    b.type = 'button';
    b.addEventListener('click', () => goToSuspect(r, c));
    list.appendChild(b);
  }
}
// A listed cell: selected in the grid, shown in view, and on the PDF page beside it.
function goToSuspect(r, c) {
  const sh = cur();
  if (!sh || r >= sh.rows.length || c >= sh.ncols) return;
  sh.sel = { r, c, r2: r, c2: c };
  refresh();
  ensureVisible(r, c);
  grid.focus();
}
$('checkBadge').addEventListener('click', () => {
  const list = $('checkList');
  list.hidden = !list.hidden;
  renderChecks();
});
