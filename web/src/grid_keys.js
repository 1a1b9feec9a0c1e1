// ===================================================================
// Keyboard on the grid
// ===================================================================
function move(dr, dc, extend) {
  const sh = cur();
  if (!sh) return;
  const s = sh.sel;
  const r = (extend ? s.r2 : s.r) + dr, c = (extend ? s.c2 : s.c) + dc;
  select(Math.max(0, Math.min(r, sh.rows.length - 1)), Math.max(0, Math.min(c, sh.ncols - 1)), extend);
}
function pageRows() {
  const sh = cur();
  if (!RH) RH = rowH();
  return Math.max(1, Math.floor((viewSize().h - headHeight(!!sh && hasBand(sh))) / RH) - 1);
}
function gridKey(e) {
  const sh = cur();
  if (!sh) return;
  const k = e.key, mod = modKey(e), s = sh.sel;
  const lastR = sh.rows.length - 1, lastC = sh.ncols - 1;
  if (mod && !e.altKey) {
    const lk = k.toLowerCase();
    if (lk === 'z' && !e.shiftKey) { e.preventDefault(); undo(); return; }
    if (lk === 'y' || (lk === 'z' && e.shiftKey)) { e.preventDefault(); redo(); return; }
    if (lk === 'a') { e.preventDefault(); sh.sel = { r: s.r, c: s.c, r2: lastR, c2: lastC }; sh.sel.r = 0; sh.sel.c = 0; clampSel(sh); render(); updateFx(); return; }
    if (lk === 'c' || lk === 'x') { copySelection(lk === 'x'); return; }
    if (lk === 'v') { armPaste(); return; }
    if (k === '+' || k === '=' || (e.shiftKey && (e.code === 'Equal' || e.code === 'NumpadAdd'))) { e.preventDefault(); insertSmart(); return; }
    if (k === '-' || e.code === 'Minus' || e.code === 'NumpadSubtract' || e.code === 'Slash') { e.preventDefault(); deleteSmart(); return; }
    if (k === ' ') { e.preventDefault(); sh.sel = { r: 0, c: s.c, r2: lastR, c2: s.c2 }; render(); updateFx(); return; }
    if (k === 'ArrowUp') { e.preventDefault(); select(0, e.shiftKey ? s.c2 : s.c, e.shiftKey); return; }
    if (k === 'ArrowDown') { e.preventDefault(); select(lastR, e.shiftKey ? s.c2 : s.c, e.shiftKey); return; }
    if (k === 'ArrowLeft') { e.preventDefault(); select(e.shiftKey ? s.r2 : s.r, 0, e.shiftKey); return; }
    if (k === 'ArrowRight') { e.preventDefault(); select(e.shiftKey ? s.r2 : s.r, lastC, e.shiftKey); return; }
    if (k === 'Home') { e.preventDefault(); select(0, 0, e.shiftKey); return; }
    if (k === 'End') { e.preventDefault(); select(lastR, lastC, e.shiftKey); return; }
    return;
  }
  switch (k) {
    case 'ArrowUp': e.preventDefault(); move(-1, 0, e.shiftKey); return;
    case 'ArrowDown': e.preventDefault(); move(1, 0, e.shiftKey); return;
    case 'ArrowLeft': e.preventDefault(); move(0, -1, e.shiftKey); return;
    case 'ArrowRight': e.preventDefault(); move(0, 1, e.shiftKey); return;
    case 'PageDown': e.preventDefault(); move(pageRows(), 0, e.shiftKey); return;
    case 'PageUp': e.preventDefault(); move(-pageRows(), 0, e.shiftKey); return;
    case 'Home': e.preventDefault(); select(e.shiftKey ? s.r2 : s.r, 0, e.shiftKey); return;
    case 'End': e.preventDefault(); select(e.shiftKey ? s.r2 : s.r, lastC, e.shiftKey); return;
    case 'Enter': e.preventDefault(); move(e.shiftKey ? -1 : 1, 0, false); return;
    case 'Tab':
      // Tab walks the row; at the row's end it leaves the table so the keyboard is never trapped.
      if ((!e.shiftKey && s.c >= lastC) || (e.shiftKey && s.c <= 0)) return;
      e.preventDefault(); move(0, e.shiftKey ? -1 : 1, false); return;
    case 'F2': e.preventDefault(); beginEdit('edit'); return;
    case 'Delete': e.preventDefault(); clearSelection(); return;
    case 'Backspace': e.preventDefault(); beginEdit('enter', ''); return;
    case 'Escape': if (s.r !== s.r2 || s.c !== s.c2) { sh.sel = { r: s.r, c: s.c, r2: s.r, c2: s.c }; render(); updateFx(); } return;
    case 'ContextMenu': e.preventDefault(); openMenuAtCell(); return;
    case 'F10': if (e.shiftKey) { e.preventDefault(); openMenuAtCell(); } return;
    case ' ':
      if (e.shiftKey) { e.preventDefault(); sh.sel = { r: s.r, c: 0, r2: s.r2, c2: lastC }; render(); updateFx(); return; }
      break;
  }
  if (k === 'Dead' || k === 'Process' || k === 'Unidentified') { beginEdit('enter', ''); return; }
  if (k.length === 1 || [...k].length === 1) {
    if (e.altKey && !e.ctrlKey) return;
    e.preventDefault();
    beginEdit('enter', k);
  }
}
grid.addEventListener('keydown', (e) => {
  if (e.target !== grid) return;
  if (!cur()) return;
  gridKey(e);
});

