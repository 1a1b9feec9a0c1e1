// The page's own reading of cells and its sheet-name check, against the same case tables that
// the C++ tests read (tests/rules), so the page and the writer cannot drift apart.
import { test } from 'node:test';
import assert from 'node:assert/strict';
import { readFileSync } from 'node:fs';
import vm from 'node:vm';

const src = (p) => new URL(p, import.meta.url);
const rules = (name) => JSON.parse(readFileSync(src(`../rules/${name}`), 'utf8'));

// values.js is one of the page's modules: pure functions, no document needed.
const page = vm.createContext({});
vm.runInContext(readFileSync(src('../../web/src/values.js'), 'utf8'), page);

const kindOf = (v) => (v.k === 0 ? 'empty' : v.k === 1 ? 'text' : /[.e]/.test(v.f) ? 'real' : 'integer');

test('a cell text becomes the number the workbook stores', () => {
  const cases = rules('numbers.json');
  assert.ok(cases.length > 0);
  const wrong = [];
  for (const [input, kind, form] of cases) {
    const v = page.view(input);
    if (kindOf(v) !== kind || v.f !== form) wrong.push(`${JSON.stringify(input)}: ${kindOf(v)} ${v.f}, want ${kind} ${form}`);
  }
  assert.deepEqual(wrong, []);
});

test('the page flags exactly the sheet names that the writer would rename', () => {
  const cut = (s) => [...s].slice(0, 31).join('');
  for (const { names, titles } of rules('sheet_titles.json')) {
    names.forEach((name, j) => {
      const clashes = names.slice(0, j).some((other) => page.foldName(cut(other)) === page.foldName(cut(name)));
      assert.equal(clashes, titles[j] !== cut(name), `${JSON.stringify(names)} at ${j}`);
    });
  }
});

test('"Sayıya çevir" gives the texts the writer stores as the numbers the page shows', () => {
  const cases = rules('to_numbers.json');
  const wrong = [];
  for (const [input, result, kind, form] of cases) {
    const got = page.toNumberText(input);
    if (got !== result) { wrong.push(`${JSON.stringify(input)}: ${JSON.stringify(got)}, want ${JSON.stringify(result)}`); continue; }
    if (result === null) continue;
    const v = page.view(result);
    if (kindOf(v) !== kind || v.f !== form) wrong.push(`${JSON.stringify(result)}: ${kindOf(v)} ${v.f}, want ${kind} ${form}`);
  }
  assert.deepEqual(wrong, []);
});

test('"Tarihe çevir" reads as dates exactly the texts the writer stores as days', () => {
  const iso = (d) => d && `${d.y}-${String(d.m).padStart(2, '0')}-${String(d.d).padStart(2, '0')}`;
  const wrong = [];
  for (const [input, want] of rules('dates.json')) {
    const got = iso(page.parseDate(input));
    if ((got || null) !== want) wrong.push(`${JSON.stringify(input)}: ${got}, want ${want}`);
  }
  assert.deepEqual(wrong, []);
});

test('counts take the Turkish possessive by the sound of their last word', () => {
  const got = [0, 1, 2, 3, 6, 9, 10, 12, 20, 40, 60, 100, 1000, 2000000].map((n) => page.countOf(n));
  assert.deepEqual(got, ["0'ı", "1'i", "2'si", "3'ü", "6'sı", "9'u", "10'u", "12'si", "20'si", "40'ı", "60'ı", "100'ü", "1.000'i", "2.000.000'u"]);
});

test('the page finds the same checks as the service on the shared cases', () => {
  const checks = vm.createContext({});
  vm.runInContext(readFileSync(src('../../web/src/values.js'), 'utf8') + readFileSync(src('../../web/src/checks.js'), 'utf8') +
                  '\nthis.findChecks = findChecks;', checks);
  const order = (list) => Array.from(list, (c) => JSON.stringify([c.kind, c.columns, c.held, c.failed_rows])).sort();
  const cases = rules('checks.json');
  assert.ok(cases.length >= 10);
  for (const c of cases) assert.deepEqual(order(checks.findChecks(c.rows)), order(c.checks), c.name);
});
