// ===================================================================
// Saving
// ===================================================================
const fmt = () => document.querySelector('input[name=fmt]:checked').value;
function fmtChanged() {
  $('saveExt').textContent = '.' + fmt();
  csvShown = fmt() === 'csv';
  updateSaveState();
  if (cur()) { render(); updateFx(); }
}
for (const r of document.querySelectorAll('input[name=fmt]')) r.addEventListener('change', fmtChanged);
function setSaveMsg(kind, ...parts) {
  const m = $('saveMsg');
  m.textContent = '';
  m.className = 'savemsg' + (kind ? ' ' + kind : '');
  if (!kind) return;
  if (kind === 'ok' || kind === 'err') m.appendChild(icon(kind === 'ok' ? 'ok' : 'error'));
  if (kind === 'busy') m.appendChild(el('span', 'mini-spin'));
  const t = el('span', 'sm-text');
  for (const p of parts) t.append(typeof p === 'string' ? document.createTextNode(p) : p);
  m.appendChild(t);
}
function updateSaveState() {
  const m = $('saveMsg');
  if (S.saving || m.classList.contains('err')) return;
  if (m.classList.contains('ok') && !dirty()) return;
  if (S.sheets.length && dirty()) { if (!m.classList.contains('dirty')) setSaveMsg('dirty', 'Kaydedilmemiş değişiklikler var.'); }
  else if (!m.classList.contains('ok')) setSaveMsg('', '');
}
// Columns kept as text, of rates or of dates go along by number; plain sheets send nothing more.
const COLUMN_KEYS = { textCols: 'text_columns', pctCols: 'percent_columns', dateCols: 'date_columns' };
async function save() {
  if (S.saving || !S.sheets.length) return false;
  if (ed) commitEdit(true);
  if (renaming) finishRename(true);
  const format = fmt();
  const sh = cur();
  // The extension box already says .xlsx or .csv; the service adds it once more otherwise.
  let filename = $('saveName').value.trim();
  if (filename.toLowerCase().endsWith('.' + format)) filename = filename.slice(0, -format.length - 1).trim();
  filename = filename || S.meta.filename || 'cikti';
  // A CSV file holds the sheet in view.
  const body = saveBody(format, filename, format === 'csv' ? [sh] : S.sheets);
  S.saving = true;
  $('btnSave').disabled = true;
  setSaveMsg('busy', 'Kaydediliyor…');
  const mark = curId();
  const ans = await call('/api/build', {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    // A Blob goes to the network by reference. A string or byte array of megabytes is
    // converted or copied inside fetch() first, which alone took longer than the text itself.
    body,
  });
  S.saving = false;
  $('btnSave').disabled = !S.sheets.length;
  if (ans.error) { setSaveMsg('err', ans.error); return false; }
  const d = ans.data;
  const saved = typeof d.saved === 'string' ? d.saved : '';
  const name = typeof d.name === 'string' && d.name ? d.name : saved.slice(saved.lastIndexOf('/') + 1);
  const cut = saved.lastIndexOf('/');
  const folder = cut > 0 ? saved.slice(0, cut) : cut === 0 ? '/' : '';
  // A CSV file holds one sheet: it keeps everything only when there is one sheet.
  if (format === 'xlsx' || S.sheets.length === 1) H.savedId = mark;
  const first = el('span', 'sm-line');
  first.append('Kaydedildi: ', b(name));
  const parts = [first];
  if (folder) {
    const second = el('span', 'sm-line folder');
    second.append('Klasör: ', mono(folder));
    parts.push(second);
  }
  setSaveMsg('ok', ...parts);
  if (format === 'csv' && dirty()) announce('CSV yalnız bu sayfayı içerir; tüm sayfalar için Excel olarak kaydedin.');
  return true;
}
$('btnSave').addEventListener('click', save);
$('saveName').addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); save(); } });

