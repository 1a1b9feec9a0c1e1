// ===================================================================
// Small helpers
// ===================================================================
const $ = (id) => document.getElementById(id);
const el = (tag, cls, text) => {
  const e = document.createElement(tag);
  if (cls) e.className = cls;
  if (text != null) e.textContent = text;
  return e;
};
// Writes that leave an unchanged text or class alone: a new text node, even with the same
// text, has the browser lay that part of the page out again in the next frame.
function setText(node, t) { if (node.textContent !== t) node.textContent = t; }
function setClass(node, cls) { if (node.className !== cls) node.className = cls; }
const SVGNS = 'http://www.w3.org/2000/svg';
function icon(kind) {
  const s = document.createElementNS(SVGNS, 'svg');
  s.setAttribute('viewBox', '0 0 20 20');
  s.setAttribute('aria-hidden', 'true');
  s.setAttribute('class', 'nicon');
  const paths = {
    info: ['M10 9v5', 'M10 6.2v.1'],
    warn: ['M10 3L1.8 17h16.4z', 'M10 8v4.2', 'M10 14.6v.1'],
    error: ['M10 9v5', 'M10 6.2v.1'],
    ok: ['M5 10.5l3.2 3.2L15 7'],
    update: ['M10 3.5v9', 'M6 9l4 4 4-4', 'M4 16.5h12'],
  }[kind] || [];
  if (kind !== 'warn' && kind !== 'update') {
    const c = document.createElementNS(SVGNS, 'circle');
    c.setAttribute('cx', '10'); c.setAttribute('cy', '10'); c.setAttribute('r', '8');
    c.setAttribute('fill', 'none'); c.setAttribute('stroke', 'currentColor'); c.setAttribute('stroke-width', '1.7');
    s.appendChild(c);
  }
  for (const d of paths) {
    const p = document.createElementNS(SVGNS, 'path');
    p.setAttribute('d', d); p.setAttribute('fill', 'none'); p.setAttribute('stroke', 'currentColor');
    p.setAttribute('stroke-width', '1.9'); p.setAttribute('stroke-linecap', 'round'); p.setAttribute('stroke-linejoin', 'round');
    s.appendChild(p);
  }
  return s;
}
const fmtInt = (n) => n.toLocaleString('tr-TR');
function fmtSize(bytes) {
  if (bytes < 1024) return bytes + ' bayt';
  const units = ['KB', 'MB', 'GB'];
  let v = bytes / 1024, i = 0;
  while (v >= 1024 && i < units.length - 1) { v /= 1024; i++; }
  return v.toLocaleString('tr-TR', { maximumFractionDigits: v < 10 ? 1 : 0 }) + ' ' + units[i];
}
function colName(c) {
  let s = '';
  for (c = c + 1; c > 0; c = Math.floor((c - 1) / 26)) s = String.fromCharCode(65 + ((c - 1) % 26)) + s;
  return s;
}
const isMac = /Mac|iPhone|iPad/.test(navigator.platform || '');
const modKey = (e) => (isMac ? e.metaKey : e.ctrlKey);

// The answers of the service: its own Turkish message when it sent one, never raw text.
const NET_ERROR = 'Varneko hizmetine ulaşılamadı. Uygulamayı kapatıp yeniden açmayı deneyin.';
function answerOf(status, text) {
  let data = null;
  try { data = JSON.parse(text); } catch (_) { data = null; }
  if (data && typeof data === 'object' && !Array.isArray(data)) {
    if (typeof data.error === 'string' && data.error) return { error: data.error };
    if (status >= 200 && status < 300) return { data };
  }
  if (status === 403) return { error: 'İstek reddedildi. Varneko’yu kendi penceresinden kullanın.' };
  if (status >= 200 && status < 300) return { error: 'Varneko beklenmeyen bir yanıt verdi. Lütfen tekrar deneyin.' };
  return { error: 'Beklenmeyen bir hata oluştu (HTTP ' + status + '). Lütfen tekrar deneyin.' };
}
async function call(path, init) {
  let res;
  try { res = await fetch(path, init); } catch (_) { return { error: NET_ERROR }; }
  let text = '';
  try { text = await res.text(); } catch (_) { return { error: NET_ERROR }; }
  return answerOf(res.status, text);
}

