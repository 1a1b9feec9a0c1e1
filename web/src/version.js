// ===================================================================
// Version and updates
// ===================================================================
async function loadVersion() {
  const ans = await call('/api/version');
  if (ans.error) return;
  const v = ans.data;
  const current = typeof v.current === 'string' ? v.current : '';
  if (current) $('version').textContent = 'Sürüm ' + current;
  if (v.update_available === true && v.latest != null) {
    const latest = String(v.latest);
    let href = null;
    try {
      const u = new URL(String(v.url));
      if (u.protocol === 'https:' || u.protocol === 'http:') href = u.href;
    } catch (_) { href = null; }
    // Only a web address becomes a link; the window hands it to the user's browser.
    const pill = el(href ? 'a' : 'span', href ? null : 'pill');
    pill.appendChild(icon('update'));
    pill.append('Yeni sürüm: ' + latest);
    const what = 'Yeni sürüm hazır: Varneko ' + latest + ' (kullandığınız: ' + current + ').';
    if (href) {
      pill.href = href;
      pill.target = '_blank';
      pill.rel = 'noopener noreferrer';
      pill.title = what + ' İndirme sayfasını tarayıcıda açar.';
      pill.setAttribute('aria-label', 'Yeni sürüm: ' + latest + ' — indirme sayfasını aç (kullandığınız: ' + current + ')');
    } else {
      pill.title = what;
    }
    $('update').textContent = '';
    $('update').appendChild(pill);
    $('update').hidden = false;
  }
}

