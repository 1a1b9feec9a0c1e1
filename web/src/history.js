// ===================================================================
// Edits: every change is an entry of operations that can run both ways
// ===================================================================
// Operations that move cells about; once one stands, a cell no longer matches its box on the page.
const RESHAPING = new Set(['insR', 'delR', 'insC', 'delC', 'grid']);
function runOp(op, fwd) {
  const sh = op.sheet;
  // History runs strictly back and forth, so the count is back to 0 exactly when every
  // such operation is undone and the cells stand where the reader found them.
  if (RESHAPING.has(op.t)) sh.reshaped = (sh.reshaped || 0) + (fwd ? 1 : -1);
  switch (op.t) {
    case 'set':
      for (const [r, c, a, b] of op.cells) { sh.rows[r][c] = fwd ? b : a; rowEdited(sh.rows[r]); }
      if (fwd) widenFor(sh, op.cells);
      break;
    case 'insR': case 'delR': {
      const ins = (op.t === 'insR') === fwd;
      if (ins) sh.rows.splice(op.at, 0, ...op.rows);
      else sh.rows.splice(op.at, op.rows.length);
      break;
    }
    case 'insC': case 'delC': {
      const ins = (op.t === 'insC') === fwd;
      const n = op.cols.length;
      if (ins) {
        sh.rows.forEach((row, r) => { row.splice(op.at, 0, ...op.cols.map((col) => col[r] ?? '')); rowEdited(row); });
        sh.widths.splice(op.at, 0, ...op.widths);
        // The marks of deleted columns come back with them.
        for (const k of MARKS) if (sh[k]) sh[k] = spliceCols(sh[k], op.at, 0, (op.marks && op.marks[k]) || n);
        sh.ncols += n;
      } else {
        for (const row of sh.rows) { row.splice(op.at, n); rowEdited(row); }
        sh.widths.splice(op.at, n);
        op.marks = {};
        for (const k of MARKS) {
          if (!sh[k]) continue;
          op.marks[k] = spliceCols(sh[k], op.at + n, 0, 0).slice(op.at, op.at + n).map(Boolean);
          sh[k] = spliceCols(sh[k], op.at, n, 0);
        }
        sh.ncols -= n;
      }
      break;
    }
    case 'name':
      sh.name = fwd ? op.to : op.from;
      break;
    case 'grid': {
      // Tools that rework a whole sheet (join, sort, column tools) swap its grid as one step.
      const g = fwd ? op.to : op.from;
      sh.rows = g.rows; sh.ncols = g.ncols; sh.widths = g.widths;
      for (const k of MARKS) sh[k] = g[k] || [];
      break;
    }
    case 'sheets':
      S.sheets = (fwd ? op.to : op.from).slice();
      break;
    case 'delS':
      if (fwd) S.sheets.splice(op.at, 1);
      else S.sheets.splice(op.at, 0, sh);
      break;
  }
}
// The column marks with `del` columns at `at` taken out and `put` put in: a count of plain
// columns, or the marks of the columns put back.
function spliceCols(flags, at, del, put) {
  const out = (flags || []).slice();
  while (out.length < at + del) out.push(false);
  out.splice(at, del, ...(Array.isArray(put) ? put : new Array(put).fill(false)));
  return out;
}
// Every mark of the sheet's columns, copied.
function marksOf(sh) {
  const m = {};
  for (const k of MARKS) m[k] = (sh[k] || []).slice();
  return m;
}
function commit(entry) {
  entry.id = ++H.seq;
  for (const op of entry.ops) runOp(op, true);
  H.undo.push(entry);
  if (H.undo.length > 400) H.undo.shift();
  H.redo.length = 0;
  afterEdit(entry, true);
}
function undo() {
  const e = H.undo.pop();
  if (!e) return;
  for (let i = e.ops.length - 1; i >= 0; i--) runOp(e.ops[i], false);
  H.redo.push(e);
  afterEdit(e, false);
  announce('Geri alındı: ' + e.label);
}
function redo() {
  const e = H.redo.pop();
  if (!e) return;
  for (const op of e.ops) runOp(op, true);
  H.undo.push(e);
  afterEdit(e, true);
  announce('Yinelendi: ' + e.label);
}
function afterEdit(e, fwd) {
  const sheetOp = e.ops.find((o) => o.t === 'delS');
  const listOp = e.ops.find((o) => o.t === 'sheets');
  if (listOp) {
    S.active = Math.max(0, Math.min(fwd ? listOp.activeTo : listOp.activeFrom, S.sheets.length - 1));
    restoreView();
    // Sheets that came back from a join are offered for joining again.
    if (!fwd) offerJoins(); else if (!joinRuns().length) clearNotices('join');
  } else if (sheetOp) {
    if (fwd) S.active = Math.min(sheetOp.at, S.sheets.length - 1);
    else S.active = sheetOp.at;
    S.active = Math.max(0, S.active);
    restoreView();
  } else {
    const idx = S.sheets.indexOf(e.sheet);
    if (idx >= 0 && idx !== S.active) { saveView(); S.active = idx; restoreView(); }
    const sh = cur();
    if (sh) { sh.sel = { ...(fwd ? e.after : e.before) }; clampSel(sh); }
  }
  refresh();
  if (cur()) ensureVisible();
}

function setCells(sh, changes, label, after) {
  const cells = changes.filter(([r, c, , b]) => sh.rows[r][c] !== b).map(([r, c, , b]) => [r, c, sh.rows[r][c], b]);
  if (!cells.length) return false;
  commit({ sheet: sh, label, ops: [{ t: 'set', sheet: sh, cells }], before: { ...sh.sel }, after: after || { ...sh.sel } });
  return true;
}

