// ===================================================================
// Tabs and sheet names
// ===================================================================
const tabsEl = $('tabs');
function kindClass(k) { return KIND_LABEL[k] ? 'kind kind-' + k : 'kind kind-other'; }
// Tabs are updated in place, so a click that activates a tab leaves the same element under the
// pointer and a double click on it still renames.
function renderTabs() {
  const kids = tabsEl.children;
  while (kids.length > S.sheets.length) tabsEl.lastChild.remove();
  S.sheets.forEach((sh, i) => {
    let b = kids[i];
    if (!b) {
      b = el('button', 'tab');
      b.type = 'button';
      b.setAttribute('role', 'tab');
      b.setAttribute('aria-controls', 'grid');
      b.append(el('span', 'tname'), el('span'), el('span', 'tsize'));
      tabsEl.appendChild(b);
    }
    b.id = 'tab-' + i;
    b.dataset.i = i;
    b.setAttribute('aria-selected', i === S.active ? 'true' : 'false');
    b.tabIndex = i === S.active ? 0 : -1;
    b.title = sh.name + ' — ' + (KIND_LABEL[sh.kind] || 'Sayfa') + ', ' + fmtInt(sh.rows.length) + ' satır, ' + sh.ncols + ' sütun. Yeniden adlandırmak için çift tıklayın.';
    const [name, kind, size] = b.children;
    if (name.textContent !== sh.name) name.textContent = sh.name;
    setClass(kind, kindClass(sh.kind));
    kind.hidden = !KIND_LABEL[sh.kind];
    setText(kind, KIND_LABEL[sh.kind] || '');
    setText(size, sh.rows.length + '×' + sh.ncols);
    size.setAttribute('aria-label', fmtInt(sh.rows.length) + ' satır, ' + sh.ncols + ' sütun');
  });
  // Brought into view when it becomes the active tab, not at every edit.
  const a = $('tab-' + S.active);
  if (a && tabsEl._shown !== a) { tabsEl._shown = a; a.scrollIntoView({ block: 'nearest', inline: 'nearest' }); }
  grid.setAttribute('aria-labelledby', 'tab-' + S.active);
  showSheetCount();
}
function saveView() {
  const sh = cur();
  if (sh) { const p = scrollPos(); sh.top = p.top; sh.left = p.left; }
}
function restoreView() {
  const sh = cur();
  if (!sh) return;
  scrollGrid(sh.top || 0, sh.left || 0);
}
function activate(i, focusTab) {
  if (i < 0 || i >= S.sheets.length) return;
  if (ed) commitEdit(true);
  if (i !== S.active) { saveView(); S.active = i; restoreView(); }
  refresh();
  if (focusTab) $('tab-' + i).focus();
}
tabsEl.addEventListener('click', (e) => {
  const t = e.target.closest('.tab');
  if (!t || e.target.closest('input')) return;
  activate(+t.dataset.i, true);
});
tabsEl.addEventListener('dblclick', (e) => {
  const t = e.target.closest('.tab');
  if (t && !e.target.closest('input')) startRename(+t.dataset.i);
});
tabsEl.addEventListener('keydown', (e) => {
  const t = e.target.closest('.tab');
  if (!t || e.target.tagName === 'INPUT') return;
  const i = +t.dataset.i, n = S.sheets.length;
  if (e.key === 'ArrowRight') { e.preventDefault(); activate((i + 1) % n, true); }
  else if (e.key === 'ArrowLeft') { e.preventDefault(); activate((i - 1 + n) % n, true); }
  else if (e.key === 'Home') { e.preventDefault(); activate(0, true); }
  else if (e.key === 'End') { e.preventDefault(); activate(n - 1, true); }
  else if (e.key === 'F2') { e.preventDefault(); startRename(i); }
  else if (e.key === 'Delete') { e.preventDefault(); deleteSheet(i); }
  else if (e.key === 'ArrowDown' || e.key === 'Enter') { if (e.key === 'ArrowDown') e.preventDefault(); grid.focus(); }
});

const bubble = $('bubble');
let bubbleTimer = 0;
function showBubble(anchor, text) {
  bubble.textContent = text;
  bubble.hidden = false;
  const r = anchor.getBoundingClientRect();
  const w = bubble.offsetWidth;
  bubble.style.left = Math.max(6, Math.min(r.left, innerWidth - w - 6)) + 'px';
  bubble.style.top = r.bottom + 6 + 'px';
  clearTimeout(bubbleTimer);
  bubbleTimer = setTimeout(hideBubble, 4500);
}
function hideBubble() { bubble.hidden = true; }

function nameProblem(name, i) {
  if (!name.trim()) return 'Sayfa adı boş olamaz.';
  if (name.startsWith("'") || name.endsWith("'")) return 'Sayfa adı kesme işaretiyle (\') başlayamaz ya da bitemez.';
  const key = foldName(name.trim());
  const clash = S.sheets.findIndex((s, j) => j !== i && foldName(s.name) === key);
  if (clash >= 0) return '“' + S.sheets[clash].name + '” adında bir sayfa zaten var (Excel, sayfa adlarında büyük-küçük harfi ve I, ı, İ, i farkını ayırt etmez).';
  return '';
}
let renaming = null;
// The name field floats over its tab: a text field inside the tab's button would be activated
// by the button's own keys.
function startRename(i) {
  if (renaming) return;
  activate(i);
  const tab = $('tab-' + i);
  if (!tab) return;
  tab.scrollIntoView({ block: 'nearest', inline: 'nearest' });
  const r = tab.getBoundingClientRect();
  const input = el('input', 'tedit');
  input.type = 'text';
  input.value = S.sheets[i].name;
  input.setAttribute('aria-label', `Sayfa adı (en fazla ${MAX_NAME} karakter)`);
  input.spellcheck = false;
  input.autocomplete = 'off';
  input.style.left = r.left + 4 + 'px';
  input.style.top = r.top + 4 + 'px';
  input.style.width = Math.max(r.width - 8, 220) + 'px';
  input.style.height = r.height - 8 + 'px';
  document.body.appendChild(input);
  renaming = { i, input };
  input.focus();
  input.select();
  input.addEventListener('input', () => {
    let v = input.value;
    let msg = '';
    if (BAD_NAME.test(v)) {
      const pos = input.selectionStart;
      const before = v.length;
      v = v.replace(BAD_NAME, '');
      input.value = v;
      const p = Math.max(0, pos - (before - v.length));
      input.setSelectionRange(p, p);
      msg = 'Sayfa adında şu karakterler kullanılamaz: \\ * ? : / [ ]';
    }
    if ([...v].length > MAX_NAME) {
      input.value = [...v].slice(0, MAX_NAME).join('');
      msg = `Sayfa adı en fazla ${MAX_NAME} karakter olabilir.`;
    }
    if (msg) showBubble(input, msg);
  });
  input.addEventListener('keydown', (e) => {
    e.stopPropagation();
    if (e.key === 'Enter') { e.preventDefault(); finishRename(true); }
    else if (e.key === 'Escape') { e.preventDefault(); finishRename(false); }
  });
  input.addEventListener('blur', () => { if (renaming && renaming.input === input) finishRename(true, true); });
}
function finishRename(keep, fromBlur) {
  if (!renaming) return;
  const { i, input } = renaming;
  const restore = () => input.remove();
  const sh = S.sheets[i];
  const name = input.value.trim();
  if (keep && name !== sh.name) {
    const problem = nameProblem(name, i);
    if (problem) {
      showBubble(input, problem);
      if (!fromBlur) return;
      renaming = null;
      restore();
      renderTabs();
      return;
    }
    renaming = null;
    hideBubble();
    restore();
    commit({ sheet: sh, label: 'sayfa adı', ops: [{ t: 'name', sheet: sh, from: sh.name, to: name }], before: { ...sh.sel }, after: { ...sh.sel } });
    announce('Sayfanın adı “' + name + '” oldu');
  } else {
    renaming = null;
    hideBubble();
    restore();
    renderTabs();
  }
  if (!fromBlur) { const t = $('tab-' + S.active); if (t) t.focus(); }
}
function deleteSheet(i) {
  const sh = S.sheets[i];
  if (!sh) return;
  if (ed) commitEdit(true);
  commit({ sheet: sh, label: 'sayfa silme', ops: [{ t: 'delS', sheet: sh, at: i }], before: { ...sh.sel }, after: { ...sh.sel } });
  showToast('“' + sh.name + '” sayfası silindi.', true);
  const t = $('tab-' + S.active);
  if (t) t.focus(); else $('btnOpen').focus();
}

