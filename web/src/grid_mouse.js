// ===================================================================
// Mouse on the grid
// ===================================================================
let drag = null;
function hit(e) {
  const t = e.target.closest('.c, .rn, .ch, .corner');
  if (!t) return null;
  const row = t.closest('.grow-r');
  if (t.classList.contains('c')) return { kind: 'cell', r: +row.dataset.r, c: +t.dataset.c };
  if (t.classList.contains('rn')) return { kind: 'row', r: +row.dataset.r };
  if (t.classList.contains('ch')) return { kind: 'col', c: +t.dataset.c };
  return { kind: 'all' };
}
function applyHit(h, extend) {
  const sh = cur();
  const lastR = sh.rows.length - 1, lastC = sh.ncols - 1;
  if (h.kind === 'cell') select(h.r, h.c, extend);
  else if (h.kind === 'row') {
    if (extend) { sh.sel.r2 = h.r; sh.sel.c = 0; sh.sel.c2 = lastC; }
    else sh.sel = { r: h.r, c: 0, r2: h.r, c2: lastC };
    clampSel(sh); render(); updateFx();
  } else if (h.kind === 'col') {
    if (extend) { sh.sel.c2 = h.c; sh.sel.r = 0; sh.sel.r2 = lastR; }
    else sh.sel = { r: 0, c: h.c, r2: lastR, c2: h.c };
    clampSel(sh); render(); updateFx();
  } else { sh.sel = { r: 0, c: 0, r2: lastR, c2: lastC }; clampSel(sh); render(); updateFx(); }
}
canvas.addEventListener('mousedown', (e) => {
  if (e.target.classList.contains('rz')) return startResize(e);
  if (e.target.closest('.editor')) return;
  const h = hit(e);
  if (!h || !cur()) return;
  if (ed) commitEdit(true);
  if (e.button === 2) {
    const rect = selRect(cur());
    const inside = h.kind === 'cell' && h.r >= rect.r0 && h.r <= rect.r1 && h.c >= rect.c0 && h.c <= rect.c1;
    if (!inside && h.kind !== 'all') applyHit(h, false);
    return;
  }
  e.preventDefault();
  grid.focus({ preventScroll: true });
  applyHit(h, e.shiftKey);
  drag = h.kind === 'all' ? null : { kind: h.kind };
});
canvas.addEventListener('mousemove', (e) => {
  if (!drag || !(e.buttons & 1)) { drag = null; return; }
  const h = hit(e);
  if (!h) return;
  const sh = cur();
  if (drag.kind === 'cell' && h.kind === 'cell' && (h.r !== sh.sel.r2 || h.c !== sh.sel.c2)) select(h.r, h.c, true);
  else if (drag.kind === 'row' && h.r != null && h.r !== sh.sel.r2) applyHit({ kind: 'row', r: h.r }, true);
  else if (drag.kind === 'col' && h.c != null && h.c !== sh.sel.c2) applyHit({ kind: 'col', c: h.c }, true);
});
window.addEventListener('mouseup', () => { drag = null; });
canvas.addEventListener('dblclick', (e) => {
  const h = hit(e);
  if (h && h.kind === 'cell') beginEdit('edit');
});
canvas.addEventListener('contextmenu', (e) => {
  const h = hit(e);
  if (!h) return;
  e.preventDefault();
  openMenu(e.clientX, e.clientY);
});
function startResize(e) {
  e.preventDefault();
  e.stopPropagation();
  const sh = cur();
  const c = +e.target.parentNode.dataset.c;
  const x0 = e.clientX, w0 = sh.widths[c];
  const moveFn = (ev) => { sh.widths[c] = Math.max(36, Math.min(900, w0 + ev.clientX - x0)); schedule(); };
  const up = () => { window.removeEventListener('mousemove', moveFn); window.removeEventListener('mouseup', up); };
  window.addEventListener('mousemove', moveFn);
  window.addEventListener('mouseup', up);
}

