// ===================================================================
// Quitting and closing the window
// ===================================================================
// With unsaved edits the user chooses: save first, close without saving, or stay. Resolves to
// true when the page may go.
async function mayLeave() {
  if (!(S.sheets.length && dirty())) return true;
  const choice = await ask('Kaydedilmemiş değişiklikler var', 'Kapatırsanız son kayıttan sonra yaptığınız değişiklikler kaybolur.', 'Kaydetmeden kapat', 'Kaydet ve kapat');
  if (!choice) return false;
  if (choice === 'alt') {
    if (fmt() !== 'xlsx') { document.querySelector('input[name=fmt][value=xlsx]').checked = true; fmtChanged(); }
    if (!(await save())) return false;
  }
  return true;
}
async function quit() {
  if (S.quitting) return;
  if (await mayLeave()) endService();
}
async function endService() {
  if (S.quitting) return;
  S.quitting = true;
  try { await fetch('/api/quit', { method: 'POST' }); } catch (_) { /* the service ends without answering */ }
  const c = el('div', 'closed');
  const inner = el('div');
  inner.append(el('h1', null, 'Varneko kapandı'), el('p', null, 'Bu pencereyi kapatabilirsiniz.'));
  c.appendChild(inner);
  c.setAttribute('role', 'status');
  document.body.appendChild(c);
}
$('btnQuit').addEventListener('click', quit);
window.addEventListener('beforeunload', (e) => {
  if (!S.quitting && S.sheets.length && dirty()) { e.preventDefault(); e.returnValue = ''; }
});

// The app's window asks this before it closes from its title bar. False: nothing would be
// lost, the window closes at once. True: the page asks the user itself and, when the window
// may go, says so through the window's message handler.
let closeAsked = false;
window.varnekoCloseRequest = () => {
  if (S.quitting) return false;
  // Text still being typed into a cell or a tab's name counts as an edit.
  if (ed && !$('dlg').open) commitEdit(true);
  if (renaming && !$('dlg').open) finishRename(true, true);
  if (!(S.sheets.length && dirty())) return false;
  // A question already on screen (this one or another) is answered first.
  if (closeAsked || $('dlg').open) return true;
  closeAsked = true;
  mayLeave().then((ok) => {
    closeAsked = false;
    if (!ok) return;
    const handler = window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.varnekoClose;
    if (!handler) { endService(); return; }
    S.quitting = true;
    handler.postMessage('');
  });
  return true;
};
