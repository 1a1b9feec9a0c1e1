// ===================================================================
// State
// ===================================================================
const KIND_LABEL = { table: 'Tablo', text: 'Metin', ocr: 'OCR', profil: 'Profil' };
const BAD_NAME = /[\\*?:/[\]]/g;
const MAX_NAME = 31;  // characters of a sheet's title: Excel's limit, as the service keeps it
const RN_W = 56;

const S = {
  file: null,          // the PDF in use (for the image route)
  meta: null,          // {filename, scanned, ocr_used, ocr_available, profile, ocrFailed}
  sheets: [],
  active: 0,
  extracting: false,
  imaging: false,
  saving: false,
  quitting: false,
};
const H = { undo: [], redo: [], seq: 0, savedId: 0 };

function rowH() { return parseFloat(getComputedStyle(document.documentElement).getPropertyValue('--rh')) || 28; }
let RH = 0; // read from the style sheet at the first rendering and on resizing

function makeSheet(src, i) {
  const rows = [];
  let ncols = 0;
  const srcRows = Array.isArray(src && src.rows) ? src.rows : [];
  for (const r of srcRows) {
    const row = Array.isArray(r) ? r.map((v) => (v == null ? '' : typeof v === 'string' ? v : String(v))) : [];
    if (row.length > ncols) ncols = row.length;
    rows.push(row);
  }
  for (const row of rows) while (row.length < ncols) row.push('');
  let name = src && typeof src.name === 'string' && src.name ? src.name : 'Sayfa ' + (i + 1);
  const page = src && Number.isInteger(src.page) && src.page > 0 ? src.page : 0;
  const box = src && Array.isArray(src.box) && src.box.length === 4 && src.box.every(Number.isFinite) ? src.box.slice() : null;
  const sh = { name, kind: (src && src.kind) || '', page, box, cellBoxes: cellBoxesOf(src, rows), reshaped: 0, rows, ncols, widths: [], sel: { r: 0, c: 0, r2: 0, c2: 0 }, top: 0, left: 0 };
  measureAll(sh);
  return sh;
}
// Where each cell stands on the page, row for row with the sheet; null when the answer has none.
function cellBoxesOf(src, rows) {
  const all = src && src.cell_boxes;
  if (!Array.isArray(all) || all.length !== rows.length) return null;
  const ok = (b) => b === null || (Array.isArray(b) && b.length === 4 && b.every(Number.isFinite));
  for (const r of all) if (!Array.isArray(r) || !r.every(ok)) return null;
  return all;
}
// Column widths follow the workbook's rule (10 to 60 characters, longest value plus 2),
// measured in the grid's own font so that headers and numbers fit as Excel will show them.
let measureCtx = null, gridFont = '', charPx = 7.5;
function textPx(t, bold) {
  if (!measureCtx) {
    measureCtx = document.createElement('canvas').getContext('2d');
    const cs = getComputedStyle(grid);
    gridFont = cs.fontSize + ' ' + cs.fontFamily;
    measureCtx.font = gridFont;
    charPx = measureCtx.measureText('0000000000').width / 10;
  }
  measureCtx.font = (bold ? '700 ' : '') + gridFont;
  return measureCtx.measureText(t).width;
}
function widthFor(t, bold) {
  const chars = Math.min(60, Math.max(10, [...t].length + 2));
  const px = t ? textPx(t, bold) + 18 : 0;
  return Math.round(Math.min(Math.max(px, chars * charPx + 8), 60 * charPx + 8));
}
const DEFAULT_W = () => widthFor('');
function measureAll(sh) {
  const best = new Array(sh.ncols).fill('');
  const lens = new Array(sh.ncols).fill(0);
  sh.rows.forEach((row, r) => {
    for (let c = 0; c < row.length; c++) {
      const v = row[c];
      if (v === '' || (r > 0 && v.length + 2 <= lens[c])) continue;
      const t = markedView(sh, c, v, false).t;
      if (r === 0) continue;
      if (t.length > lens[c]) { lens[c] = t.length; best[c] = t; }
    }
  });
  const head = sh.rows[0] || [];
  sh.widths = best.map((t, c) => Math.max(widthFor(t, false), widthFor(view(head[c]).t, true)));
}
// Widens columns to fit changed cells, measuring only the longest new text of each column:
// a paste or a replace over a whole sheet then measures ten texts, not every cell. A cell is
// shown at most SHOWN_GROWTH characters longer than typed ("1.2.24" as "01.02.2024"), so
// texts shorter than that below the longest typed one are not read at all.
const SHOWN_GROWTH = 4;
function widenFor(sh, cells) {
  const longest = new Map();
  for (const [, c, , b] of cells) if (b && b.length > (longest.get(c) || 0)) longest.set(c, b.length);
  const best = new Map();
  for (const [, c, , b] of cells) {
    if (b === '' || b == null || b.length + SHOWN_GROWTH < longest.get(c)) continue;
    const t = markedView(sh, c, b, false).t;
    const was = best.get(c);
    if (!was || t.length > was.length) best.set(c, t);
  }
  for (const [c, t] of best) {
    const w = widthFor(t, true);
    if (w > sh.widths[c]) sh.widths[c] = w;
  }
}
const cur = () => S.sheets[S.active];
function hasBand(sh) {
  const r0 = sh.rows[0];
  if (!r0 || !r0.length) return false;
  for (const v of r0) if (v !== '' && view(v).k === 1) return true;
  return false;
}
function dirty() { return curId() !== H.savedId; }
function curId() { return H.undo.length ? H.undo[H.undo.length - 1].id : 0; }

