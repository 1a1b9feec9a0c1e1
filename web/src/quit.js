// ===================================================================
// Quitting
// ===================================================================
async function quit() {
  if (S.quitting) return;
  if (S.sheets.length && dirty()) {
    const choice = await ask('Kaydedilmemiş değişiklikler var', 'Kapatırsanız son kayıttan sonra yaptığınız değişiklikler kaybolur.', 'Kaydetmeden kapat', 'Kaydet ve kapat');
    if (!choice) return;
    if (choice === 'alt') {
      if (fmt() !== 'xlsx') { document.querySelector('input[name=fmt][value=xlsx]').checked = true; $('saveExt').textContent = '.xlsx'; }
      if (!(await save())) return;
    }
  }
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

