// ===================================================================
// Checks: the arithmetic a sheet carries, found from its own numbers (the service's rules,
// run again here as the user edits; both read the cases of tests/rules/checks.json)
// ===================================================================
const CK = {
  MIN_NUMBERS: 3, MAX_ROW_EVIDENCE: 4, MIN_EVIDENCE: 8, MIN_INFORMATIVE: 3, HELD_PER_FAILED: 2,
  MAX_COLUMNS: 16, MAX_RATE: 100, WHOLE: 100,
  TOTAL_WORDS: ['toplam', 'total', 'yekün', 'yekun'],
  SUMMARY_WORDS: ['kdv', 'matrah', 'devir', 'devreden', 'nakli', 'vat', 'iskonto'],
  NAMES: { balance: 'bakiye', product: 'çarpım', rate: 'oran', sum: 'toplama', total: 'toplam', percent: 'yüzde' },
};
function ckTrim(s) { return String(s).replace(TRIM_RE, ''); }
function ckDecimals(s) {
  const comma = s.lastIndexOf(','), point = s.lastIndexOf('.');
  let from = -1;
  if (comma >= 0) from = comma;
  else if (point >= 0 && s.length - point - 1 !== 3) from = point;
  if (from < 0) return 0;
  let n = 0;
  for (let i = from + 1; i < s.length && s[i] >= '0' && s[i] <= '9'; i++) n++;
  return n;
}
// A cell as a number {value, decimals, percent}, with "₺", "TL" or "%" beside it set aside;
// remembered by text, since the whole sheet is read again after every edit.
const ckSeen = new Map();
function ckNumber(text) {
  const key = text == null ? '' : String(text);
  if (ckSeen.has(key)) return ckSeen.get(key);
  if (ckSeen.size > 200000) ckSeen.clear();
  const n = ckRead(key);
  ckSeen.set(key, n);
  return n;
}
function ckRead(text) {
  let s = ckTrim(text == null ? '' : text);
  if (!s) return null;
  let percent = false;
  const pre = (p) => { if (s.startsWith(p)) { s = ckTrim(s.slice(p.length)); return true; } return false; };
  const suf = (p) => { if (s.endsWith(p)) { s = ckTrim(s.slice(0, s.length - p.length)); return true; } return false; };
  for (let again = true; again;) {
    again = pre('₺') || suf('₺') || pre('TL') || suf('TL');
    if (pre('%') || suf('%')) percent = again = true;
  }
  const v = view(s);
  if (v.k !== 2) return null;
  const value = Number(v.f);
  if (!Number.isFinite(value)) return null;
  const decimals = /[.e]/.test(v.f) ? ckDecimals(s) : 0;
  const half = 0.5 * Math.pow(10, -decimals);
  return { value, decimals, percent, half, operand: decimals === 0 ? 0 : half };
}
const ckHalf = (n) => n.half;
const ckOperand = (n) => n.operand;
function ckEvidence(tol, range) {
  if (tol <= 0 || range <= 2 * tol) return 0;
  return Math.min(CK.MAX_ROW_EVIDENCE, Math.log10(range / (2 * tol)));
}
// As the service: a relation holding on none of its first PROBE rows is tried no further.
const CK_PROBE = 20;
const ckHopeless = (tests) => tests.length === CK_PROBE && !tests.some((t) => t.holds);
const ckHeld = (tests) => tests.filter((t) => t.holds).length;
function ckEstablished(tests) {
  let evidence = 0, informative = 0;
  for (const t of tests) if (t.holds && t.informative) { evidence += t.evidence; informative++; }
  const held = ckHeld(tests);
  return informative >= CK.MIN_INFORMATIVE && evidence >= CK.MIN_EVIDENCE && held >= CK.HELD_PER_FAILED * (tests.length - held);
}
function ckCheck(kind, columns, tests) {
  return { kind, columns, held: ckHeld(tests), failed_rows: tests.filter((t) => !t.holds).map((t) => t.row) };
}
const ckAt = (g, r, c) => (c < g[r].length ? g[r][c] : null);
function ckSpread(g, c) {
  let lo = 0, hi = 0, any = false;
  for (const row of g) {
    const n = c < row.length ? row[c] : null;
    if (!n) continue;
    lo = any ? Math.min(lo, n.value) : n.value;
    hi = any ? Math.max(hi, n.value) : n.value;
    any = true;
  }
  return hi - lo;
}

// A running balance, by one layout of amount columns.
function ckBalanceTests(g, l, range) {
  const tests = [];
  let prev = null, pending = { any: false, amount: 0, tol: 0 };
  const movement = (r) => {
    let m = { any: false, amount: 0, tol: 0 };
    const inn = ckAt(g, r, l.credit);
    if (inn) m = { any: true, amount: l.sign * inn.value, tol: ckOperand(inn) };
    if (!l.pair) return m;
    const out = ckAt(g, r, l.debit);
    if (out) { m.any = true; m.amount -= out.value; m.tol += ckOperand(out); }
    return m;
  };
  for (let r = 0; r < g.length; r++) {
    const own = movement(r);
    const bal = ckAt(g, r, l.balance);
    if (!bal) {
      if (own.any && prev) pending = { any: true, amount: pending.amount + own.amount, tol: pending.tol + own.tol };
      continue;
    }
    if (!own.any || !prev) { prev = bal; pending = { any: false, amount: 0, tol: 0 }; continue; }
    const tol = own.tol + pending.tol + ckHalf(bal) + ckOperand(prev) + 1e-9 * Math.abs(bal.value);
    let delta = bal.value - (prev.value + pending.amount + own.amount);
    if (Math.abs(delta) > tol && pending.any && Math.abs(bal.value - prev.value - own.amount) <= tol) delta = 0;
    const repeated = Math.abs(bal.value - prev.value) <= tol;
    if (Math.abs(delta) > tol && repeated) { pending = { any: false, amount: 0, tol: 0 }; continue; }
    tests.push({ row: r, holds: Math.abs(delta) <= tol, informative: own.amount !== 0, evidence: ckEvidence(tol, range), delta, from: 0 });
    if (ckHopeless(tests)) return [];
    prev = bal;
    pending = { any: false, amount: 0, tol: 0 };
  }
  for (let i = 0; i + 1 < tests.length; i++) {
    const a = tests[i], b = tests[i + 1];
    if (!a.holds && !b.holds && Math.abs(a.delta + b.delta) <= 1e-6 * Math.max(1, Math.abs(a.delta))) b.holds = true;
  }
  return tests;
}
function ckBalance(g, cols) {
  let best = null;
  const spreads = new Map(cols.map((c) => [c, ckSpread(g, c)]));
  const better = (a, b) => {
    const ha = ckHeld(a), hb = ckHeld(b);
    return ha !== hb ? ha > hb : a.length - ha < b.length - hb;
  };
  const consider = (l, columns) => {
    const tests = ckBalanceTests(g, l, spreads.get(l.balance));
    if (!ckEstablished(tests) || (best && !better(tests, best.tests))) return;
    best = { found: ckCheck('balance', columns, tests), tests };
  };
  for (const b of cols) {
    for (const a of cols) {
      if (a === b) continue;
      for (const sign of [1, -1]) consider({ debit: 0, credit: a, balance: b, pair: false, sign }, [a, b]);
    }
    for (const d of cols) for (const c of cols) {
      if (d === b || c === b || d === c) continue;
      consider({ debit: d, credit: c, balance: b, pair: true, sign: 1 }, [Math.min(c, d), Math.max(c, d), b]);
    }
  }
  return best;
}

// Relations inside a row: a product, a sum, a rate applied to a base.
function ckRowTests(g, skip, a, b, c, f, range) {
  const tests = [];
  for (let r = 0; r < g.length; r++) {
    const x = ckAt(g, r, a), y = ckAt(g, r, b), z = ckAt(g, r, c);
    if (!x || !y || !z || skip[r]) continue;
    const e = f(x, y);
    const tol = e.tol + ckHalf(z) + 1e-9 * Math.abs(z.value);
    const delta = z.value - e.value;
    tests.push({ row: r, holds: Math.abs(delta) <= tol, informative: e.informative && z.value !== 0, evidence: ckEvidence(tol, range), delta, from: 0 });
    if (ckHopeless(tests)) return [];
  }
  return tests;
}
function ckProduct(a, b) {
  const ta = ckOperand(a), tb = ckOperand(b);
  return { value: a.value * b.value, tol: Math.abs(b.value) * ta + Math.abs(a.value) * tb + ta * tb,
    informative: a.value !== 0 && b.value !== 0 && Math.abs(a.value) !== 1 && Math.abs(b.value) !== 1 };
}
function ckSum(a, b) { return { value: a.value + b.value, tol: ckOperand(a) + ckOperand(b), informative: a.value !== 0 && b.value !== 0 }; }
const CK_RATE_FORMS = [(r) => r, (r) => 1 - r, (r) => 1 + r];
function ckApplied(factor) {
  return (base, rate) => {
    const f = factor(rate.value / 100);
    return { value: base.value * f, tol: Math.abs(f) * ckOperand(base) + Math.abs(base.value) * ckOperand(rate) / 100,
      informative: base.value !== 0 && rate.value !== 0 };
  };
}
function ckRateColumn(g, c) {
  let marked = false, within = true;
  for (const row of g) {
    const n = c < row.length ? row[c] : null;
    if (!n) continue;
    marked = marked || n.percent;
    within = within && n.value >= 0 && n.value <= CK.MAX_RATE;
  }
  return marked || within;
}
function ckRowRelations(g, skip, cols) {
  const found = [];
  const rates = new Set(cols.filter((c) => ckRateColumn(g, c)));
  const keep = (kind, columns, tests) => { if (ckEstablished(tests)) found.push({ found: ckCheck(kind, columns, tests), tests }); };
  for (const c of cols) {
    const range = ckSpread(g, c);
    for (let i = 0; i < cols.length; i++) {
      const a = cols[i];
      if (a === c) continue;
      for (let j = i + 1; j < cols.length; j++) {
        const b = cols[j];
        if (b === c) continue;
        keep('product', [a, b, c], ckRowTests(g, skip, a, b, c, ckProduct, range));
        keep('sum', [a, b, c], ckRowTests(g, skip, a, b, c, ckSum, range));
      }
      for (const r of cols) {
        if (r === c || r === a || !rates.has(r)) continue;
        let best = null;
        for (const form of CK_RATE_FORMS) {
          const tests = ckRowTests(g, skip, a, r, c, ckApplied(form), range);
          if (ckEstablished(tests) && (!best || ckHeld(tests) > best.found.held)) best = { found: ckCheck('rate', [a, r, c], tests), tests };
        }
        if (best) found.push(best);
      }
    }
  }
  return found;
}

// Totals rows, VAT lines and shares of 100.
const ckLower = (s) => s.replace(/[A-Z]/g, (c) => c.toLowerCase()).replace(/Ü/g, 'ü');
function ckHasWord(row, words) {
  for (const cell of row) {
    if (ckNumber(cell)) continue;
    const low = ckLower(String(cell));
    if (words.some((w) => low.includes(w))) return true;
  }
  return false;
}
function ckLabelRate(row) {
  for (const cell of row) {
    const s = String(cell), at = s.indexOf('%');
    if (at < 0 || ckNumber(s)) continue;
    let end = at + 1;
    while (end < s.length && /[0-9,.]/.test(s[end])) end++;
    const n = ckNumber(s.slice(at + 1, end));
    if (n) return n;
  }
  return null;
}
const ckFilled = (row) => row.filter((s) => ckTrim(s) !== '').length;
const ckNear = (v, want, tol) => Math.abs(v.value - want) <= tol + ckHalf(v) + 1e-9 * Math.abs(v.value);
function ckSumOfLast(terms, v, minTerms, extra = 0, baseTol = 0) {
  let best = { held: false, delta: 0, from: 0 }, any = false, sum = extra, tol = baseTol;
  for (let n = 1; n <= terms.length; n++) {
    const t = terms[terms.length - n];
    sum += t.value;
    tol += t.tol;
    if (n < minTerms) continue;
    const delta = v.value - sum;
    if (ckNear(v, sum, tol)) return { held: true, delta, from: t.row };
    if (!any || Math.abs(delta) < Math.abs(best.delta)) best = { held: false, delta, from: t.row };
    any = true;
  }
  return best;
}
function ckWalkColumn(rows, g, j, labels, fills) {
  const out = { tests: [], labelled: [] };
  let block = [], all = [], lastTotal = null;
  const width = rows.length ? rows[0].length : 0;
  for (let r = 0; r < g.length; r++) {
    const v = ckAt(g, r, j);
    if (!v) continue;
    const labelled = labels[r];
    if (labelled || 2 * fills[r] <= width) {
      let by = ckSumOfLast(block, v, labelled ? 1 : 2);
      if (!by.held && all.length > block.length) { const whole = ckSumOfLast(all, v, 2); if (whole.held) by = whole; }
      if (!by.held && lastTotal && block.length) {
        const after = ckSumOfLast(block, v, block.length, lastTotal.value, ckOperand(lastTotal));
        if (after.held) by = after;
      }
      if (by.held || (labelled && block.length)) {
        if (by.held || block.length >= 2) {
          out.tests.push({ row: r, holds: by.held, informative: true, evidence: ckEvidence(ckHalf(v), Math.abs(v.value)), delta: by.delta, from: by.from });
          out.labelled.push(labelled);
        }
        lastTotal = v;
        block = [];
        continue;
      }
      const rate = lastTotal ? ckLabelRate(rows[r]) : null;
      if (rate && ckNear(v, lastTotal.value * rate.value / 100, Math.abs(lastTotal.value) * ckOperand(rate) / 100 + ckOperand(lastTotal))) {
        out.tests.push({ row: r, holds: true, informative: true, evidence: ckEvidence(ckHalf(v), Math.abs(v.value)), delta: 0, from: r });
        out.labelled.push(true);
      }
    }
    block.push({ value: v.value, tol: ckOperand(v), row: r });
    all.push(block[block.length - 1]);
  }
  return out;
}
function ckTotals(rows, g, cols, facts) {
  const per = [], rowHeld = new Array(rows.length).fill(false);
  let labelledHeld = false, unlabelled = 0;
  const labels = facts.map((f) => f.label), fills = facts.map((f) => f.filled);
  for (const j of cols) {
    const t = ckWalkColumn(rows, g, j, labels, fills);
    per.push(t);
    t.tests.forEach((x, i) => {
      if (!x.holds) return;
      rowHeld[x.row] = true;
      if (t.labelled[i]) labelledHeld = true; else unlabelled += x.evidence;
    });
  }
  const out = [];
  if (!labelledHeld && unlabelled < CK.MIN_EVIDENCE) return out;
  cols.forEach((j, k) => {
    const columnHeld = ckHeld(per[k].tests) > 0;
    const kept = per[k].tests.filter((t) => t.holds || columnHeld || rowHeld[t.row]);
    if (kept.length) out.push({ found: ckCheck('total', [j], kept), tests: kept });
  });
  return out;
}
function ckShares(rows, g, column, summary) {
  let sum = 0, tol = 0, n = 0, marked = false;
  for (const row of rows) if (column < row.length && !ckNumber(row[column]) && String(row[column]).includes('%')) marked = true;
  const tests = [];
  for (let r = 0; r < g.length; r++) {
    const v = ckAt(g, r, column);
    if (!v || summary[r]) continue;
    if (v.value < 0 || v.value > CK.WHOLE) return null;
    marked = marked || v.percent;
    sum += v.value;
    tol += ckHalf(v);
    n++;
    tests.push({ row: r, holds: true, informative: true, evidence: 0, delta: 0, from: r });
  }
  if (!marked || n < 3 || Math.abs(sum - CK.WHOLE) > tol) return null;
  return { found: ckCheck('percent', [column], tests), tests };
}
function ckExplainTotals(found) {
  for (const t of found) {
    if (t.found.kind !== 'total') continue;
    const j = t.found.columns[0];
    t.tests = t.tests.filter((total) => {
      if (total.holds) return true;
      let inner = 0, any = false;
      for (const r of found) {
        if (r.found.kind === 'total' || r.found.kind === 'balance' || r.found.columns[r.found.columns.length - 1] !== j) continue;
        for (const row of r.tests) if (!row.holds && row.row >= total.from && row.row < total.row) { inner += row.delta; any = true; }
      }
      return !(any && Math.abs(total.delta + inner) <= 1e-6 * Math.max(1, Math.abs(total.delta)));
    });
    t.found = ckCheck(t.found.kind, t.found.columns, t.tests);
  }
  return found.filter((t) => t.tests.length);
}

// Each row's numbers and labels, kept with the row and read again only where a cell changed.
const ckRows = new WeakMap();
function ckRowFacts(row) {
  let f = ckRows.get(row);
  if (!f) { f = { texts: [], nums: [], label: false, summary: false, filled: 0 }; ckRows.set(row, f); }
  let changed = f.texts.length !== row.length;
  for (let i = 0; i < row.length; i++) if (f.texts[i] !== row[i]) { f.texts[i] = row[i]; f.nums[i] = ckNumber(row[i]); changed = true; }
  if (changed) {
    f.texts.length = f.nums.length = row.length;
    f.label = ckHasWord(row, CK.TOTAL_WORDS);
    f.summary = f.label || ckHasWord(row, CK.SUMMARY_WORDS);
    f.filled = ckFilled(row);
  }
  return f;
}

// Every relation of a sheet's rows (cell texts), as the service's answer gives them.
function findChecks(rows) {
  const facts = rows.map(ckRowFacts);
  const g = facts.map((f) => f.nums);
  const count = [];
  for (const r of g) for (let c = 0; c < r.length; c++) count[c] = (count[c] || 0) + (r[c] ? 1 : 0);
  let cols = [];
  for (let c = 0; c < count.length; c++) if ((count[c] || 0) >= CK.MIN_NUMBERS) cols.push(c);
  cols = cols.slice(0, CK.MAX_COLUMNS);
  const summary = facts.map((f) => f.summary);
  let found = [];
  const b = ckBalance(g, cols);
  if (b) found.push(b);
  found.push(...ckRowRelations(g, summary, cols));
  const additive = b ? cols.filter((c) => c !== b.found.columns[b.found.columns.length - 1]) : cols;
  found.push(...ckTotals(rows, g, additive, facts));
  for (const c of cols) { const p = ckShares(rows, g, c, summary); if (p) found.push(p); }
  found = ckExplainTotals(found);
  return found.map((t) => t.found);
}
