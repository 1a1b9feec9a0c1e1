// ===================================================================
// Toolbar, formula bar, global keys
// ===================================================================
// A toolbar action hands the keyboard back to the grid: typing goes into the cells, and
// Enter moves down instead of pressing the button once more.
const tool = (id, action) => $(id).addEventListener('click', () => {
  action();
  if (cur() && !$('work').hidden) grid.focus({ preventScroll: true });
});
tool('btnUndo', undo);
tool('btnRedo', redo);
tool('btnInsRow', () => insertRows(false));
tool('btnDelRow', deleteRows);
tool('btnInsCol', () => insertCols(false));
tool('btnDelCol', deleteCols);
$('btnAddFirst').addEventListener('click', insertFirst);
$('btnRename').addEventListener('click', () => startRename(S.active));
$('btnDelSheet').addEventListener('click', () => deleteSheet(S.active));
const fx = $('fx');
fx.addEventListener('keydown', (e) => {
  const sh = cur();
  if (!sh) return;
  // Tab and Shift+Tab leave the field as they leave any other (its change commits the cell),
  // so the keyboard walks on to the grid or back to the toolbar.
  if (e.key === 'Enter') {
    e.preventDefault();
    const { r, c } = sh.sel;
    setCells(sh, [[r, c, null, fx.value]], 'hücre ' + colName(c) + (r + 1));
    grid.focus({ preventScroll: true });
    move(e.shiftKey ? -1 : 1, 0, false);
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

