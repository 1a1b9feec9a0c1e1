// The page's Content-Security-Policy is written by the build (web/build_page.py) alone. This is
// an independent check of the built page: the policy is strict, and its hashes are those of the
// page's one inline <style> and one inline <script>. `node csp.mjs --check` reports it.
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

const META = /<meta http-equiv="Content-Security-Policy" content="([^"]*)">/;

// The page's policy as it was built (web/build_page.py writes its directives), directive by
// directive: name -> its sources; null when the page has none.
export function directives(html) {
  const m = html.match(META);
  if (!m) return null;
  return Object.fromEntries(m[1].split(';').map((d) => d.trim().split(/\s+/)).map(([name, ...sources]) => [name, sources]));
}

// What makes the policy less than strict or out of date with the page: nothing may load from
// anywhere unless named, and the one inline style and script are admitted by their own hashes
// alone, computed here again from the page's contents.
export function policyProblems(html) {
  const policy = directives(html);
  if (!policy) return ['the page has no policy'];
  const problems = [];
  const expect = (name, sources) => {
    if (JSON.stringify(policy[name]) !== JSON.stringify(sources))
      problems.push(`${name} is ${JSON.stringify(policy[name])}, not ${JSON.stringify(sources)}`);
  };
  expect('default-src', ["'none'"]);
  expect('script-src', [hash(only(html, 'script'))]);
  expect('style-src', [hash(only(html, 'style'))]);
  for (const [name, sources] of Object.entries(policy)) {
    if (sources.some((s) => /unsafe|\*|https?:/.test(s))) problems.push(`${name} admits ${sources.join(' ')}`);
  }
  return problems;
}

if (process.argv[1] === fileURLToPath(import.meta.url)) {
  const html = readFileSync(PAGE, 'utf8');
  const problems = policyProblems(html);
  const ok = problems.length === 0;
  console.log(ok ? 'policy is current' : `policy is stale in ${PAGE}: ${problems.join('; ')}`);
  process.exit(ok ? 0 : 1);
}
