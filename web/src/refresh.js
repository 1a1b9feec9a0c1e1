// ===================================================================
// Whole-page refresh of the workspace
// ===================================================================
function refresh() {
  const has = S.sheets.length > 0;
  // While a new PDF is read the document in use stays on screen and in use.
  $('work').hidden = !S.meta || !has;
  $('savebar').hidden = !S.meta || !has;
  $('nothing').hidden = !S.meta || has;
  $('busy').classList.toggle('strip', !!S.meta);
  if (S.meta && !has) {
    $('nothingTitle').textContent = H.undo.length ? 'Tüm sayfalar silindi' : 'Bu PDF’ten tablo çıkmadı';
    $('nothingText').textContent = H.undo.length
      ? 'Silinen sayfaları geri getirmek için Ctrl+Z tuşlarına basın ya da başka bir PDF açın.'
      : nothingText(S.meta);
  }
  $('welcome').hidden = !!S.meta || S.extracting;
  $('busy').hidden = !S.extracting;
  $('btnUndo').disabled = !H.undo.length;
  $('btnRedo').disabled = !H.redo.length;
  $('btnUndo').title = H.undo.length ? 'Geri al: ' + H.undo[H.undo.length - 1].label + ' (Ctrl+Z)' : 'Geri al (Ctrl+Z)';
  $('btnRedo').title = H.redo.length ? 'Yinele: ' + H.redo[H.redo.length - 1].label + ' (Ctrl+Y)' : 'Yinele (Ctrl+Y)';
  for (const id of ['btnRename', 'btnDelSheet', 'btnInsRow', 'btnDelRow', 'btnInsCol', 'btnDelCol', 'btnSheets', 'btnFind', 'btnCols']) $(id).disabled = !has;
  $('btnSave').disabled = S.saving || !has;
  if (has) {
    if (S.active >= S.sheets.length) S.active = S.sheets.length - 1;
    if (!renaming) renderTabs();
    clampSel(cur());
    render();
    updateFx();
  }
  renderChecks();
  updateSaveState();
  $('btnImages').disabled = !S.file || S.imaging;
  $('btnOpen').disabled = S.extracting;
  $('btnOpen').setAttribute('aria-busy', S.extracting ? 'true' : 'false');
  updatePreview();
  if (has) warmSaveBody();
}
function nothingText(m) {
  if (m.scanned && !m.ocr_available) return 'OCR kurulduğunda taranmış sayfalar da okunabilir. O zamana kadar tedarikçinizden metin içeren (taranmamış) bir PDF isteyebilirsiniz.';
  if (m.scanned) return 'Taramanın net ve düz olduğundan emin olun ya da tedarikçinizden metin içeren (taranmamış) bir PDF isteyin.';
  return 'Bu PDF’te tablo ya da metin bulunamadı.';
}

