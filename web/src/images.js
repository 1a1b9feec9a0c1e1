// ===================================================================
// Images
// ===================================================================
$('btnImages').addEventListener('click', async () => {
  if (!S.file || S.imaging) return;
  S.imaging = true;
  const btn = $('btnImages');
  btn.disabled = true;
  btn.setAttribute('aria-busy', 'true');
  $('btnImagesText').textContent = 'Resimler çıkarılıyor…';
  const file = S.file;
  const fd = new FormData();
  fd.append('pdf', file, file.name);
  const ans = await call('/api/images', { method: 'POST', body: fd });
  S.imaging = false;
  btn.setAttribute('aria-busy', 'false');
  $('btnImagesText').textContent = 'Resimleri çıkar';
  refresh();
  // The answer is about that PDF only: said nowhere once another one is open.
  if (S.file !== file) return;
  if (ans.error) { notice('error', [ans.error], { group: 'images', replace: true, doc: true }); return; }
  const d = ans.data;
  const count = Number(d.count) || 0, skipped = Number(d.skipped) || 0;
  const folder = typeof d.folder === 'string' ? d.folder : '';
  const parts = [];
  if (count > 0) {
    parts.push(b(fmtInt(count) + ' resim çıkarıldı'), ' → ', mono(folder));
    if (skipped > 0) parts.push(' (' + fmtInt(skipped) + ' küçük resim atlandı)');
    notice('ok', parts, { group: 'images', replace: true, doc: true });
  } else {
    parts.push(b('Bu PDF’te kaydedilecek resim bulunamadı.'));
    if (skipped > 0) parts.push(' ' + fmtInt(skipped) + ' küçük resim (32 pikselden küçük) atlandı.');
    notice('info', parts, { group: 'images', replace: true, doc: true });
  }
});

