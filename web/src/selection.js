// ===================================================================
// Selection and the formula bar
// ===================================================================
function clampSel(sh) {
  const R = Math.max(0, sh.rows.length - 1), C = Math.max(0, sh.ncols - 1);
  const s = sh.sel;
  s.r = Math.min(Math.max(0, s.r), R); s.r2 = Math.min(Math.max(0, s.r2), R);
  s.c = Math.min(Math.max(0, s.c), C); s.c2 = Math.min(Math.max(0, s.c2), C);
}
function select(r, c, extend) {
  const sh = cur();
  if (!sh) return;
  if (extend) { sh.sel.r2 = r; sh.sel.c2 = c; }
  else sh.sel = { r, c, r2: r, c2: c };
  clampSel(sh);
  ensureVisible(sh.sel.r2, sh.sel.c2);
  updateFx();
}
function updateFx() {
  const sh = cur();
  const fx = $('fx'), ref = $('cellRef'), store = $('store');
  if (!sh || !sh.rows.length || !sh.ncols) {
    fx.value = ''; fx.disabled = true; ref.textContent = '–';
    store.textContent = ''; store.className = 'store store-empty';
    return;
  }
  fx.disabled = false;
  const s = sh.sel, rect = selRect(sh);
  if (!$('preview').hidden) placeMark();
  const multi = rect.r0 !== rect.r1 || rect.c0 !== rect.c1;
  setText(ref, multi
    ? colName(rect.c0) + (rect.r0 + 1) + ':' + colName(rect.c1) + (rect.r1 + 1)
    : colName(s.c) + (s.r + 1));
  const raw = sh.rows[s.r][s.c];
  if (document.activeElement !== fx && fx.value !== raw) fx.value = raw;
  const v = shownIn(sh, s.c, raw);
  const [kind, text] = csvShown && v.k ? ['text', 'CSV’de: “' + raw + '”']
    : v.k === 2 ? ['num', 'Excel’de sayı: ' + v.t]
      : v.k === 3 ? ['num', 'Excel’de tarih: ' + v.t]
        : v.k === 1 ? ['text', 'Excel’de metin'] : ['empty', 'Boş hücre'];
  setClass(store, 'store store-' + kind);
  setText(store, text);
  store.title = csvShown && v.k ? 'Bu hücre CSV dosyasına olduğu gibi yazılır.' : v.k === 2 ? 'Bu hücre Excel’e sayı olarak yazılır: ' + v.t : v.k === 3 ? 'Bu hücre Excel’e tarih olarak yazılır: ' + v.t : '';
}
