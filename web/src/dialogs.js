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
    // The offered button takes the keyboard however the question comes up: WebKit's own
    // focusing of a dialog shown over another one can run after ours, so the dialog is told
    // which button to focus, and it is checked once more after the frame.
    const offered = altLabel ? $('dlgAlt') : $('dlgCancel');
    for (const x of [$('dlgOk'), $('dlgAlt'), $('dlgCancel')]) x.autofocus = x === offered;
    d.showModal();
    offered.focus();
    requestAnimationFrame(() => { if (d.open && document.activeElement !== offered) offered.focus(); });
  });
}
$('btnHelp').addEventListener('click', () => { $('keys').showModal(); $('keysClose').focus(); });
$('keysClose').addEventListener('click', () => $('keys').close());

