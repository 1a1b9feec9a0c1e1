// ===================================================================
// Grid rendering (only the rows in view are in the page)
// ===================================================================
const grid = $('grid'), canvas = $('canvas'), ghead = $('ghead'), gbody = $('gbody');
let colLeft = [];
let totalW = 0;
const rowPool = [];
let headRowEl = null, colHeadEl = null;
let rafPending = false;

function layoutCols(sh) {
  colLeft = new Array(sh.ncols + 1);
  let x = RN_W;
  for (let c = 0; c < sh.ncols; c++) { colLeft[c] = x; x += sh.widths[c]; }
  colLeft[sh.ncols] = x;
  totalW = x;
}
function selRect(sh) {
  const s = sh.sel;
  return { r0: Math.min(s.r, s.r2), r1: Math.max(s.r, s.r2), c0: Math.min(s.c, s.c2), c1: Math.max(s.c, s.c2) };
}
// Every write below is skipped when the element already shows that value: a key press then
// touches only the cells whose selection or text changed, and the frame stays short at any
// sheet size.
function setOn(node, key, cls, on) {
  if (node[key] === on) return;
  node[key] = on;
  node.classList.toggle(cls, on);
}
const markKey = (sh, c) => (marked(sh, 'textCols', c) ? 1 : 0) | (marked(sh, 'pctCols', c) ? 2 : 0) | (marked(sh, 'dateCols', c) ? 4 : 0);
// Each column's marks, taken once a render rather than once a cell.
let colMarks = [];
function takeMarks(sh) {
  colMarks = new Array(sh.ncols);
  for (let c = 0; c < sh.ncols; c++) colMarks[c] = markKey(sh, c);
}
// A cell's text is changed in its one text node, so a jump of the view makes no new nodes.
function setCellText(cell, t) {
  const tn = cell.firstChild;
  if (tn && tn.nodeType === 3 && !tn.nextSibling) { if (tn.data !== t) tn.data = t; }
  else cell.textContent = t;
}
function fillRow(rowEl, sh, r, rect) {
  const row = sh.rows[r];
  const n = sh.ncols;
  const kids = rowEl.children;
  if (rowEl._r !== r) {
    rowEl._r = r;
    rowEl.dataset.r = r;
    rowEl.setAttribute('aria-rowindex', String(r + 2));
    kids[0].textContent = String(r + 1);
  }
  // kids[0] is the row number; then one cell per column
  while (kids.length - 1 < n) {
    const c = el('div', 'c');
    c.setAttribute('role', 'gridcell');
    c.dataset.c = kids.length - 1;
    c.setAttribute('aria-colindex', String(kids.length + 1));
    rowEl.appendChild(c);
  }
  while (kids.length - 1 > n) rowEl.removeChild(rowEl.lastChild);
  const inRows = r >= rect.r0 && r <= rect.r1;
  setOn(kids[0], '_on', 'on', inRows);
  if (rowEl._w !== totalW) { rowEl._w = totalW; rowEl.style.width = totalW + 'px'; }
  const s = sh.sel;
  for (let c = 0; c < n; c++) {
    const cell = kids[c + 1];
    const raw = row[c];
    // A cell is drawn again when its text, the format or its column's marks change.
    const mk = colMarks[c];
    if (cell._raw !== raw || cell._csv !== csvShown || cell._mk !== mk) {
      const v = shownIn(sh, c, raw);
      cell._raw = raw;
      cell._csv = csvShown;
      cell._mk = mk;
      setCellText(cell, v.t);
      setOn(cell, '_num', 'num', v.k === 2 || v.k === 3);
    }
    const w = sh.widths[c];
    if (cell._w !== w) { cell._w = w; cell.style.width = w + 'px'; }
    const sel = inRows && c >= rect.c0 && c <= rect.c1;
    const act = r === s.r && c === s.c;
    setOn(cell, '_sel', 'sel', sel && !act);
    setOn(cell, '_bad', 'suspect', isSuspect(sh, r, c));
    if (cell._act !== act) {
      setOn(cell, '_act', 'act', act);
      if (act) cell.id = 'cell-active'; else cell.removeAttribute('id');
    }
    if (cell._aria !== sel) { cell._aria = sel; cell.setAttribute('aria-selected', sel ? 'true' : 'false'); }
  }
}
function newRowEl() {
  const r = el('div', 'grow-r');
  r.setAttribute('role', 'row');
  const rn = el('div', 'rn');
  rn.setAttribute('role', 'rowheader');
  r.appendChild(rn);
  return r;
}
function renderHead(sh, band, rect) {
  if (!colHeadEl) {
    colHeadEl = el('div', 'grow-r');
    colHeadEl.setAttribute('role', 'row');
    colHeadEl.setAttribute('aria-rowindex', '1');
    const corner = el('div', 'corner');
    corner.setAttribute('role', 'columnheader');
    corner.title = 'Tümünü seç';
    corner.appendChild(el('span', 'sr-only', 'Tümünü seç'));
    colHeadEl.appendChild(corner);
    ghead.appendChild(colHeadEl);
  }
  const kids = colHeadEl.children;
  while (kids.length - 1 < sh.ncols) {
    const ch = el('div', 'ch');
    ch.setAttribute('role', 'columnheader');
    const label = el('span');
    const rz = el('div', 'rz');
    rz.title = 'Sütun genişliğini değiştirmek için sürükleyin';
    ch.append(label, rz);
    colHeadEl.appendChild(ch);
  }
  while (kids.length - 1 > sh.ncols) colHeadEl.removeChild(colHeadEl.lastChild);
  if (colHeadEl._w !== totalW) { colHeadEl._w = totalW; colHeadEl.style.width = totalW + 'px'; }
  for (let c = 0; c < sh.ncols; c++) {
    const ch = kids[c + 1];
    if (ch._c !== c) { ch._c = c; ch.firstChild.textContent = colName(c); ch.dataset.c = c; }
    const w = sh.widths[c];
    if (ch._w !== w) { ch._w = w; ch.style.width = w + 'px'; }
    setOn(ch, '_on', 'on', c >= rect.c0 && c <= rect.c1);
  }
  if (band) {
    if (!headRowEl) { headRowEl = newRowEl(); headRowEl.classList.add('hrow'); }
    if (headRowEl.parentNode !== ghead) ghead.appendChild(headRowEl);
    fillRow(headRowEl, sh, 0, rect);
  } else if (headRowEl && headRowEl.parentNode) {
    headRowEl.remove();
  }
}
// The viewport's size and the frozen head's height, kept so that rendering reads no layout.
const view_ = { w: 0, h: 0, head: 0, headKey: '' };
new ResizeObserver(() => { view_.w = 0; schedule(); }).observe(grid);
function viewSize() {
  if (!view_.w) { view_.w = grid.clientWidth; view_.h = grid.clientHeight; }
  return view_;
}
function headHeight(band) {
  const key = band + ':' + RH;
  if (view_.headKey !== key) { view_.headKey = key; view_.head = ghead.offsetHeight; }
  return view_.head;
}
// The grid's scroll position as last set or seen, so that a key press reads no layout.
const scroll_ = { top: 0, left: 0, known: false };
function scrollPos() {
  if (!scroll_.known) { scroll_.top = grid.scrollTop; scroll_.left = grid.scrollLeft; scroll_.known = true; }
  return scroll_;
}
function scrollGrid(top, left) {
  if (top != null) { grid.scrollTop = top; scroll_.top = top; }
  if (left != null) { grid.scrollLeft = left; scroll_.left = left; }
}
// Rows in the page, by sheet row: moving by a row or a page refills only the rows that came
// into view.
let rowsOf = null;
// Rows kept beyond each edge of the view: enough to cover a wheel step before the scroll event
// refills them, few enough that a jump (a page, the sheet's end) lays out little more than the view.
const OVERSCAN_ROWS = 2;
const rowsByR = new Map();
function render() {
  rafPending = false;
  const sh = cur();
  if (!sh || $('work').hidden) return;
  if (!RH) RH = rowH();
  // Rows that left the view (or belong to another sheet) are taken for the ones that came in.
  const free = [];
  if (rowsOf !== sh) { rowsOf = sh; free.push(...rowsByR.values()); rowsByR.clear(); }
  layoutCols(sh);
  takeMarks(sh);
  const band = hasBand(sh);
  const start = band ? 1 : 0;
  const nBody = Math.max(0, sh.rows.length - start);
  const rect = selRect(sh);
  const { top } = scrollPos();
  const { h } = viewSize();
  const bodyH = nBody * RH + 'px';
  if (gbody._h !== bodyH) { gbody._h = bodyH; gbody.style.height = bodyH; }
  const canvasW = totalW + 'px';
  if (canvas._w !== canvasW) { canvas._w = canvasW; canvas.style.width = canvasW; }
  renderHead(sh, band, rect);
  const vh = h - headHeight(band);
  const first = Math.max(0, Math.floor(top / RH) - OVERSCAN_ROWS);
  const last = Math.min(nBody - 1, Math.ceil((top + vh) / RH) + OVERSCAN_ROWS);
  for (const [r, rowEl] of rowsByR) {
    if (r - start < first || r - start > last || r >= sh.rows.length) { rowsByR.delete(r); free.push(rowEl); }
  }
  for (let i = first; i <= last; i++) {
    const r = i + start;
    let rowEl = rowsByR.get(r);
    if (!rowEl) {
      rowEl = free.pop() || rowPool.find((x) => !x.parentNode) || null;
      if (!rowEl) { rowEl = newRowEl(); rowPool.push(rowEl); }
      if (rowEl.parentNode !== gbody) gbody.appendChild(rowEl);
      rowsByR.set(r, rowEl);
    }
    const y = i * RH + 'px';
    if (rowEl._y !== y) { rowEl._y = y; rowEl.style.top = y; }
    fillRow(rowEl, sh, r, rect);
  }
  for (const rowEl of free) rowEl.remove();
  const rc = String(sh.rows.length + 1), cc = String(sh.ncols + 1);
  if (grid._rc !== rc) { grid._rc = rc; grid.setAttribute('aria-rowcount', rc); }
  if (grid._cc !== cc) { grid._cc = cc; grid.setAttribute('aria-colcount', cc); }
  const hasActive = !!document.getElementById('cell-active');
  if (grid._ad !== hasActive) {
    grid._ad = hasActive;
    if (hasActive) grid.setAttribute('aria-activedescendant', 'cell-active');
    else grid.removeAttribute('aria-activedescendant');
  }
  $('emptySheet').hidden = sh.rows.length > 0 && sh.ncols > 0;
  placeEditor();
}
function schedule() {
  if (!rafPending) { rafPending = true; requestAnimationFrame(render); }
}
grid.addEventListener('scroll', () => { scroll_.known = false; closeMenu(); render(); }, { passive: true });
window.addEventListener('resize', () => {
  if (renaming) finishRename(true, true);
  RH = rowH();
  view_.w = 0;
  view_.headKey = '';
  schedule();
});

// Keeps the active cell (or the given one) in view, under the frozen header.
function ensureVisible(r, c) {
  const sh = cur();
  if (!sh) return;
  if (r == null) { r = sh.sel.r2; c = sh.sel.c2; }
  if (!RH) RH = rowH();
  layoutCols(sh);
  const band = hasBand(sh);
  const { w, h } = viewSize();
  const { top, left } = scrollPos();
  if (band && r === 0) { if (top) scrollGrid(0, null); }
  else if (r < sh.rows.length) {
    const y = (r - (band ? 1 : 0)) * RH;
    const vh = h - headHeight(band);
    if (y < top) scrollGrid(y, null);
    else if (y + RH > top + vh) scrollGrid(y + RH - vh, null);
  }
  if (c < sh.ncols) {
    const x = colLeft[c], cw = sh.widths[c];
    if (x - RN_W < left) scrollGrid(null, x - RN_W);
    else if (x + cw > left + w) scrollGrid(null, Math.min(x - RN_W, x + cw - w));
  }
  render();
}
