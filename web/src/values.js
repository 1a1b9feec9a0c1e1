// ===================================================================
// Cell values as the workbook will store them (the engine's `clean`)
// ===================================================================
const WS = '\\t\\n\\v\\f\\r \\u0085\\u00a0\\u1680\\u2000-\\u200a\\u2028\\u2029\\u202f\\u205f\\u3000';
const TRIM_RE = new RegExp('^[' + WS + ']+|[' + WS + ']+$', 'g');
const NUM_TR = /^-?\p{Nd}{1,3}(?:\.\p{Nd}{3})*(?:,\p{Nd}+)?$/u;
const NUM_PLAIN = /^-?\p{Nd}+(?:\.\p{Nd}+)?$/u;
const ND = /\p{Nd}/u;
const IDENTIFIER = /^-?(?:0\d|\d{12,}$)/;
let digitZeros = null;

// Unicode decimal digits come in runs of ten; the value is the distance from the run's zero.
function digitValue(cp) {
  if (!digitZeros) {
    digitZeros = [];
    let run = -1;
    for (let c = 0; c <= 0x1ffff; c++) {
      if (ND.test(String.fromCodePoint(c))) {
        if (run < 0) run = c;
        if ((c - run) % 10 === 0) digitZeros.push(c);
      } else run = -1;
    }
  }
  let lo = 0, hi = digitZeros.length - 1;
  while (lo < hi) { const m = (lo + hi + 1) >> 1; if (digitZeros[m] <= cp) lo = m; else hi = m - 1; }
  return cp - digitZeros[lo];
}
function asciiDigits(s) {
  if (/^[\x00-\x7f]*$/.test(s)) return s;
  let out = '';
  for (const ch of s) out += ND.test(ch) ? String(digitValue(ch.codePointAt(0))) : ch;
  return out;
}

// The text form of a real: shortest round trip, ".0" on whole values, exponent form outside 1e-4..1e16.
function realText(x) {
  if (x === 0) return Object.is(x, -0) ? '-0.0' : '0.0';
  const e = x.toExponential();
  const exp = parseInt(e.slice(e.indexOf('e') + 1), 10);
  if (exp < -4 || exp >= 16) {
    const m = e.slice(0, e.indexOf('e'));
    const a = Math.abs(exp);
    return m + 'e' + (exp < 0 ? '-' : '+') + (a < 10 ? '0' : '') + a;
  }
  const s = String(x);
  return Number.isInteger(x) ? s + '.0' : s;
}

// What the workbook stores for one cell text: {k: 0 empty | 1 text | 2 number, t: shown text, len: width measure}.
function view(raw) {
  if (raw == null || raw === '') return EMPTY;
  const s = String(raw).replace(/\n/g, ' ').replace(TRIM_RE, '');
  if (!s) return EMPTY;
  const c = s.replace(/ /g, '');
  // Identifiers keep their digits: a 0 before another digit, or 12 digits and more without
  // "." or "," (a number typed as a number has no leading zero left to keep).
  if (typeof raw === 'string' && IDENTIFIER.test(asciiDigits(c))) return { k: 1, t: s, len: [...s].length, f: s };
  if (NUM_TR.test(c) && (c.indexOf(',') >= 0 || c.indexOf('.') >= 0)) {
    const x = Number(asciiDigits(c).replace(/\./g, '').replace(',', '.'));
    return numberView(x, true);
  }
  if (NUM_PLAIN.test(c)) {
    const x = Number(asciiDigits(c));
    return numberView(x, !Number.isInteger(x));
  }
  return { k: 1, t: s, len: [...s].length, f: s };
}
const EMPTY = { k: 0, t: '', len: 0, f: '' };
// With CSV chosen the grid shows what the CSV file will hold: every cell's text as it is,
// untrimmed and never read as a number.
let csvShown = false;
function shown(raw) {
  if (!csvShown) return view(raw);
  if (raw == null || raw === '') return EMPTY;
  const s = String(raw);
  return { k: 1, t: s, len: [...s].length, f: s };
}
// The marks a column can carry; every tool that moves columns moves these with them.
const MARKS = ['textCols', 'pctCols', 'dateCols'];
const marked = (sh, key, c) => !!(sh[key] && sh[key][c]);
// A column kept as text shows, and is saved, as typed. In a column of rates a cell that reads
// as a rate ("%20") keeps its text and is saved as its fraction with the percent format; its
// other numbers stay General, so the mark goes wherever such a cell goes. In a date column a
// date ("31/12/24") is saved as an Excel date shown "31.12.2024".
function shownIn(sh, c, raw) { return markedView(sh, c, raw, csvShown); }
function markedView(sh, c, raw, csv) {
  if (raw == null || raw === '') return EMPTY;
  if (marked(sh, 'textCols', c)) {
    const s = String(raw);
    return { k: 1, t: s, len: [...s].length, f: s };
  }
  const frac = rateFraction(sh, c, raw);
  if (frac !== null) {
    if (csv) return shownCsv(frac);
    const v = view(frac);
    const t = percentText(v.f);
    return { ...v, t, len: [...t].length };
  }
  if (csv) return shownCsv(raw);
  const d = marked(sh, 'dateCols', c) ? parseDate(raw) : null;
  if (d) { const t = dateText(d); return { k: 3, t, len: t.length, f: t, d }; }
  return view(raw);
}
function shownCsv(raw) {
  const s = String(raw);
  return { k: 1, t: s, len: [...s].length, f: s };
}
// The fraction text a rate cell of a column of rates is saved as; null for any other cell.
function rateFraction(sh, c, raw) {
  if (!marked(sh, 'pctCols', c) || !isRate(raw)) return null;
  return toNumberText(raw);
}
// The text sent for a cell: a rate goes as its fraction, everything else as typed.
function savedText(sh, c, raw) {
  const f = rateFraction(sh, c, raw);
  return f === null ? raw : f;
}

// "Tarihe çevir": a day, month and year with "." or "/" between them; a two-digit year is
// read as Excel reads it (00–29 in the 2000s, 30–99 in the 1900s). Null: no real date.
const DATE_RE = /^(\d{1,2})([./])(\d{1,2})\2(\d{4}|\d{2})$/;
const TWO_DIGIT_PIVOT = 30;
function parseDate(raw) {
  const m = DATE_RE.exec(String(raw ?? '').replace(/\n/g, ' ').replace(TRIM_RE, ''));
  if (!m) return null;
  const d = +m[1], mo = +m[3];
  let y = +m[4];
  if (m[4].length === 2) y += y < TWO_DIGIT_PIVOT ? 2000 : 1900;
  // Excel's dates begin in 1900; its calendar has no 29 February 1900 that we would write.
  if (y < 1900 || y > 9999 || mo < 1 || mo > 12 || d < 1) return null;
  const days = [31, y % 4 === 0 && (y % 100 !== 0 || y % 400 === 0) ? 29 : 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31];
  if (d > days[mo - 1]) return null;
  return { y, m: mo, d };
}
const two = (n) => (n < 10 ? '0' : '') + n;
function dateText(x) { return two(x.d) + '.' + two(x.m) + '.' + x.y; }

// The Turkish possessive after a count, by the sound of its last word: "2'si", "10'u", "40'ı".
function countOf(n) {
  const UNITS = ['', "'i", "'si", "'ü", "'ü", "'i", "'sı", "'si", "'i", "'u"];
  const TENS = ['', "'u", "'si", "'u", "'ı", "'si", "'ı", "'i", "'i", "'ı"];
  let end;
  if (n === 0) end = "'ı";
  else if (n % 10) end = UNITS[n % 10];
  else if (n % 100) end = TENS[(n % 100) / 10];
  else if (n % 1000) end = "'ü";
  else if (n % 1e6) end = "'i";
  else if (n % 1e9) end = "'u";
  else end = "'ı";
  return n.toLocaleString('tr-TR') + end;
}
// "%20", "%7,5", "%-3": the workbook's "0%" / "0.0%" / "0.00%" formats as a Turkish Excel shows them.
function percentText(f) {
  const x = Math.round(Number(f) * 10000) / 100;
  return '%' + String(Object.is(x, -0) ? 0 : x).replace('.', ',');
}
function numberView(x, real) {
  const form = real ? realText(x) : String(Object.is(x, -0) ? 0 : x);
  // Shown the way Excel shows a General number in Turkish: decimal comma, no ".0".
  let shown = realText(x === 0 ? 0 : x);
  if (/^-?\d+\.0$/.test(shown)) shown = shown.slice(0, -2);
  shown = shown.replace('.', ',');
  return { k: 2, t: shown, len: [...form].length, f: form };
}

// The key under which the workbook writer compares sheet titles, as Excel does: letter case
// folded for Latin, Greek and Cyrillic, with the Turkish I, ı, İ and i all alike.
function foldCp(c) {
  if (c < 0x80) return c >= 0x41 && c <= 0x5a ? c + 0x20 : c;
  if (c === 0x130 || c === 0x131) return 0x69;
  if (c >= 0xc0 && c <= 0xde && c !== 0xd7) return c + 0x20;
  if (c >= 0x100 && c <= 0x17f) {
    if (c === 0x178) return 0xff;
    if (c === 0x17f) return 0x73;
    const upperEven = c <= 0x137 || (c >= 0x14a && c <= 0x177);
    const upperOdd = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17e);
    if ((upperEven && c % 2 === 0) || (upperOdd && c % 2 === 1)) return c + 1;
    return c;
  }
  if (c === 0x386) return 0x3ac;
  if (c >= 0x388 && c <= 0x38a) return c + 0x25;
  if (c === 0x38c) return 0x3cc;
  if (c === 0x38e || c === 0x38f) return c + 0x3f;
  if (c >= 0x391 && c <= 0x3ab) return c + 0x20;
  if (c === 0x3c2) return 0x3c3;
  if (c >= 0x400 && c <= 0x40f) return c + 0x50;
  if (c >= 0x410 && c <= 0x42f) return c + 0x20;
  if (c >= 0x460 && c <= 0x4ff && c !== 0x4c0 && c % 2 === 0 && !(c >= 0x482 && c <= 0x489) &&
      !(c >= 0x4c1 && c <= 0x4ce)) return c + 1;
  if (c >= 0x4c1 && c <= 0x4ce && c % 2 === 1) return c + 1;
  if (c === 0x4c0) return 0x4cf;
  if (c >= 0xff21 && c <= 0xff3a) return c + 0x20;
  return c;
}
function foldName(s) {
  let out = '';
  for (const ch of s) out += String.fromCodePoint(foldCp(ch.codePointAt(0)));
  return out;
}


// "Sayıya çevir": a price written with its currency, or a rate written with "%", becomes the
// bare number in the Turkish notation, which the workbook stores as a number. A rate becomes
// its fraction ("%20" is 0,2), as Excel stores a percentage typed into a cell, so that
// =B2*C2 gives 20 per cent of B2. Null: the text is no such number and stays as it is.
const isRate = (raw) => /^%|%$/.test(String(raw ?? '').replace(/\n/g, ' ').replace(TRIM_RE, ''));
const CUR_HEAD = /^(?:₺|TL|TRY)\s*/iu, CUR_TAIL = /\s*(?:₺|TL|TRY)$/iu;
function toNumberText(raw) {
  let s = String(raw ?? '').replace(/\n/g, ' ').replace(TRIM_RE, '');
  const pct = /^%|%$/.test(s);
  s = pct ? s.replace(/^%\s*|\s*%$/g, '') : s.replace(CUR_HEAD, '').replace(CUR_TAIL, '');
  if (!s || view(s).k !== 2) return null;
  if (!pct) return s;
  const f = view(s).f;
  if (/e/i.test(f)) return null;
  // The decimal point moves two places on the digits themselves: no rounding on the way.
  const neg = f.startsWith('-');
  let [int, frac = ''] = f.replace('-', '').split('.');
  int = int.padStart(3, '0');
  frac = (int.slice(-2) + frac).replace(/0+$/, '');
  int = int.slice(0, -2).replace(/^0+(?=\d)/, '');
  const grouped = int.replace(/\B(?=(\d{3})+(?!\d))/g, '.');
  const out = grouped + (frac ? ',' + frac : '');
  return (neg && out !== '0' ? '-' : '') + out;
}
