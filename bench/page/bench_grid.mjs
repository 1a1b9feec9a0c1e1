// Key latency of the grid at 20,000 rows × 10 columns, in Debian's chromium against the real
// varneko-server. For each key: the time from the key event to the end of the next frame
// (the handler, the rendering it schedules and the layout), median and 95th percentile.
//
// usage: node bench/page/bench_grid.mjs [build dir]   (from the repository; run by hand)
//        VARNEKO_BENCH_PAGE=old/index.html node bench/page/bench_grid.mjs   (another page)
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
const BASE = 'http://127.0.0.1:8799/';
const ROWS = 20000, COLS = 10, PRESSES = 150;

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
  // VARNEKO_BENCH_PAGE=file serves another build of the page (an older one, to compare).
  if (process.env.VARNEKO_BENCH_PAGE) {
    const html = readFileSync(process.env.VARNEKO_BENCH_PAGE, 'utf8');
    await page.route(BASE, (route) => route.fulfill({ status: 200, contentType: 'text/html; charset=utf-8', body: html }));
  }
  await page.goto(BASE);

  const rows = [Array.from({ length: COLS }, (_, c) => 'Başlık ' + (c + 1))];
  for (let i = 1; i < ROWS; i++) {
    rows.push(Array.from({ length: COLS }, (_, c) => (c === 0 ? String(i) : c % 3 === 0
      ? (i * 1.25).toFixed(2).replace('.', ',') : 'Ürün ' + i + '-' + c)));
  }
  const answer = { filename: 'buyuk', ocr_available: true, ocr_used: false, profile: null, scanned: false,
    sheets: [{ kind: 'table', name: 'S1', rows }] };
  await page.route((url) => url.pathname === '/api/read' || url.pathname === '/api/extract',
    (route) => route.fulfill({ status: 200, contentType: 'application/json', body: JSON.stringify(answer) }));
  await page.setInputFiles('#fileInput', { name: 'buyuk.pdf', mimeType: 'application/pdf', buffer: Buffer.from('%PDF-1.4\n') });
  await page.locator('#tabs [role=tab]').first().waitFor();

  // Each key event's start to the end of the frame that follows it.
  // Also the work alone: from the key event to the end of its handlers, with the style and
  // layout they leave forced at once (no painting, no waiting for the frame).
  await page.evaluate(() => {
    window.__lat = [];
    window.__work = [];
    window.addEventListener('keydown', (e) => {
      const t0 = e.timeStamp;
      requestAnimationFrame(() => setTimeout(() => window.__lat.push(performance.now() - t0), 0));
    }, true);
    window.addEventListener('keydown', (e) => {
      void document.getElementById('grid').offsetHeight;
      window.__work.push(performance.now() - e.timeStamp);
    });
  });
  const settle = () => page.evaluate(() => new Promise((r) => requestAnimationFrame(() => setTimeout(r, 0))));
  const stats = (xs) => {
    xs.sort((a, b) => a - b);
    const q = (p) => xs[Math.min(xs.length - 1, Math.floor(p * xs.length))];
    return { median: q(0.5), p95: q(0.95), max: xs[xs.length - 1] };
  };
  const measure = async (name, steps) => {
    const lat = [], work = [];
    for (let i = 0; i < PRESSES; i++) {
      for (const [key, keep] of steps(i)) {
        await page.evaluate(() => { window.__lat = []; window.__work = []; });
        await page.keyboard.press(key);
        await settle();
        const got = await page.evaluate(() => [window.__lat, window.__work]);
        if (keep) { lat.push(...got[0]); work.push(...got[1]); }
      }
    }
    return { key: name, frame: stats(lat), work: stats(work) };
  };

  await page.locator('#grid').focus();
  await page.keyboard.press('Control+Home');
  const results = [];
  results.push(await measure('ArrowDown', () => [['ArrowDown', true]]));
  results.push(await measure('ArrowRight / ArrowLeft', (i) => [[i % 2 ? 'ArrowLeft' : 'ArrowRight', true]]));
  results.push(await measure('PageDown', () => [['PageDown', true]]));
  results.push(await measure('PageUp', () => [['PageUp', true]]));
  results.push(await measure('typing a first character (editor opens)', () => [['x', true], ['Escape', false]]));
  results.push(await measure('Enter that commits a cell', (i) => [[String(i % 10), false], ['Enter', true]]));
  results.push(await measure('Control+End / Control+Home', (i) => [[i % 2 ? 'Control+Home' : 'Control+End', true]]));
  results.push(await measure('Delete of one cell', () => [['Delete', true], ['ArrowDown', false]]));
  const f = (x) => x.toFixed(1);
  console.log(`grid of ${ROWS} rows × ${COLS} columns, ${PRESSES} presses per key; ms from the key event to the end of the next frame, and to the end of its handlers with style and layout`);
  console.log('| key | frame median | frame 95th pct | frame worst | work median | work 95th pct |');
  console.log('|---|---|---|---|---|---|');
  for (const r of results) {
    console.log(`| ${r.key} | ${f(r.frame.median)} | ${f(r.frame.p95)} | ${f(r.frame.max)} | ${f(r.work.median)} | ${f(r.work.p95)} |`);
  }
} finally {
  if (browser) await browser.close();
  server.kill('SIGTERM');
  rmSync(tmp, { recursive: true, force: true });
}
