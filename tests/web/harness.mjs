// What the browser tests share: the real varneko-server on a port of 127.0.0.1 that the
// system picks (so test files run side by side) with a temporary HOME, a loopback update manifest, stand-in openers, Debian's chromium, and readers for what
// lands in Downloads.
import { spawn, execFileSync } from 'node:child_process';
import { mkdtempSync, mkdirSync, rmSync, writeFileSync, readFileSync } from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import { fileURLToPath } from 'node:url';
import assert from 'node:assert/strict';
import { createRequire } from 'node:module';
import { chromium } from 'playwright-core';

export const HERE = path.dirname(fileURLToPath(import.meta.url));
export const ARTIFACTS = path.join(HERE, 'artifacts');

const need = (name) => {
  const v = process.env[name];
  if (!v) throw new Error(`${name} is not set (run the tests through ctest)`);
  return v;
};

// The manifest that the service's update check fetches; tests change it between calls.
export function startManifest() {
  const state = { body: { version: '9.9.9', url: 'https://example.com/varneko/indir' }, hits: [] };
  const server = http.createServer((req, res) => {
    state.hits.push(req.url);
    res.writeHead(200, { 'Content-Type': 'application/json' });
    res.end(JSON.stringify(state.body));
  });
  return new Promise((resolve) => {
    server.listen(0, '127.0.0.1', () => {
      state.url = `http://127.0.0.1:${server.address().port}/apps/varneko/latest.json`;
      state.close = () => new Promise((r) => server.close(r));
      resolve(state);
    });
  });
}

// Scripts named like the system's openers that only write down how they were called, and a
// Tesseract that fails as the real one does without its data while the file `ocrFails` exists,
// and whose next run waits two seconds when the file `ocrSlow` exists (a quick machine reads a
// small scan in under a second, before the page has shown how long it has been reading).
function stubOpeners(dir, log, ocrFails, ocrSlow) {
  mkdirSync(dir, { recursive: true });
  for (const name of ['xdg-open', 'gdbus']) {
    const file = path.join(dir, name);
    writeFileSync(file, `#!/bin/sh\necho "${name} $*" >> '${log}'\nexit 0\n`, { mode: 0o755 });
  }
  writeFileSync(path.join(dir, 'tesseract'), `#!/bin/sh\nif [ -e '${ocrFails}' ]; then\n`
    + '  echo "Could not initialize tesseract." >&2\n  exit 1\nfi\n'
    + `if [ -e '${ocrSlow}' ]; then\n  rm -f '${ocrSlow}'\n  sleep 2\nfi\n`
    + 'exec /usr/bin/tesseract "$@"\n', { mode: 0o755 });
}

export async function startWorld() {
  const tmp = mkdtempSync(path.join(os.tmpdir(), 'varneko-web-'));
  const home = path.join(tmp, 'home');
  const downloads = path.join(home, 'Downloads');
  mkdirSync(downloads, { recursive: true });
  const fixtures = path.join(tmp, 'pdf');
  execFileSync(need('VARNEKO_FIXTURE_TOOL'), [fixtures]);
  const stubs = path.join(tmp, 'stubs');
  const opened = path.join(tmp, 'opened.log');
  const ocrFails = path.join(tmp, 'ocr-fails');
  const ocrSlow = path.join(tmp, 'ocr-slow');
  stubOpeners(stubs, opened, ocrFails, ocrSlow);
  mkdirSync(ARTIFACTS, { recursive: true });

  const manifest = await startManifest();
  const bin = path.join(need('VARNEKO_BIN_DIR'), 'varneko-server');
  const server = spawn(bin, ['--port', '0'], {
    env: { ...process.env, HOME: home, PATH: `${stubs}:${process.env.PATH}`, VARNEKO_UPDATE_URL: manifest.url },
    stdio: ['ignore', 'pipe', 'pipe'],
  });
  const exited = new Promise((resolve) => server.on('exit', (code, signal) => resolve({ code, signal })));
  let out = '';
  server.stdout.on('data', (d) => { out += d; });
  server.stderr.on('data', (d) => { out += d; });
  const base = await waitForService(exited, () => out);

  const userData = path.join(tmp, 'chromium');
  const browser = await chromium.launchPersistentContext(userData, {
    executablePath: '/usr/bin/chromium',
    headless: true,
    viewport: { width: 1180, height: 820 },
    locale: 'tr-TR',
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  await browser.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: base.slice(0, -1) });

  const world = {
    base, tmp, home, downloads, fixtures, opened, manifest, server, exited, browser,
    output: () => out,
    // While set, every Tesseract run fails.
    failOcr(on) { if (on) writeFileSync(ocrFails, ''); else rmSync(ocrFails, { force: true }); },
    // The next Tesseract run waits two seconds.
    slowNextOcr() { writeFileSync(ocrSlow, ''); },
    async stop() {
      await browser.close().catch(() => {});
      if (server.exitCode === null && server.signalCode === null) server.kill('SIGTERM');
      await exited;
      await manifest.close();
      rmSync(tmp, { recursive: true, force: true });
    },
  };
  return world;
}

// The service says where it listens once its port is bound; it is up when that page answers.
async function waitForService(exited, output) {
  let gone = null;
  exited.then((x) => { gone = x; });
  const until = Date.now() + 15000;
  while (Date.now() < until) {
    if (gone) throw new Error(`varneko-server ended at start (${JSON.stringify(gone)}): ${output()}`);
    const said = /Pelmora çalışıyor: (http:\/\/127\.0\.0\.1:\d+\/)\n/.exec(output());
    if (said) {
      try {
        if ((await fetch(said[1])).ok) return said[1];
      } catch (_) { /* not answering yet */ }
    }
    await new Promise((r) => setTimeout(r, 100));
  }
  throw new Error(`varneko-server did not answer: ${output()}`);
}

// A fresh page on the service; every uncaught error or CSP refusal in it fails the test.
export async function openPage(world, viewport) {
  const page = await world.browser.newPage();
  if (viewport) await page.setViewportSize(viewport);
  page.problems = [];
  page.on('pageerror', (e) => page.problems.push('pageerror: ' + e.message));
  page.on('console', (m) => {
    if (m.type() === 'error' && !/Failed to load resource/.test(m.text())) page.problems.push('console: ' + m.text());
  });
  page.requestsTo = (p) => page.sent.filter((u) => u === p).length;
  page.sent = [];
  page.on('request', (r) => page.sent.push(new URL(r.url()).pathname));
  await page.goto(world.base);
  await page.waitForFunction(() => document.getElementById('version').textContent !== '');
  return page;
}

// Fails with every accessibility violation axe finds on the page as it stands.
export async function axe(page, label) {
  const source = readFileSync(createRequire(import.meta.url).resolve('axe-core/axe.min.js'), 'utf8');
  await page.evaluate(source);
  const result = await page.evaluate(() => window.axe.run(document, { resultTypes: ['violations'] }));
  const found = result.violations.map((v) => `${label}: ${v.id} (${v.nodes.length}) ${v.nodes.slice(0, 3).map((n) => n.target.join(' ')).join(' | ')}`);
  assert.deepEqual(found, []);
}

export async function shot(page, name) {
  await page.screenshot({ path: path.join(ARTIFACTS, name + '.png') });
}

// Drops files on the page the way a file manager does: DataTransfer with File objects.
export async function dropFiles(page, files) {
  const payload = files.map((f) => ({ name: f.name, type: f.type || '', b64: Buffer.from(f.bytes).toString('base64') }));
  await page.evaluate((list) => {
    const dt = new DataTransfer();
    for (const f of list) {
      const bytes = Uint8Array.from(atob(f.b64), (c) => c.charCodeAt(0));
      dt.items.add(new File([bytes], f.name, { type: f.type }));
    }
    for (const type of ['dragenter', 'dragover', 'drop']) {
      document.body.dispatchEvent(new DragEvent(type, { bubbles: true, cancelable: true, dataTransfer: dt }));
    }
  }, payload);
}

export async function upload(page, file) {
  await page.setInputFiles('#fileInput', file);
}

// The JSON the page hands to fetch() for a save, once `act` has made it save. The page sends a
// Blob, whose bytes the browser does not show the driver; its own fetch() gives them here.
export async function sentToSave(page, act) {
  await page.evaluate(() => {
    const fetchOf = window.fetch;
    window.__sentToSave = new Promise((resolve) => {
      window.fetch = (url, init) => {
        if (new URL(url, location.href).pathname === '/api/build') {
          window.fetch = fetchOf;
          resolve(new Response(init.body).text());
        }
        return fetchOf(url, init);
      };
    });
  });
  await act();
  return JSON.parse(await page.evaluate(() => window.__sentToSave));
}

// The grid shows only the rows in view; these address what is rendered.
export const cell = (page, r, c) => page.locator(`#grid [data-r="${r}"] > .c[data-c="${c}"]`);
export const tabs = (page) => page.locator('#tabs [role=tab]');

// Reads a workbook back with Debian's python3 and openpyxl: sheet names and cell values.
export function readXlsx(file) {
  const script = [
    'import json, sys, openpyxl',
    'wb = openpyxl.load_workbook(sys.argv[1])',
    'out = {"names": wb.sheetnames, "sheets": {}, "formats": {}}',
    'for ws in wb.worksheets:',
    '    out["sheets"][ws.title] = [list(r) for r in ws.iter_rows(values_only=True)]',
    '    out["formats"][ws.title] = {c.coordinate: c.number_format for r in ws.iter_rows() for c in r if c.number_format != "General"}',
    'print(json.dumps(out, ensure_ascii=False, default=str))',
  ].join('\n');
  return JSON.parse(execFileSync('/usr/bin/python3', ['-c', script, file], { maxBuffer: 1 << 28 }).toString('utf8'));
}

export const readBytes = (file) => readFileSync(file);
