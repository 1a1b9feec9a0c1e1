// The page's Content-Security-Policy admits its one inline <style> and one inline <script> by
// their SHA-256 hashes. `node csp.mjs` rewrites the policy after the page was edited;
// `node csp.mjs --check` only reports whether it is current (exit status 1 when not).
import { createHash } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { fileURLToPath } from 'node:url';

export const PAGE = fileURLToPath(new URL('../../web/index.html', import.meta.url));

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
    'img-src data:',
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
  const want = policyFor(html);
  if (process.argv.includes('--check')) {
    const ok = currentPolicy(html) === want;
    console.log(ok ? 'policy is current' : `policy is stale; want: ${want}`);
    process.exit(ok ? 0 : 1);
  }
  if (!META.test(html)) throw new Error('no Content-Security-Policy meta in the page');
  writeFileSync(PAGE, html.replace(META, (_, a, __, c) => a + want + c));
  console.log(want);
}
