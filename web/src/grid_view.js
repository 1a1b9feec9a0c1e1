// ===================================================================
// Grid rendering (only the rows in view are in the page)
// ===================================================================
const grid = $('grid'), canvas = $('canvas'), ghead = $('ghead'), gbody = $('gbody');
let colLeft = [];
let totalW = 0;
let rendered = { sheet: null, band: null };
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
function fillRow(rowEl, sh, r, rect) {
  const row = sh.rows[r];
  const n = sh.ncols;
  rowEl.dataset.r = r;
  rowEl.setAttribute('aria-rowindex', String(r + 2));
  const kids = rowEl.children;
  // kids[0] is the row number; then one cell per column
  while (kids.length - 1 < n) {
    const c = el('div', 'c');
    c.setAttribute('role', 'gridcell');
    rowEl.appendChild(c);
  }
  while (kids.length - 1 > n) rowEl.removeChild(rowEl.lastChild);
  const rn = kids[0];
  rn.textContent = String(r + 1);
  rn.classList.toggle('on', r >= rect.r0 && r <= rect.r1);
  rowEl.style.width = totalW + 'px';
  const inRows = r >= rect.r0 && r <= rect.r1;
  const s = sh.sel;
  for (let c = 0; c < n; c++) {
    const cell = kids[c + 1];
    const v = shown(row[c]);
    if (cell.textContent !== v.t) cell.textContent = v.t;
    cell.dataset.c = c;
    cell.style.width = sh.widths[c] + 'px';
    const num = v.k === 2;
    if (cell.classList.contains('num') !== num) cell.classList.toggle('num', num);
    const sel = inRows && c >= rect.c0 && c <= rect.c1;
    cell.classList.toggle('sel', sel && !(r === s.r && c === s.c));
    const act = r === s.r && c === s.c;
    cell.classList.toggle('act', act);
    if (act) cell.id = 'cell-active'; else if (cell.id) cell.removeAttribute('id');
    cell.setAttribute('aria-selected', sel ? 'true' : 'false');
    cell.setAttribute('aria-colindex', String(c + 2));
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
  colHeadEl.style.width = totalW + 'px';
  for (let c = 0; c < sh.ncols; c++) {
    const ch = kids[c + 1];
    ch.firstChild.textContent = colName(c);
    ch.dataset.c = c;
    ch.style.width = sh.widths[c] + 'px';
    ch.classList.toggle('on', c >= rect.c0 && c <= rect.c1);
  }
  if (band) {
    if (!headRowEl) { headRowEl = newRowEl(); headRowEl.classList.add('hrow'); }
    if (headRowEl.parentNode !== ghead) ghead.appendChild(headRowEl);
    fillRow(headRowEl, sh, 0, rect);
  } else if (headRowEl && headRowEl.parentNode) {
    headRowEl.remove();
  }
}
function render() {
  rafPending = false;
  const sh = cur();
  if (!sh || $('work').hidden) return;
  RH = rowH();
  layoutCols(sh);
  const band = hasBand(sh);
  const start = band ? 1 : 0;
  const nBody = Math.max(0, sh.rows.length - start);
  const rect = selRect(sh);
  canvas.style.width = totalW + 'px';
  gbody.style.height = nBody * RH + 'px';
  renderHead(sh, band, rect);
  const headH = ghead.offsetHeight;
  const top = grid.scrollTop;
  const vh = grid.clientHeight - headH;
  const first = Math.max(0, Math.floor(top / RH) - 6);
  const last = Math.min(nBody - 1, Math.ceil((top + vh) / RH) + 6);
  let used = 0;
  for (let i = first; i <= last; i++) {
    let rowEl = rowPool[used];
    if (!rowEl) { rowEl = newRowEl(); rowPool.push(rowEl); }
    if (rowEl.parentNode !== gbody) gbody.appendChild(rowEl);
    rowEl.style.top = i * RH + 'px';
    fillRow(rowEl, sh, i + start, rect);
    used++;
  }
  for (let i = used; i < rowPool.length; i++) if (rowPool[i].parentNode) rowPool[i].remove();
  grid.setAttribute('aria-rowcount', String(sh.rows.length + 1));
  grid.setAttribute('aria-colcount', String(sh.ncols + 1));
  if (grid.querySelector('#cell-active')) grid.setAttribute('aria-activedescendant', 'cell-active');
  else grid.removeAttribute('aria-activedescendant');
  $('emptySheet').hidden = sh.rows.length > 0 && sh.ncols > 0;
  placeEditor();
}
function schedule() {
  if (!rafPending) { rafPending = true; requestAnimationFrame(render); }
}
grid.addEventListener('scroll', () => { closeMenu(); render(); }, { passive: true });
window.addEventListener('resize', () => { if (renaming) finishRename(true, true); schedule(); });

// Keeps the active cell (or the given one) in view, under the frozen header.
function ensureVisible(r, c) {
  const sh = cur();
  if (!sh) return;
  if (r == null) { r = sh.sel.r2; c = sh.sel.c2; }
  RH = rowH();
  layoutCols(sh);
  const band = hasBand(sh);
  canvas.style.width = totalW + 'px';
  gbody.style.height = Math.max(0, sh.rows.length - (band ? 1 : 0)) * RH + 'px';
  renderHead(sh, band, selRect(sh));
  const headH = ghead.offsetHeight;
  if (band && r === 0) grid.scrollTop = 0;
  else if (r < sh.rows.length) {
    const y = (r - (band ? 1 : 0)) * RH;
    const vh = grid.clientHeight - headH;
    if (y < grid.scrollTop) grid.scrollTop = y;
    else if (y + RH > grid.scrollTop + vh) grid.scrollTop = y + RH - vh;
  }
  if (c < sh.ncols) {
    const x = colLeft[c], w = sh.widths[c];
    const vw = grid.clientWidth;
    if (x - RN_W < grid.scrollLeft) grid.scrollLeft = x - RN_W;
    else if (x + w > grid.scrollLeft + vw) grid.scrollLeft = Math.min(x - RN_W, x + w - vw);
  }
  render();
}

