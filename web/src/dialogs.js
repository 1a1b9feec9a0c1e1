// ===================================================================
// Dialogs
// ===================================================================
// Resolves to 'ok', 'alt' or false (cancelled).
function ask(title, text, okLabel, altLabel) {
  const d = $('dlg');
  $('dlgTitle').textContent = title;
  $('dlgText').textContent = text;
  $('dlgOk').textContent = okLabel;
  $('dlgAlt').hidden = !altLabel;
  $('dlgAlt').textContent = altLabel || '';
  const back = document.activeElement;
  return new Promise((resolve) => {
    const finish = (v) => {
      $('dlgOk').onclick = $('dlgCancel').onclick = $('dlgAlt').onclick = d.oncancel = null;
      if (d.open) d.close();
      if (back && back.focus) back.focus({ preventScroll: true });
      resolve(v);
    };
    $('dlgOk').onclick = () => finish('ok');
    $('dlgAlt').onclick = () => finish('alt');
    $('dlgCancel').onclick = () => finish(false);
    d.oncancel = (e) => { e.preventDefault(); finish(false); };
    d.showModal();
    (altLabel ? $('dlgAlt') : $('dlgCancel')).focus();
  });
}
$('btnHelp').addEventListener('click', () => { $('keys').showModal(); $('keysClose').focus(); });
$('keysClose').addEventListener('click', () => $('keys').close());

