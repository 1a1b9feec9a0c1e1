// Whole-sheet edits and the save at 20,000 rows × 10 columns, in Debian's chromium against the
// real varneko-server: each tool from its event to the end of the next frame, and a save
// through the page (click to answer shown) against the same request sent by this script to
// the service alone, alternately. The driver's routes stand only while a page loads and a
// document opens: with any route in place every request of the page, the save's megabytes
// included, travels through the driver before it may leave, which the window never does.
//
// usage: node bench/page/bench_edits.mjs [build dir] [rounds]   (from the repository; run by hand)
//        VARNEKO_BENCH_PAGE=old/index.html node bench/page/bench_edits.mjs   (another page)
import { spawn } from 'node:child_process';
import { mkdtempSync, mkdirSync, readFileSync, rmSync } from 'node:fs';
import { createRequire } from 'node:module';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), '../..');
const require = createRequire(path.join(ROOT, 'tests/web/package.json'));
const { chromium } = require('playwright-core');
const BUILD = path.resolve(process.argv[2] || path.join(ROOT, 'build'));
const ROUNDS = Number(process.argv[3]) || 3;
const BASE = 'http://127.0.0.1:8799/';
const ROWS = 20000, COLS = 10;

const tmp = mkdtempSync(path.join(os.tmpdir(), 'varneko-bench-'));
mkdirSync(path.join(tmp, 'home/Downloads'), { recursive: true });
const server = spawn(path.join(BUILD, 'bin/varneko-server'), [], {
  env: { ...process.env, HOME: path.join(tmp, 'home'), VARNEKO_UPDATE_URL: 'http://127.0.0.1:9/' },
  stdio: 'ignore',
});
let browser;
try {
  for (let i = 0; ; i++) {
    if (await fetch(BASE).then((r) => r.ok, () => false)) break;
    if (i > 100) throw new Error('varneko-server did not answer on ' + BASE);
    await new Promise((r) => setTimeout(r, 100));
  }
  browser = await chromium.launch({ executablePath: '/usr/bin/chromium', headless: true,
    args: ['--no-sandbox', '--disable-gpu', '--no-first-run'] });
  const page = await browser.newPage({ viewport: { width: 1920, height: 1080 }, locale: 'tr-TR' });
  if (process.env.VARNEKO_BENCH_PAGE) {
    const html = readFileSync(process.env.VARNEKO_BENCH_PAGE, 'utf8');
    await page.route(BASE, (route) => route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: html }));
  }
  await page.goto(BASE);
  await page.unrouteAll();

  const head = Array.from({ length: COLS }, (_, c) => 'Başlık ' + (c + 1));
  const body = (tag) => Array.from({ length: ROWS - 1 }, (_, i) => Array.from({ length: COLS }, (_, c) => (c === 0 ? String(i + 1)
    : c % 3 === 0 ? ((i + 1) * 1.25).toFixed(2).replace('.', ',') : c === 5 ? '%' + (i % 20) : tag + ' ' + (i + 1) + '-' + c)));
  const answer = { filename: 'buyuk', ocr_available: true, ocr_used: false, profile: null, scanned: false,
    sheets: [{ kind: 'table', name: 'S1', rows: [head, ...body('Ürün')] }, { kind: 'table', name: 'S2', rows: [head, ...body('Ürün')] }] };
  const open = async () => {
    await page.route((url) => url.pathname === '/api/read',
      (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) }));
    await page.setInputFiles('#fileInput', { name: 'buyuk.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n') });
    await page.waitForFunction(() => document.querySelectorAll('#tabs [role=tab]').length === 2 && !document.getElementById('busy').offsetParent);
    await page.unrouteAll();
    await page.locator('#grid').focus();
  };
  const tsv = body('Yapıştırılan').map((r) => r.join('\t')).join('\r\n');
  // The actions, as the toolbar, the column tools and the cell menu run them (the selection is B2).
  const install = () => {
    const menuItem = (name) => [...document.querySelectorAll('#menu [role=menuitem]')].find((b) => b.textContent.includes(name)).click();
    const colTool = (name) => () => { document.getElementById('btnCols').click(); menuItem(name); };
    const cellMenu = (name) => () => {
      const cell = document.querySelector('#gbody .grow-r > .c[data-c="1"]');
      const c = cell.getBoundingClientRect();
      cell.dispatchEvent(new MouseEvent('contextmenu', { bubbles: true, cancelable: true, clientX: c.left + 5, clientY: c.top + 5 }));
      menuItem(name);
    };
    window.__steps = {
      'paste 20,000 × 10': (text) => {
        const dt = new DataTransfer();
        dt.setData('text/plain', text);
        document.getElementById('grid').dispatchEvent(new ClipboardEvent('paste', { clipboardData: dt, bubbles: true, cancelable: true }));
      },
      'replace all (every cell of both sheets)': () => {
        document.getElementById('btnFind').click();
        document.getElementById('findAll').checked = true;
        document.getElementById('findWhat').value = '-';
        document.getElementById('findWith').value = '/';
        document.getElementById('findReplace').click();
        document.getElementById('findClose').click();
      },
      'sort (descending)': cellMenu('Azalan sırala'),
      'split at the first space': colTool('İlk boşluktan böl'),
      'merge with the column to the right': colTool('Sağdaki sütunla birleştir'),
      'to numbers': colTool('Sayıya çevir'),
      'join the two sheets': () => [...document.querySelectorAll('.notice button')].find((b) => b.textContent === 'Hepsini birleştir').click(),
      'undo': () => document.getElementById('btnUndo').click(),
    };
  };
  // From the start of an action in the page to the end of the frame after it.
  const timed = (name, arg) => page.evaluate(async ([n, a]) => {
    const t0 = performance.now();
    window.__steps[n](a);
    await new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0)));
    return performance.now() - t0;
  }, [name, arg]);
  const steps = ['paste 20,000 × 10', 'replace all (every cell of both sheets)', 'sort (descending)', 'split at the first space',
    'merge with the column to the right', 'to numbers', 'join the two sheets', 'undo'];
  const results = new Map(steps.map((name) => [name, []]));
  // Two saves a round: straight after the last tool (the page encodes the changed rows then),
  // and after a second's pause, as when the user types the file's name first (the page has
  // encoded them meanwhile). Each is followed by the very bytes it sent, from here to the
  // service alone.
  const PHASES = ['before', 'handoff', 'service', 'after'];
  const KINDS = ['straight after the edits', 'after a second'];
  const saves = Object.fromEntries(KINDS.map((k) => [k, { page: [], alone: [], before: [], handoff: [], service: [], after: [] }]));
  const saveOnce = async (into, name) => {
    await page.locator('#saveName').fill(name);
    const viaPage = await page.evaluate(async () => {
      // The body the page hands to fetch(), whatever its type, kept to be sent again.
      const fetchOf = window.fetch;
      let body = null;
      window.fetch = (url, init) => {
        if (String(url).endsWith('/api/build')) body = init.body;
        return fetchOf(url, init);
      };
      const t0 = performance.now();
      document.getElementById('btnSave').click();
      while (!document.querySelector('#saveMsg.ok, #saveMsg.err')) await new Promise((r) => setTimeout(r, 5));
      const t1 = performance.now();
      // Where the time went, by the browser's timing of the request.
      const e = performance.getEntriesByType('resource').filter((x) => new URL(x.name).pathname === '/api/build').pop();
      performance.clearResourceTimings();
      window.fetch = fetchOf;
      return { total: t1 - t0, before: e.startTime - t0, handoff: e.requestStart - e.startTime,
        service: e.responseEnd - e.requestStart, after: t1 - e.responseEnd, body: await new Response(body).text() };
    });
    const t0 = performance.now();
    const res = await fetch(BASE + 'api/build', { method: 'POST', headers: { 'Content-Type': 'application/json' }, body: viaPage.body });
    await res.text();
    into.page.push(viaPage.total);
    for (const k of PHASES) into[k].push(viaPage[k]);
    into.alone.push(performance.now() - t0);
  };
  for (let round = 0; round < ROUNDS; round++) {
    await open();
    await page.evaluate(install);
    await page.locator('#grid [data-r="1"] > .c[data-c="1"]').click();
    for (const name of steps) results.get(name).push(await timed(name, name.startsWith('paste') ? tsv : null));
    await saveOnce(saves[KINDS[0]], 'kayit-' + round);
    await page.locator('#grid [data-r="2"] > .c[data-c="2"]').click();
    await page.keyboard.type('Değişen hücre');
    await page.keyboard.press('Enter');
    await new Promise((r) => setTimeout(r, 1000));
    await saveOnce(saves[KINDS[1]], 'kayit-' + round + '-b');
  }
  const med = (xs) => { const s = xs.slice().sort((a, b) => a - b); return s[Math.floor(s.length / 2)]; };
  const f = (x) => (x / 1000).toFixed(2);
  console.log(`sheets of ${ROWS} rows × ${COLS} columns, ${ROUNDS} rounds; seconds from the action to the end of the next frame (median, worst)`);
  console.log('| action | median s | worst s |');
  console.log('|---|---|---|');
  for (const [name, xs] of results) console.log(`| ${name} | ${f(med(xs))} | ${f(Math.max(...xs))} |`);
  for (const kind of KINDS) {
    const s = saves[kind];
    console.log(`| save through the page, ${kind} | ${f(med(s.page))} | ${f(Math.max(...s.page))} |`);
    console.log(`| the same request to the service alone | ${f(med(s.alone))} | ${f(Math.max(...s.alone))} |`);
  }
  for (const kind of KINDS) {
    const s = saves[kind];
    console.log(`save ${kind}: ratio (page / service alone, medians) ${(med(s.page) / med(s.alone)).toFixed(2)}; median s: the page until fetch() ${f(med(s.before))}, to the request's start ${f(med(s.handoff))}, request to answer ${f(med(s.service))}, answer to message ${f(med(s.after))}`);
  }
} finally {
  if (browser) await browser.close();
  server.kill('SIGTERM');
  rmSync(tmp, { recursive: true, force: true });
}
