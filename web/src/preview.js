// ===================================================================
// The PDF page beside the sheet, with the table's area outlined when the reader knows it
// ===================================================================
// The service renders pages at 1.5 × 72 dpi, a very large page smaller, and says which zoom
// it used; a table's box comes in PDF points.
const PREVIEW_ZOOM = 1.5;
const PV = { token: '', shownKey: '', url: '', want: true, seq: 0, zoom: PREVIEW_ZOOM, request: null };
function placeBox(mark, box) {
  const img = $('pvImg');
  if (!box || img.hidden || !img.naturalWidth) { mark.hidden = true; return false; }
  const k = img.clientWidth / img.naturalWidth * PV.zoom;
  mark.style.left = img.offsetLeft + box[0] * k + 'px';
  mark.style.top = img.offsetTop + box[1] * k + 'px';
  mark.style.width = (box[2] - box[0]) * k + 'px';
  mark.style.height = (box[3] - box[1]) * k + 'px';
  mark.hidden = false;
  return true;
}
// The active cell's place, while the sheet's cells stand where the reader found them.
function activeCellBox(sh) {
  if (!sh || !sh.cellBoxes || sh.reshaped) return null;
  const row = sh.cellBoxes[sh.sel.r];
  return (row && row[sh.sel.c]) || null;
}
function placeMark() {
  const sh = cur();
  placeBox($('pvMark'), sh && sh.box);
  const cell = $('pvCell');
  const was = cell.hidden ? '' : cell.style.cssText;
  if (!placeBox(cell, activeCellBox(sh)) || cell.style.cssText === was) return;
  // Bring the cell into the preview's view when the page is taller than the pane.
  const pane = $('pvBox'), top = cell.offsetTop, bottom = top + cell.offsetHeight;
  if (top < pane.scrollTop) pane.scrollTop = top - 24;
  else if (bottom > pane.scrollTop + pane.clientHeight) pane.scrollTop = bottom - pane.clientHeight + 24;
}
async function updatePreview() {
  const aside = $('preview');
  const sh = cur();
  const can = !!(PV.token && sh && sh.page && !$('work').hidden);
  const on = can && PV.want;
  if (aside.hidden === on) aside.hidden = !on;
  $('btnPreview').disabled = !can;
  $('btnPreview').setAttribute('aria-pressed', on ? 'true' : 'false');
  if (!on) {
    if (PV.request) { PV.request.abort(); PV.request = null; PV.shownKey = ''; ++PV.seq; }
    return;
  }
  const key = PV.token + ':' + sh.page;
  if (PV.shownKey === key) { placeMark(); return; }
  PV.shownKey = key;
  $('pvTitle').textContent = 'PDF sayfası ' + sh.page;
  $('pvMsg').textContent = 'Sayfa yükleniyor…';
  $('pvMark').hidden = true;
  $('pvCell').hidden = true;
  const seq = ++PV.seq;
  // A page asked for before this one is no longer wanted: the service need not render it.
  if (PV.request) PV.request.abort();
  const request = PV.request = new AbortController();
  let blob = null, err = '', zoom = PREVIEW_ZOOM;
  try {
    const res = await fetch('/api/page?token=' + encodeURIComponent(PV.token) + '&page=' + sh.page, { signal: request.signal });
    if (res.ok) {
      blob = await res.blob();
      zoom = Number(res.headers.get('X-Preview-Zoom')) || PREVIEW_ZOOM;
    } else err = answerOf(res.status, await res.text()).error;
  } catch (_) { err = NET_ERROR; }
  if (seq !== PV.seq) return;
  PV.request = null;
  const img = $('pvImg');
  if (!blob) { $('pvMsg').textContent = err; img.hidden = true; PV.shownKey = ''; return; }
  if (PV.url) URL.revokeObjectURL(PV.url);
  PV.url = URL.createObjectURL(blob);
  img.onload = () => {
    if (seq !== PV.seq) return;
    PV.zoom = zoom;
    placeMark();
  };
  img.src = PV.url;
  img.hidden = false;
  img.alt = 'PDF’nin ' + sh.page + '. sayfası';
  $('pvMsg').textContent = sh.kind === 'ocr' ? 'Taranmış sayfa: OCR’ın okuduğu rakamları bu görüntüyle karşılaştırın.' : '';
}
function togglePreview(want) {
  PV.want = want;
  updatePreview();
}
$('btnPreview').addEventListener('click', () => togglePreview(!PV.want));
$('pvHide').addEventListener('click', () => { togglePreview(false); $('btnPreview').focus(); });
new ResizeObserver(() => placeMark()).observe($('pvBox'));
