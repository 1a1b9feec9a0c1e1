// ===================================================================
// Clearing, clipboard, rows and columns
// ===================================================================
function clearSelection() {
  const sh = cur();
  if (!sh || !sh.rows.length || !sh.ncols) return;
  const r = selRect(sh), ch = [];
  for (let i = r.r0; i <= r.r1; i++) for (let j = r.c0; j <= r.c1; j++) if (sh.rows[i][j] !== '') ch.push([i, j, null, '']);
  if (setCells(sh, ch, 'temizleme')) refresh();
}
function tsvField(v) {
  return /[\t\n\r"]/.test(v) ? '"' + v.replace(/"/g, '""') + '"' : v;
}
function selectionTSV(sh) {
  const r = selRect(sh), lines = [];
  for (let i = r.r0; i <= r.r1; i++) lines.push(sh.rows[i].slice(r.c0, r.c1 + 1).map(tsvField).join('\t'));
  return lines.join('\r\n') + '\r\n';
}
// Excel's text clipboard: tabs between cells, line breaks between rows, quotes around cells holding either.
function parseTSV(text) {
  const rows = [];
  let row = [], f = '', i = 0, q = false;
  const n = text.length;
  let fieldStart = true;
  while (i < n) {
    const ch = text[i];
    if (q) {
      if (ch === '"') {
        if (text[i + 1] === '"') { f += '"'; i += 2; continue; }
        q = false; i++; continue;
      }
      // A line break inside a cell is a line feed, whatever the clipboard's line ends.
      if (ch === '\r' && text[i + 1] === '\n') { f += '\n'; i += 2; continue; }
      f += ch; i++; continue;
    }
    if (ch === '"' && fieldStart) { q = true; fieldStart = false; i++; continue; }
    if (ch === '\t') { row.push(f); f = ''; fieldStart = true; i++; continue; }
    if (ch === '\r' || ch === '\n') {
      row.push(f); rows.push(row); row = []; f = ''; fieldStart = true;
      i += ch === '\r' && text[i + 1] === '\n' ? 2 : 1;
      continue;
    }
    f += ch; fieldStart = false; i++;
  }
  if (f !== '' || row.length) { row.push(f); rows.push(row); }
  return rows;
}
let pendingCut = null;
let copyText = '';
// The copy itself runs in the copy event, which hands the clipboard `copyText`; the hidden
// field only gives the browser a selection to copy from. It holds one character: a whole
// sheet in a text field slows every later layout of the page for as long as it stays there.
function copySelection(cut, fromMenu) {
  const sh = cur();
  if (!sh || !sh.rows.length) return;
  const sink = $('sink');
  copyText = selectionTSV(sh);
  sink.value = ' ';
  sink.focus({ preventScroll: true });
  sink.select();
  pendingCut = cut ? { sheet: sh, rect: selRect(sh) } : null;
  sink.dataset.mode = 'copy';
  if (fromMenu) { try { document.execCommand('copy'); } catch (_) { /* the keys still work */ } }
  setTimeout(() => {
    copyText = '';
    sink.value = '';
    sink.dataset.mode = '';
    if (document.activeElement === sink) grid.focus({ preventScroll: true });
    if (pendingCut) {
      const { sheet, rect } = pendingCut;
      pendingCut = null;
      const ch = [];
      for (let i = rect.r0; i <= rect.r1; i++) for (let j = rect.c0; j <= rect.c1; j++) if (sheet.rows[i] && sheet.rows[i][j]) ch.push([i, j, null, '']);
      setCells(sheet, ch, 'kesme');
      refresh();
    }
    const rect = selRect(sh);
    announce(fmtInt((rect.r1 - rect.r0 + 1) * (rect.c1 - rect.c0 + 1)) + ' hücre ' + (cut ? 'kesildi' : 'kopyalandı'));
  }, 0);
}
function armPaste() {
  const sink = $('sink');
  sink.value = '';
  sink.dataset.mode = 'paste';
  sink.focus({ preventScroll: true });
  setTimeout(() => { if (document.activeElement === sink) { sink.dataset.mode = ''; grid.focus({ preventScroll: true }); } }, 400);
}
document.addEventListener('copy', (e) => {
  if (e.target === grid && cur()) {
    e.preventDefault();
    e.clipboardData.setData('text/plain', selectionTSV(cur()));
  } else if (e.target === $('sink') && $('sink').dataset.mode === 'copy') {
    e.preventDefault();
    e.clipboardData.setData('text/plain', copyText);
  }
});
document.addEventListener('paste', (e) => {
  const t = e.target;
  if ((t === grid || (t === $('sink') && $('sink').dataset.mode === 'paste')) && cur()) {
    e.preventDefault();
    $('sink').dataset.mode = '';
    grid.focus({ preventScroll: true });
    pasteText(e.clipboardData.getData('text/plain'));
  }
});
function pasteText(text) {
  const sh = cur();
  if (!sh || text == null || text === '') return;
  let block = parseTSV(text);
  if (!block.length) return;
  const w = Math.max(...block.map((r) => r.length));
  block = block.map((r) => { const x = r.slice(); while (x.length < w) x.push(''); return x; });
  const rect = selRect(sh);
  const ops = [];
  const before = { ...sh.sel };
  let r0 = rect.r0, c0 = rect.c0, h = block.length, ww = w;
  const fill = h === 1 && ww === 1 && (rect.r1 > rect.r0 || rect.c1 > rect.c0);
  if (fill) { h = rect.r1 - rect.r0 + 1; ww = rect.c1 - rect.c0 + 1; }
  if (!sh.rows.length && !sh.ncols) { r0 = 0; c0 = 0; }
  const needR = r0 + h - sh.rows.length;
  const needC = c0 + ww - sh.ncols;
  if (needR > 0) ops.push({ t: 'insR', sheet: sh, at: sh.rows.length, rows: Array.from({ length: needR }, () => new Array(sh.ncols).fill('')) });
  if (needC > 0) ops.push({ t: 'insC', sheet: sh, at: sh.ncols, cols: Array.from({ length: needC }, () => new Array(sh.rows.length + Math.max(0, needR)).fill('')), widths: new Array(needC).fill(DEFAULT_W()) });
  const cells = [];
  for (let i = 0; i < h; i++) for (let j = 0; j < ww; j++) {
    const v = fill ? block[0][0] : block[i][j];
    const r = r0 + i, c = c0 + j;
    const old = r < sh.rows.length && c < sh.ncols ? sh.rows[r][c] : '';
    if (old !== v) cells.push([r, c, old, v]);
  }
  if (cells.length) ops.push({ t: 'set', sheet: sh, cells });
  if (!ops.length) return;
  commit({ sheet: sh, label: 'yapıştırma', ops, before, after: { r: r0, c: c0, r2: r0 + h - 1, c2: c0 + ww - 1 } });
  announce(fmtInt(h * ww) + ' hücre yapıştırıldı');
}
function fullCols(sh) {
  const r = selRect(sh);
  return sh.rows.length > 1 && r.r0 === 0 && r.r1 === sh.rows.length - 1 && !(r.c0 === 0 && r.c1 === sh.ncols - 1);
}
function insertSmart() { const sh = cur(); if (sh) (fullCols(sh) ? insertCols(false) : insertRows(false)); }
function deleteSmart() { const sh = cur(); if (sh) (fullCols(sh) ? deleteCols() : deleteRows()); }
function insertRows(below) {
  const sh = cur();
  if (!sh) return;
  if (!sh.ncols) { insertFirst(); return; }
  const r = selRect(sh), n = sh.rows.length ? r.r1 - r.r0 + 1 : 1;
  const at = sh.rows.length ? (below ? r.r1 + 1 : r.r0) : 0;
  const rows = Array.from({ length: n }, () => new Array(sh.ncols).fill(''));
  commit({ sheet: sh, label: 'satır ekleme', ops: [{ t: 'insR', sheet: sh, at, rows }], before: { ...sh.sel }, after: { r: at, c: r.c0, r2: at + n - 1, c2: r.c1 } });
  announce(n + ' satır eklendi');
}
function deleteRows() {
  const sh = cur();
  if (!sh || !sh.rows.length) return;
  const r = selRect(sh);
  const rows = sh.rows.slice(r.r0, r.r1 + 1);
  const after = { r: r.r0, c: sh.sel.c, r2: r.r0, c2: sh.sel.c };
  commit({ sheet: sh, label: 'satır silme', ops: [{ t: 'delR', sheet: sh, at: r.r0, rows }], before: { ...sh.sel }, after });
  announce(fmtInt(rows.length) + ' satır silindi');
}
function insertCols(right) {
  const sh = cur();
  if (!sh) return;
  if (!sh.ncols) { insertFirst(); return; }
  const r = selRect(sh), n = r.c1 - r.c0 + 1, at = right ? r.c1 + 1 : r.c0;
  const cols = Array.from({ length: n }, () => new Array(sh.rows.length).fill(''));
  commit({ sheet: sh, label: 'sütun ekleme', ops: [{ t: 'insC', sheet: sh, at, cols, widths: new Array(n).fill(DEFAULT_W()) }], before: { ...sh.sel }, after: { r: r.r0, c: at, r2: r.r1, c2: at + n - 1 } });
  announce(n + ' sütun eklendi');
}
function deleteCols() {
  const sh = cur();
  if (!sh || !sh.ncols) return;
  const r = selRect(sh), n = r.c1 - r.c0 + 1;
  const cols = [];
  for (let j = r.c0; j <= r.c1; j++) cols.push(sh.rows.map((row) => row[j]));
  commit({ sheet: sh, label: 'sütun silme', ops: [{ t: 'delC', sheet: sh, at: r.c0, cols, widths: sh.widths.slice(r.c0, r.c1 + 1) }], before: { ...sh.sel }, after: { r: sh.sel.r, c: r.c0, r2: sh.sel.r, c2: r.c0 } });
  announce(n + ' sütun silindi');
}
function insertFirst() {
  const sh = cur();
  if (!sh) return;
  const ops = [];
  if (!sh.ncols) ops.push({ t: 'insC', sheet: sh, at: 0, cols: [new Array(sh.rows.length).fill('')], widths: [DEFAULT_W()] });
  if (!sh.rows.length) ops.push({ t: 'insR', sheet: sh, at: 0, rows: [new Array(Math.max(1, sh.ncols)).fill('')] });
  commit({ sheet: sh, label: 'satır ekleme', ops, before: { ...sh.sel }, after: { r: 0, c: 0, r2: 0, c2: 0 } });
  grid.focus();
}

