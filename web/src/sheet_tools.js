// ===================================================================
// Sheets at a glance, joining tables split across pages, find and replace, sorting
// ===================================================================
const trimmed = (v) => String(v ?? '').replace(TRIM_RE, '');
function sameRow(a, b) {
  const n = Math.max(a.length, b.length);
  for (let i = 0; i < n; i++) if (trimmed(a[i]) !== trimmed(b[i])) return false;
  return true;
}
function blankSheet(name, kind, page, rows, ncols, marks) {
  for (const r of rows) while (r.length < ncols) r.push('');
  const sh = { name, kind, page, rows, ncols, widths: [], sel: { r: 0, c: 0, r2: 0, c2: 0 }, top: 0, left: 0, ...marks };
  measureAll(sh);
  return sh;
}

// One sheet from several, in tab order. A later sheet's first row is dropped only when it
// repeats the first sheet's header: a page's first data row must never be lost.
function joinedSheet(list) {
  const first = list[0];
  const head = first.rows[0] || [];
  const rows = first.rows.map((r) => r.slice());
  let dropped = 0;
  for (const sh of list.slice(1)) {
    sh.rows.forEach((r, i) => {
      if (i === 0 && head.length && sameRow(r, head)) { dropped++; return; }
      rows.push(r.slice());
    });
  }
  const ncols = Math.max(...list.map((s) => s.ncols));
  // A column marked on any of the pages stays marked: its cells keep what the user chose.
  const marks = {};
  for (const k of MARKS) {
    marks[k] = new Array(ncols).fill(false);
    for (const s of list) for (let c = 0; c < ncols; c++) if (marked(s, k, c)) marks[k][c] = true;
  }
  return { sh: blankSheet(first.name, first.kind, first.page, rows, ncols, marks), dropped };
}
// groups: lists of sheet indices, each in tab order, not overlapping. One undoable step.
function joinGroups(groups) {
  groups = groups.filter((g) => g.length > 1);
  if (!groups.length) return false;
  if (ed) commitEdit(true);
  if (renaming) finishRename(true);
  const from = S.sheets.slice();
  let to = from.slice();
  let sheets = 0, dropped = 0, made = null;
  for (const g of groups) {
    const list = g.map((i) => from[i]);
    const j = joinedSheet(list);
    to = to.filter((s) => s === list[0] || !list.includes(s));
    to[to.indexOf(list[0])] = j.sh;
    sheets += list.length; dropped += j.dropped;
    if (!made) made = j.sh;
  }
  commit({ sheet: made, label: 'tabloları birleştirme', ops: [{ t: 'sheets', from, to, activeFrom: S.active, activeTo: to.indexOf(made) }], before: { ...made.sel }, after: { ...made.sel } });
  const text = groups.length === 1
    ? fmtInt(sheets) + ' sayfa “' + made.name + '” sayfasında birleştirildi'
    : fmtInt(sheets) + ' sayfa ' + groups.length + ' sayfada birleştirildi';
  showToast(text + (dropped ? '; tekrarlanan ' + fmtInt(dropped) + ' başlık satırı atlandı.' : '.'), true);
  clearNotices('join');
  return true;
}
function dropSheets(idx) {
  if (!idx.length) return;
  if (ed) commitEdit(true);
  const from = S.sheets.slice();
  const gone = idx.map((i) => from[i]);
  const to = from.filter((s) => !gone.includes(s));
  const keep = to.includes(cur()) ? to.indexOf(cur()) : Math.min(idx[0], to.length - 1);
  commit({ sheet: cur(), label: 'sayfa silme', ops: [{ t: 'sheets', from, to, activeFrom: S.active, activeTo: Math.max(0, keep) }], before: { ...cur().sel }, after: { ...cur().sel } });
  showToast(fmtInt(gone.length) + ' sayfa silindi.', true);
}

// Consecutive sheets of one kind whose columns and header row are the same: a table that ran
// over several pages of the PDF.
function joinRuns() {
  const runs = [];
  let run = [];
  const fits = (a, b) => a.kind === b.kind && a.ncols === b.ncols && a.rows.length > 1 && b.rows.length > 1
    && hasBand(a) && sameRow(a.rows[0], b.rows[0]);
  S.sheets.forEach((sh, i) => {
    if (run.length && fits(S.sheets[run[run.length - 1]], sh)) run.push(i);
    else { if (run.length > 1) runs.push(run); run = [i]; }
  });
  if (run.length > 1) runs.push(run);
  return runs;
}
function offerJoins() {
  clearNotices('join');
  const runs = joinRuns();
  if (!runs.length) return;
  const n = runs.reduce((a, r) => a + r.length, 0);
  const btn = el('button', 'btn btn-small joinoffer', 'Hepsini birleştir');
  btn.type = 'button';
  const text = runs.length === 1
    ? fmtInt(n) + ' ardışık sayfa aynı sütunlara ve aynı başlığa sahip; büyük olasılıkla sayfalara bölünmüş tek bir tablo.'
    : runs.length + ' grupta toplam ' + fmtInt(n) + ' ardışık sayfa aynı sütunlara ve aynı başlığa sahip; büyük olasılıkla sayfalara bölünmüş tablolar.';
  btn.addEventListener('click', () => {
    const now = joinRuns();
    if (now.length) joinGroups(now);
    if (cur()) grid.focus({ preventScroll: true });
  });
  notice('info', [b('Bölünmüş tablo. '), text, btn], { group: 'join', replace: true });
}

// Amounts that no table holds (a totals list set as lines, a slip's figures in a frame): the
// service sends that text per page beside the sheets; each page's is offered as a sheet.
// The Turkish locative after a number, by the sound of its last word: "1'de", "3'te", "40'ta".
function locative(n) {
  const units = ['', 'de', 'de', 'te', 'te', 'te', 'da', 'de', 'de', 'da'];
  const tens = ['', 'da', 'de', 'da', 'ta', 'de', 'ta', 'te', 'de', 'da'];
  if (n % 10) return "'" + units[n % 10];
  if (n % 100) return "'" + tens[(n % 100) / 10];
  if (n % 1000) return "'de";                       // yüz
  return n % 1000000 ? "'de" : "'da";               // bin, milyon
}
function outsideOf(data) {
  const list = Array.isArray(data && data.outside) ? data.outside : [];
  return list.filter((o) => o && Number.isInteger(o.page) && o.page > 0 && Number.isInteger(o.amounts)
    && o.amounts > 0 && Array.isArray(o.rows) && o.rows.length);
}
function addOutsideSheet(o, n) {
  if (ed) commitEdit(true);
  const from = S.sheets.slice();
  const sh = makeSheet({ name: 'S' + o.page + '-tablo dışı', kind: 'text', page: o.page, rows: o.rows }, from.length);
  let at = from.length;  // after the last sheet of its page
  while (at > 0 && !(from[at - 1].page > 0 && from[at - 1].page <= o.page)) at--;
  if (at === 0) at = from.length;
  const to = from.slice(0, at).concat([sh], from.slice(at));
  commit({ sheet: sh, label: 'tablo dışı metni ekleme', ops: [{ t: 'sheets', from, to, activeFrom: S.active, activeTo: at }], before: { ...sh.sel }, after: { ...sh.sel } });
  n.remove();
  showToast('“' + sh.name + '” sayfası eklendi.', true);
}
function offerOutside(data) {
  clearNotices('outside');
  for (const o of outsideOf(data)) {
    const btn = el('button', 'btn btn-small outsideoffer', 'Sayfa olarak ekle');
    btn.type = 'button';
    const text = 'Sayfa ' + o.page + locative(o.page) + ' tabloların dışında ' + fmtInt(o.amounts) + ' tutar var. ';
    const n = notice('warn', [b(text), btn], { group: 'outside' });
    btn.addEventListener('click', () => {
      addOutsideSheet(o, n);
      if (cur()) grid.focus({ preventScroll: true });
    });
  }
}

// The list of all sheets.
const sheetsDlg = $('sheetsDlg');
function picked() { return [...$('sheetsBody').querySelectorAll('input:checked')].map((x) => +x.dataset.i); }
function updatePicks() {
  const n = picked().length;
  $('sheetsJoin').disabled = n < 2;
  $('sheetsDrop').disabled = n < 1;
  $('sheetsJoin').textContent = n > 1 ? 'Tabloları birleştir (' + n + ')' : 'Tabloları birleştir';
  $('sheetsDrop').textContent = n ? 'Seçilenleri sil (' + n + ')' : 'Seçilenleri sil';
  const all = $('sheetsAll');
  all.checked = n > 0 && n === S.sheets.length;
  all.indeterminate = n > 0 && n < S.sheets.length;
}
function openSheets() {
  if (!S.sheets.length) return;
  if (ed) commitEdit(true);
  const body = $('sheetsBody');
  body.textContent = '';
  S.sheets.forEach((sh, i) => {
    const tr = el('tr');
    if (i === S.active) tr.className = 'current';
    const td0 = el('td');
    const cb = el('input');
    cb.type = 'checkbox';
    cb.id = 'pick-' + i;
    cb.dataset.i = i;
    td0.append(cb);
    const name = el('td');
    const lab = el('label', null, sh.name);
    lab.htmlFor = cb.id;
    name.append(lab);
    tr.append(td0, name, el('td', null, KIND_LABEL[sh.kind] || '–'),
      el('td', 'num', fmtInt(sh.rows.length) + ' × ' + sh.ncols), el('td', 'num', sh.page ? String(sh.page) : '–'));
    body.append(tr);
  });
  updatePicks();
  sheetsDlg.showModal();
  $('sheetsAll').focus();
}
$('sheetsBody').addEventListener('change', updatePicks);
$('sheetsAll').addEventListener('change', (e) => {
  for (const x of $('sheetsBody').querySelectorAll('input')) x.checked = e.target.checked;
  updatePicks();
});
function closeSheets() { if (sheetsDlg.open) sheetsDlg.close(); if (cur()) grid.focus({ preventScroll: true }); else $('btnOpen3').focus(); }
$('sheetsClose').addEventListener('click', closeSheets);
$('sheetsJoin').addEventListener('click', () => { const p = picked(); closeSheets(); joinGroups([p]); });
$('sheetsDrop').addEventListener('click', () => { const p = picked(); closeSheets(); dropSheets(p); });
$('btnSheets').addEventListener('click', openSheets);
function showSheetCount() {
  const n = S.sheets.length;
  setText($('sheetCount'), fmtInt(n) + ' sayfa');
  $('btnSheets').setAttribute('aria-label', 'Sayfa listesi: ' + fmtInt(n) + ' sayfa');
}

// ===================================================================
// Find and replace: searches the rows themselves, so rows that are not drawn are reached too
// ===================================================================
const findDlg = $('findDlg');
// Turkish lower case: I is ı and İ is i; every other letter as everywhere. The locale-aware
// call costs many times the plain one, which made a replace over a large sheet take seconds.
const foldTr = (s) => (/[Iİ]/.test(s) ? s.replace(/İ/g, 'i').replace(/I/g, 'ı') : s).toLowerCase();
function hasText(v, what, exact) { return exact ? v.includes(what) : foldTr(v).includes(foldTr(what)); }
function replaceText(v, what, by, exact) {
  const lv = exact ? v : foldTr(v), lw = exact ? what : foldTr(what);
  // Folding that changes the length (rare letters) falls back to the exact form.
  if (lv.length !== v.length || lw.length !== what.length) return v.split(what).join(by);
  let out = '', i = 0, j;
  while ((j = lv.indexOf(lw, i)) >= 0) { out += v.slice(i, j) + by; i = j + lw.length; }
  return out + v.slice(i);
}
function findScope() { return $('findAll').checked ? S.sheets.map((_, i) => i) : [S.active]; }
function findNext() {
  const what = $('findWhat').value;
  const msg = $('findMsg');
  if (!what) { msg.textContent = 'Aranacak metni yazın.'; return; }
  const exact = $('findCase').checked;
  const scope = findScope();
  const start = scope.indexOf(S.active);
  const sel = cur().sel;
  // Row by row from the cell after the selected one, on to the next sheets, then round again.
  for (let k = 0; k <= scope.length; k++) {
    const si = scope[(start + k) % scope.length];
    const sh = S.sheets[si];
    const from = k === 0 ? sel.r * sh.ncols + sel.c + 1 : 0;
    const to = k === scope.length ? sel.r * sh.ncols + sel.c + 1 : sh.rows.length * sh.ncols;
    for (let p = from; p < to; p++) {
      const r = Math.floor(p / sh.ncols), c = p % sh.ncols;
      // A cell is found by its text as the PDF printed it or as the grid shows it ("76829,23").
      const raw = sh.rows[r][c];
      if (!hasText(raw, what, exact) && (raw === '' || !hasText(shownIn(sh, c, raw).t, what, exact))) continue;
      if (si !== S.active) { saveView(); S.active = si; restoreView(); }
      sh.sel = { r, c, r2: r, c2: c };
      refresh();
      ensureVisible(r, c);
      msg.textContent = 'Bulundu: ' + (scope.length > 1 ? sh.name + ', ' : '') + 'hücre ' + colName(c) + (r + 1) + '.';
      return;
    }
  }
  msg.textContent = '“' + what + '” bulunamadı.';
}
function replaceAll() {
  const what = $('findWhat').value, by = $('findWith').value;
  const msg = $('findMsg');
  if (!what) { msg.textContent = 'Aranacak metni yazın.'; return; }
  const exact = $('findCase').checked;
  const ops = [];
  let count = 0;
  for (const si of findScope()) {
    const sh = S.sheets[si];
    const cells = [];
    sh.rows.forEach((row, r) => row.forEach((v, c) => {
      if (!hasText(v, what, exact)) return;
      const nv = replaceText(v, what, by, exact);
      if (nv !== v) cells.push([r, c, v, nv]);
    }));
    if (cells.length) { ops.push({ t: 'set', sheet: sh, cells }); count += cells.length; }
  }
  if (!count) { msg.textContent = '“' + what + '” bulunamadı; hiçbir hücre değişmedi.'; return; }
  const sh = cur();
  commit({ sheet: sh, label: 'bul ve değiştir', ops, before: { ...sh.sel }, after: { ...sh.sel } });
  msg.textContent = fmtInt(count) + ' hücrede değiştirildi. Ctrl+Z ile geri alabilirsiniz.';
  announce(msg.textContent);
}
function openFind() {
  if (!cur() || $('work').hidden) return;
  if (ed) commitEdit(true);
  $('findMsg').textContent = '';
  if (!findDlg.open) findDlg.showModal();
  $('findWhat').focus();
  $('findWhat').select();
}
$('findNext').addEventListener('click', findNext);
$('findReplace').addEventListener('click', replaceAll);
$('findClose').addEventListener('click', () => { findDlg.close(); grid.focus({ preventScroll: true }); });
$('findWhat').addEventListener('keydown', (e) => { if (e.key === 'Enter') { e.preventDefault(); findNext(); } });
$('btnFind').addEventListener('click', openFind);
document.addEventListener('keydown', (e) => {
  if (document.querySelector('dialog[open]') || !modKey(e) || e.altKey) return;
  const k = e.key.toLowerCase();
  if (k === 'h' || k === 'f') { e.preventDefault(); openFind(); }
});

// ===================================================================
// Sorting rows by a column, the header row kept in place
// ===================================================================
const collator = new Intl.Collator('tr-TR', { numeric: true, sensitivity: 'base' });
function sortRows(desc) {
  const sh = cur();
  if (!sh || sh.rows.length < 2) return;
  if (ed) commitEdit(true);
  const c = sh.sel.c;
  const keep = hasBand(sh) ? 1 : 0;
  // Numbers before texts, as Excel sorts; empty cells stay last either way.
  // Under the column's marks: rates by their fractions, dates by their days.
  const key = (v) => {
    const x = markedView(sh, c, v, false);
    if (x.k === 3) return { n: Date.UTC(x.d.y, x.d.m - 1, x.d.d) };
    return x.k === 2 ? { n: Number(x.f) } : x.k === 1 ? { s: x.t } : null;
  };
  const rows = sh.rows.slice(keep).map((row, i) => ({ row, i, k: key(row[c]) }));
  rows.sort((a, b) => {
    if (!a.k || !b.k) return (!a.k) - (!b.k) || a.i - b.i;
    let d;
    if ('n' in a.k && 'n' in b.k) d = a.k.n - b.k.n;
    else if ('n' in a.k) d = -1;
    else if ('n' in b.k) d = 1;
    else d = collator.compare(a.k.s, b.k.s);
    return (desc ? -d : d) || a.i - b.i;
  });
  // Columns kept as text or shown as percents stay so: sorting moves rows, not columns.
  const from = gridState(sh);
  const to = { ...from, rows: sh.rows.slice(0, keep).concat(rows.map((x) => x.row)) };
  commit({ sheet: sh, label: 'sıralama', ops: [{ t: 'grid', sheet: sh, from, to }], before: { ...sh.sel }, after: { ...sh.sel } });
  announce(colName(c) + ' sütununa göre ' + (desc ? 'azalan' : 'artan') + ' sıralandı' + (keep ? '; başlık satırı yerinde kaldı.' : '.'));
}
