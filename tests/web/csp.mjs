// The page's Content-Security-Policy admits its one inline <style> and one inline <script> by
// their SHA-256 hashes, which the build computes. This is an independent check of the built
// page: `node csp.mjs --check` reports whether its policy matches its contents.
import { createHash } from 'node:crypto';
import { readFileSync } from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const binDir = process.env.VARNEKO_BIN_DIR
  || fileURLToPath(new URL('../../build/bin', import.meta.url));
export const PAGE = path.join(binDir, 'web', 'index.html');

const hash = (s) => `'sha256-${createHash('sha256').update(s, 'utf8').digest('base64')}'`;

function only(html, tag) {
  const re = new RegExp(`<${tag}>([\\s\\S]*?)</${tag}>`, 'g');
  const found = [...html.matchAll(re)].map((m) => m[1]);
  if (found.length !== 1) throw new Error(`the page must hold exactly one inline <${tag}>, found ${found.length}`);
  return found[0];
}

export function policyFor(html) {
  return [
    "default-src 'none'",
    `script-src ${hash(only(html, 'script'))}`,
    `style-src ${hash(only(html, 'style'))}`,
    "connect-src 'self'",
    'img-src data: blob:',
    "base-uri 'none'",
    "form-action 'none'",
  ].join('; ');
}

const META = /(<meta http-equiv="Content-Security-Policy" content=")([^"]*)(">)/;

export function currentPolicy(html) {
  const m = html.match(META);
  return m ? m[2] : null;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const html = readFileSync(PAGE, 'utf8');
  const ok = currentPolicy(html) === policyFor(html);
  console.log(ok ? 'policy is current' : `policy is stale in ${PAGE}`);
  process.exit(ok ? 0 : 1);
}
