// ===================================================================
// Notices, toast and the screen-reader voice
// ===================================================================
function notice(kind, parts, opts = {}) {
  const n = el('div', 'notice notice-' + kind);
  n.setAttribute('role', kind === 'error' ? 'alert' : 'status');
  if (opts.group) n.dataset.group = opts.group;
  // A notice about the open document goes when another document takes its place.
  if (opts.doc) n.dataset.doc = '1';
  n.appendChild(icon(kind));
  const t = el('div', 'ntext');
  for (const p of parts) t.append(typeof p === 'string' ? document.createTextNode(p) : p);
  n.appendChild(t);
  const x = el('button', 'nclose', '×');
  x.type = 'button';
  x.setAttribute('aria-label', 'Bildirimi kapat');
  x.addEventListener('click', () => { n.remove(); schedule(); });
  n.appendChild(x);
  if (opts.replace) clearNotices(opts.group);
  $('notices').appendChild(n);
  schedule();
  return n;
}
function clearNotices(group) {
  for (const n of [...$('notices').children]) if (!group || n.dataset.group === group) n.remove();
  schedule();
}
function clearDocNotices() {
  for (const n of [...$('notices').querySelectorAll('[data-doc]')]) n.remove();
  schedule();
}
const b = (s) => el('b', null, s);
const mono = (s) => el('span', 'mono', s);
let toastTimer = 0;
function showToast(text, withUndo) {
  $('toastText').textContent = text;
  $('toastUndo').hidden = !withUndo;
  $('toast').hidden = false;
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { $('toast').hidden = true; }, 6000);
}
$('toastUndo').addEventListener('click', () => { $('toast').hidden = true; undo(); });
const voice = el('div', 'sr-only');
voice.setAttribute('aria-live', 'polite');
document.body.appendChild(voice);
function announce(text) { voice.textContent = ''; setTimeout(() => { voice.textContent = text; }, 30); }

