// ===================================================================
// Toolbar, formula bar, global keys
// ===================================================================
$('btnUndo').addEventListener('click', undo);
$('btnRedo').addEventListener('click', redo);
$('btnInsRow').addEventListener('click', () => insertRows(false));
$('btnDelRow').addEventListener('click', deleteRows);
$('btnInsCol').addEventListener('click', () => insertCols(false));
$('btnDelCol').addEventListener('click', deleteCols);
$('btnAddFirst').addEventListener('click', insertFirst);
$('btnRename').addEventListener('click', () => startRename(S.active));
$('btnDelSheet').addEventListener('click', () => deleteSheet(S.active));
const fx = $('fx');
fx.addEventListener('keydown', (e) => {
  const sh = cur();
  if (!sh) return;
  if (e.key === 'Enter' || e.key === 'Tab') {
    e.preventDefault();
    const { r, c } = sh.sel;
    setCells(sh, [[r, c, null, fx.value]], 'hücre ' + colName(c) + (r + 1));
    grid.focus({ preventScroll: true });
    if (e.key === 'Enter') move(e.shiftKey ? -1 : 1, 0, false); else move(0, e.shiftKey ? -1 : 1, false);
    refresh();
  } else if (e.key === 'Escape') {
    e.preventDefault();
    fx.value = sh.rows[sh.sel.r][sh.sel.c];
    grid.focus({ preventScroll: true });
  }
});
fx.addEventListener('change', () => {
  const sh = cur();
  if (!sh || !sh.rows.length) return;
  const { r, c } = sh.sel;
  if (setCells(sh, [[r, c, null, fx.value]], 'hücre ' + colName(c) + (r + 1))) refresh();
});

const REGIONS = () => [tabsEl.querySelector('[aria-selected=true]'), grid, $('saveName'), $('btnOpen')].filter((x) => x && x.offsetParent !== null);
document.addEventListener('keydown', (e) => {
  const mod = modKey(e);
  const inDialog = document.querySelector('dialog[open]');
  if (inDialog) return;
  if (mod && !e.altKey && e.key.toLowerCase() === 's') { e.preventDefault(); save(); return; }
  if (mod && !e.altKey && e.key.toLowerCase() === 'o') { e.preventDefault(); pickFile(); return; }
  if (e.key === 'F6') {
    e.preventDefault();
    const regs = REGIONS();
    if (!regs.length) return;
    const i = regs.findIndex((r) => r === document.activeElement || r.contains(document.activeElement));
    regs[(i + (e.shiftKey ? -1 : 1) + regs.length) % regs.length].focus();
    return;
  }
  // Undo and redo work from anywhere but text fields, which keep their own.
  const t = e.target;
  const typing = t.tagName === 'INPUT' || t.tagName === 'TEXTAREA';
  if (!typing && t !== grid && mod && !e.altKey && (H.undo.length || H.redo.length)) {
    const k = e.key.toLowerCase();
    if (k === 'z' && !e.shiftKey) { e.preventDefault(); undo(); }
    else if (k === 'y' || (k === 'z' && e.shiftKey)) { e.preventDefault(); redo(); }
  }
  if (e.key === 'Escape') { hideBubble(); $('toast').hidden = true; }
});

