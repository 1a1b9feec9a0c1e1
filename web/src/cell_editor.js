// ===================================================================
// Cell editor
// ===================================================================
let ed = null; // {r, c, mode: 'enter' | 'edit', box}
function placeEditor() {
  if (!ed) return;
  const sh = cur();
  if (!sh || ed.sheet !== sh) { cancelEdit(); return; }
  const band = hasBand(sh);
  const inHead = band && ed.r === 0;
  const parent = inHead ? ghead : gbody;
  if (ed.box.parentNode !== parent) parent.appendChild(ed.box);
  const top = inHead ? RH : (ed.r - (band ? 1 : 0)) * RH;
  const w = sh.widths[ed.c];
  ed.box.style.left = colLeft[ed.c] + 'px';
  ed.box.style.top = top + 'px';
  ed.box.style.height = RH + 'px';
  ed.box.style.minWidth = w + 'px';
  ed.box.style.width = Math.min(Math.max(w, editorTextWidth(ed.box.value) + 4), Math.max(w, 520)) + 'px';
}
// The editor's text measured in the grid's font (which it inherits), so that growing the box
// does not make the browser lay the page out in the middle of a key press to read its width.
const EDITOR_SIDES = 2 * 6 + 1; // padding either side, and the caret
function editorTextWidth(text) {
  let widest = 0;
  for (const line of text.split('\n')) widest = Math.max(widest, textPx(line, false));
  return Math.ceil(widest) + EDITOR_SIDES;
}
function beginEdit(mode, text) {
  const sh = cur();
  if (!sh || !sh.rows.length || !sh.ncols) return;
  if (ed) commitEdit();
  const { r, c } = sh.sel;
  sh.sel = { r, c, r2: r, c2: c };
  ensureVisible(r, c);
  const box = document.createElement('textarea');
  box.className = 'editor';
  box.rows = 1;
  box.spellcheck = false;
  box.setAttribute('aria-label', 'Hücre ' + colName(c) + (r + 1) + ' düzenleniyor');
  const raw = sh.rows[r][c];
  box.value = text != null ? text : raw;
  ed = { sheet: sh, r, c, mode, box };
  box.addEventListener('keydown', editorKey);
  box.addEventListener('input', () => { placeEditor(); $('fx').value = box.value; });
  box.addEventListener('blur', () => { if (ed && ed.box === box && !ed.closing) commitEdit(true); });
  placeEditor();
  box.focus();
  const end = box.value.length;
  box.setSelectionRange(end, end);
  $('fx').value = box.value;
}
function commitEdit(fromBlur) {
  if (!ed) return;
  const { sheet, r, c, box } = ed;
  ed.closing = true;
  const value = box.value;
  ed = null;
  // Focus first, while the layout is still clean; the box then goes.
  if (!fromBlur) grid.focus({ preventScroll: true });
  box.remove();
  // A committed change refreshes the page itself; otherwise only the formula bar is stale.
  const changed = !!sheet.rows[r] && c < sheet.ncols && sheet.rows[r][c] !== value &&
    setCells(sheet, [[r, c, null, value]], 'hücre ' + colName(c) + (r + 1));
  if (!changed) refresh();
}
function cancelEdit() {
  if (!ed) return;
  const box = ed.box;
  ed.closing = true;
  ed = null;
  grid.focus({ preventScroll: true });
  box.remove();
  updateFx();
}
function editorKey(e) {
  if (!ed) return;
  const k = e.key;
  if (k === 'Enter' && e.altKey) {
    e.preventDefault();
    const b = ed.box, s = b.selectionStart;
    b.setRangeText('\n', s, b.selectionEnd, 'end');
    placeEditor();
    return;
  }
  if (k === 'Escape') { e.preventDefault(); cancelEdit(); return; }
  if (k === 'Enter' || k === 'Tab') {
    e.preventDefault();
    commitEdit();
    if (k === 'Enter') move(e.shiftKey ? -1 : 1, 0, false);
    else move(0, e.shiftKey ? -1 : 1, false);
    return;
  }
  if (ed.mode === 'enter' && (k === 'ArrowUp' || k === 'ArrowDown' || k === 'ArrowLeft' || k === 'ArrowRight')) {
    e.preventDefault();
    commitEdit();
    gridKey(e);
  }
}

