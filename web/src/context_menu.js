// ===================================================================
// Context menu
// ===================================================================
const menu = $('menu');
const MENU = [
  ['Kes', 'Ctrl+X', () => copySelection(true, true)],
  ['Kopyala', 'Ctrl+C', () => copySelection(false, true)],
  ['Yapıştır', 'Ctrl+V', () => pasteFromMenu()],
  null,
  ['Üste satır ekle', '', () => insertRows(false)],
  ['Alta satır ekle', '', () => insertRows(true)],
  ['Satırları sil', 'Ctrl+-', () => deleteRows()],
  null,
  ['Sola sütun ekle', '', () => insertCols(false)],
  ['Sağa sütun ekle', '', () => insertCols(true)],
  ['Sütunları sil', '', () => deleteCols()],
  null,
  ['Artan sırala (A→Z)', '', () => sortRows(false)],
  ['Azalan sırala (Z→A)', '', () => sortRows(true)],
  ['Bul ve değiştir', 'Ctrl+H', () => openFind()],
  null,
  ['Sütun araçları…', '', () => { const a = grid.querySelector('#cell-active'); const b = (a || grid).getBoundingClientRect(); setTimeout(() => openMenu(b.left + 10, b.bottom, COLUMN_MENU, 'Sütun araçları')); }],
  null,
  ['İçeriği temizle', 'Delete', () => clearSelection()],
];
async function pasteFromMenu() {
  let text = null;
  try { text = navigator.clipboard && navigator.clipboard.readText ? await navigator.clipboard.readText() : null; } catch (_) { text = null; }
  if (text == null) { showToast('Yapıştırmak için Ctrl+V tuşlarını kullanın.'); return; }
  pasteText(text);
}
function openMenu(x, y, items = MENU, label = 'Hücre işlemleri') {
  menu.textContent = '';
  menu.setAttribute('aria-label', label);
  for (const m of items) {
    if (!m) { menu.appendChild(el('hr')); continue; }
    // A tool that does not fit the selection is not offered.
    if (m[3] && !(cur() && m[3](cur()))) continue;
    const b = el('button');
    b.type = 'button';
    b.setAttribute('role', 'menuitem');
    b.tabIndex = -1;
    b.append(el('span', null, m[0]));
    if (m[1]) b.append(el('small', null, m[1]));
    b.addEventListener('click', () => { closeMenu(); grid.focus({ preventScroll: true }); m[2](); });
    menu.appendChild(b);
  }
  menu.hidden = false;
  const w = menu.offsetWidth, h = menu.offsetHeight;
  menu.style.left = Math.max(4, Math.min(x, innerWidth - w - 4)) + 'px';
  menu.style.top = Math.max(4, Math.min(y, innerHeight - h - 4)) + 'px';
  menu.querySelector('[role=menuitem]').focus();
}
function openMenuAtCell() {
  const a = grid.querySelector('#cell-active');
  const b = a ? a.getBoundingClientRect() : grid.getBoundingClientRect();
  openMenu(b.left + 10, b.bottom);
}
function closeMenu() { if (!menu.hidden) { menu.hidden = true; menu.textContent = ''; } }
menu.addEventListener('keydown', (e) => {
  const items = [...menu.querySelectorAll('[role=menuitem]')];
  const i = items.indexOf(document.activeElement);
  if (e.key === 'ArrowDown') { e.preventDefault(); items[(i + 1) % items.length].focus(); }
  else if (e.key === 'ArrowUp') { e.preventDefault(); items[(i - 1 + items.length) % items.length].focus(); }
  else if (e.key === 'Home') { e.preventDefault(); items[0].focus(); }
  else if (e.key === 'End') { e.preventDefault(); items[items.length - 1].focus(); }
  else if (e.key === 'Escape' || e.key === 'Tab') { e.preventDefault(); closeMenu(); grid.focus({ preventScroll: true }); }
});
document.addEventListener('mousedown', (e) => { if (!menu.hidden && !menu.contains(e.target)) closeMenu(); });

