// ===================================================================
// Choosing a PDF and reading it
// ===================================================================
function showFile(file) {
  $('fileChip').hidden = !file;
  if (!file) return;
  $('fileName').textContent = file.name;
  $('fileName').title = file.name;
  $('fileSize').textContent = fmtSize(file.size);
}
const isPdfName = (name) => /\.pdf$/i.test(name || '');
async function takeFiles(list) {
  const files = [...(list || [])];
  if (!files.length) return;
  const file = files.find((f) => isPdfName(f.name));
  if (!file) {
    const f = files[0];
    notice('error', [b('“' + f.name + '”'), ' bir PDF dosyası değil. Yalnızca .pdf uzantılı dosyalar açılabilir.'], { group: 'file', replace: true });
    return;
  }
  if (S.extracting) {
    notice('warn', ['Bir PDF hâlâ okunuyor. Bitince yenisini açabilirsiniz.'], { group: 'busy', replace: true });
    return;
  }
  if (S.sheets.length && dirty()) {
    const ok = await ask('Kaydedilmemiş değişiklikler var', 'Yeni PDF açılırsa şu anki sayfalarda yaptığınız değişiklikler kaybolur.', 'Değişiklikleri at ve aç');
    if (ok !== 'ok') return;
  }
  clearNotices('file');
  if (files.length > 1) notice('info', ['Birden çok dosya bırakıldı; yalnızca ', b(file.name), ' açıldı.'], { group: 'file' });
  extract(file);
}
function pickFile() {
  if (S.extracting) { notice('warn', ['Bir PDF hâlâ okunuyor. Bitince yenisini açabilirsiniz.'], { group: 'busy', replace: true }); return; }
  const input = $('fileInput');
  input.value = '';
  input.click();
}
$('fileInput').addEventListener('change', (e) => {
  const files = [...e.target.files];
  e.target.value = '';
  takeFiles(files);
});
for (const id of ['btnOpen', 'btnOpen2', 'btnOpen3']) $(id).addEventListener('click', pickFile);

let tick = 0;
let reading = null; // {job, xhr, poll}: the PDF being read, which "İptal" stops
function jobName() {
  const bytes = crypto.getRandomValues(new Uint8Array(12));
  return [...bytes].map((x) => x.toString(16).padStart(2, '0')).join('');
}
function showProgress(p) {
  if (!p || !p.pages) return;
  const page = Math.min(Math.max(1, Number(p.page) || 1), p.pages);
  $('busyPage').textContent = 'Sayfa ' + page + ' / ' + p.pages + (p.ocr ? ' · OCR ile okunuyor' : '');
  $('busyBarBox').classList.remove('indet');
  $('busyBar').style.width = Math.round(((page - (p.ocr ? 0.5 : 1)) / p.pages) * 100) + '%';
}
function extract(file) {
  if (S.extracting) return;
  if (ed) cancelEdit();
  S.extracting = true;
  // The document in use stays in charge (name, images, notices) until the new one is read.
  const started = Date.now();
  const idAtStart = curId();
  const job = jobName();
  $('busyTitle').textContent = 'PDF yükleniyor…';
  $('busyDetail').textContent = file.name + ' · ' + fmtSize(file.size);
  $('busyPage').textContent = '';
  $('busyHint').hidden = true;
  $('busyBarBox').classList.remove('indet');
  $('busyBar').style.width = '0%';
  refresh();
  const onRead = () => {
    $('busyTitle').textContent = 'PDF okunuyor…';
    $('busyBarBox').classList.add('indet');
    $('busyBar').style.width = '';
    clearInterval(tick);
    const readStart = Date.now();
    const show = () => {
      const s = Math.floor((Date.now() - readStart) / 1000);
      $('busyDetail').textContent = file.name + ' · ' + s + ' sn';
      $('busyHint').hidden = Date.now() - started < 6000;
    };
    show();
    tick = setInterval(show, 1000);
    const follow = async () => {
      const ans = await call('/api/progress?job=' + job);
      if (reading && reading.job === job && !ans.error) showProgress(ans.data);
    };
    reading.poll = setInterval(follow, 500);
    follow();
  };
  const fd = new FormData();
  fd.append('pdf', file, file.name);
  const xhr = new XMLHttpRequest();
  reading = { job, xhr, poll: 0 };
  // The service keeps the PDF of the document in use for its previews, whichever stays.
  xhr.open('POST', '/api/read?job=' + job + (PV.token ? '&held=' + encodeURIComponent(PV.token) : ''));
  xhr.upload.addEventListener('progress', (e) => {
    if (!e.lengthComputable) return;
    const p = Math.round((e.loaded / e.total) * 100);
    $('busyBar').style.width = p + '%';
    $('busyTitle').textContent = 'PDF yükleniyor… %' + p;
  });
  xhr.upload.addEventListener('load', onRead);
  const done = async (ans) => {
    if (!reading || reading.xhr !== xhr) return; // cancelled: the page is back already
    stopReading();
    clearNotices('busy');
    if (ans.error) {
      notice('error', [ans.error], { group: 'open', replace: true });
      refresh();
      $('btnOpen').focus();
      return;
    }
    // Edits made to the open document while the new one was read are not thrown away unasked.
    if (S.sheets.length && curId() !== idAtStart && dirty()) {
      const ok = await ask('Kaydedilmemiş değişiklikler var', '“' + file.name + '” okundu. Açılırsa, okunurken şu anki sayfalarda yaptığınız değişiklikler kaybolur.', 'Değişiklikleri at ve aç');
      if (ok !== 'ok') return;
    }
    loadResult(ans.data, file);
  };
  xhr.addEventListener('load', () => done(answerOf(xhr.status, xhr.responseText)));
  xhr.addEventListener('error', () => done({ error: NET_ERROR }));
  xhr.addEventListener('abort', () => done({ error: NET_ERROR }));
  xhr.send(fd);
}
function stopReading() {
  clearInterval(tick);
  if (reading) clearInterval(reading.poll);
  reading = null;
  S.extracting = false;
}
// "İptal": the service stops between pages (and ends a running recognition) and removes the
// upload; the page goes back to the document it had.
function cancelReading() {
  if (!reading) return;
  const { job, xhr } = reading;
  stopReading();
  fetch('/api/cancel?job=' + job, { method: 'POST' }).catch(() => { /* nothing more to do */ });
  xhr.abort();
  clearNotices('busy');
  refresh();
  announce('PDF okuma iptal edildi.');
  if (cur() && !$('work').hidden) grid.focus({ preventScroll: true });
  else (S.meta ? $('btnOpen3') : $('btnOpen2')).focus();
}
$('btnCancelRead').addEventListener('click', cancelReading);
// The pages OCR could not read, grouped by why: [[reason, [pages]]...] in page order.
function ocrFailures(data) {
  const byReason = new Map();
  const list = Array.isArray(data.ocr_failures) ? data.ocr_failures : [];
  for (const f of list) {
    if (!f || !Number.isInteger(f.page)) continue;
    const reason = typeof f.reason === 'string' && f.reason ? f.reason : 'Metin tanıma yapılamadı.';
    if (!byReason.has(reason)) byReason.set(reason, []);
    byReason.get(reason).push(f.page);
  }
  return [...byReason];
}
// "3", "3 ve 5", "3, 5 ve 8".
function listPages(pages) {
  return pages.length < 2 ? String(pages[0]) : pages.slice(0, -1).join(', ') + ' ve ' + pages[pages.length - 1];
}
function loadResult(data, file) {
  const sheets = Array.isArray(data.sheets) ? data.sheets : [];
  S.sheets = sheets.map(makeSheet);
  S.active = 0;
  S.meta = {
    filename: typeof data.filename === 'string' ? data.filename : file.name.replace(/\.[^.]*$/, ''),
    scanned: !!data.scanned, ocr_used: !!data.ocr_used, ocr_available: !!data.ocr_available,
    profile: typeof data.profile === 'string' && data.profile ? data.profile : null,
    ocrFailed: ocrFailures(data),
  };
  S.file = file;
  PV.token = typeof data.preview === 'string' ? data.preview : '';
  PV.shownKey = '';
  showFile(file);
  clearNotices('open');
  clearDocNotices();
  H.undo = []; H.redo = []; H.savedId = 0;
  $('saveName').value = S.meta.filename || 'cikti';
  setSaveMsg('', '');
  scrollGrid(0, 0);
  const m = S.meta;
  clearNotices('extract');
  if (m.scanned) {
    if (!m.ocr_available) notice('warn', [b('Taranmış PDF. '), 'Bu belgede okunabilir metin yok; taranmış sayfaları okumak için gereken OCR (Tesseract) bu bilgisayarda kurulu değil.'], { group: 'extract' });
    else notice('warn', [b('Taranmış PDF. '), 'Sayfalar OCR ile de okunamadı.'], { group: 'extract' });
  }
  for (const [reason, pages] of m.ocrFailed) {
    notice('warn', [b(`Sayfa ${listPages(pages)} okunamadı: `), reason], { group: 'extract' });
  }
  if (m.ocr_used) notice('info', [b('OCR kullanıldı. '), 'Taranmış sayfalar görüntüden okundu; OCR hata yapabilir, özellikle rakamları PDF ile karşılaştırın.'], { group: 'extract' });
  if (m.profile) notice('ok', [b('Tanınan tedarikçi: ' + m.profile + '. '), 'Tüm sayfalar bu tedarikçinin sütunlarıyla tek bir sayfada toplandı.'], { group: 'extract' });
  // A damaged page tree: the pages it holds were read; the service names the others.
  const missing = data.missing_pages;
  if (missing && typeof missing.message === 'string') notice('warn', [b(missing.message + '. '), 'Belgenin sayfa listesi bozuk; bulunan sayfalar okundu.'], { group: 'extract' });
  offerJoins();
  offerOutside(data);
  refresh();
  if (S.sheets.length) {
    const total = S.sheets.reduce((a, s) => a + s.rows.length, 0);
    announce(S.sheets.length + ' sayfa, toplam ' + fmtInt(total) + ' satır okundu.');
    grid.focus({ preventScroll: true });
  } else {
    $('btnOpen3').focus();
  }
}

// The whole window accepts a dropped PDF.
let dragDepth = 0;
const hasFiles = (e) => e.dataTransfer && [...e.dataTransfer.types].includes('Files');
window.addEventListener('dragenter', (e) => {
  if (!hasFiles(e)) return;
  e.preventDefault();
  dragDepth++;
  $('dropOverlay').hidden = false;
  $('dropCard').classList.add('hot');
});
window.addEventListener('dragover', (e) => {
  if (!hasFiles(e)) return;
  e.preventDefault();
  e.dataTransfer.dropEffect = 'copy';
});
window.addEventListener('dragleave', (e) => {
  if (!hasFiles(e)) return;
  dragDepth = Math.max(0, dragDepth - 1);
  if (!dragDepth) { $('dropOverlay').hidden = true; $('dropCard').classList.remove('hot'); }
});
window.addEventListener('drop', (e) => {
  e.preventDefault();
  dragDepth = 0;
  $('dropOverlay').hidden = true;
  $('dropCard').classList.remove('hot');
  if (e.dataTransfer && e.dataTransfer.files) takeFiles(e.dataTransfer.files);
});

