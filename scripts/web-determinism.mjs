// Plays replay files on the desktop program and in the page and compares the state hashes; where they
// part, names the first frame and the first values that differ (from both builds' --trace). Then the other
// way: each script given after --page-scripts is played in a fresh page (a store of its own), the page's
// recording of it is played on the desktop and in the page, and the hashes are compared; for a script that
// only gives input (no put, set, show, hide, timescale, volume, service or call: what a recording does not
// carry), also with the state the page reached. Each script after --opened-page-scripts is played the same
// way in a page that first ran the --page-open script and loaded again (a returning player's store).
//   node scripts/web-determinism.mjs WEB_DIR NATIVE_BIN [--page-scripts FILE.tws...] [--page-open OPEN.tws
//     --opened-page-scripts FILE.tws...] [--] FILE.twr...
//   (scripts/web-determinism runs it)
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(process.env.NODE_PATH + '/');
const puppeteer = require('puppeteer-core');
const [webDir, nativeBin, ...rest] = process.argv.slice(2);
const pageScripts = [], openedScripts = [], opener = [];
const replays = [];
for (let i = 0, into = replays; i < rest.length; i++) {
  if (rest[i] === '--page-scripts') into = pageScripts;
  else if (rest[i] === '--page-open') into = opener;
  else if (rest[i] === '--opened-page-scripts') into = openedScripts;
  else if (rest[i] === '--') into = replays;
  else into.push(rest[i]);
}
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tumbleway-det-'));

const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm' };
const server = http.createServer((req, res) => {
  const file = path.join(webDir, path.normalize(new URL(req.url, 'http://x').pathname.replace(/^\/+/, '') || 'index.html'));
  if (!file.startsWith(webDir + path.sep) || !fs.existsSync(file)) { res.writeHead(404); res.end(); return; }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const args = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--no-first-run', '--no-default-browser-check'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
  userDataDir: path.join(work, 'profile'), protocolTimeout: 0 });

// The desktop's trace of a replay: frame hashes, and the state text after frame `at`.
function nativeTrace(file, at) {
  const trace = path.join(work, 'native.trace');
  const a = ['--replay', file, '--store', path.join(work, 'n.db'), '--trace', trace];
  if (at) a.push('--trace-state', String(at));
  execFileSync(nativeBin, a, { stdio: ['ignore', 'ignore', 'ignore'] });
  for (const f of fs.readdirSync(work)) if (f.startsWith('n.db')) fs.rmSync(path.join(work, f));
  return fs.readFileSync(trace, 'utf8');
}
const frames = (t) => t.split('\n').filter((l) => l.startsWith('frame ')).map((l) => l.split(' ')[2]);
// The desktop's state hash after playing `file` on a fresh store.
function nativeHash(file) {
  const out = execFileSync(nativeBin, ['--replay', file, '--store', path.join(work, 'e.db'), '--state-hash'],
    { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] });
  for (const f of fs.readdirSync(work)) if (f.startsWith('e.db')) fs.rmSync(path.join(work, f));
  return (out.match(/state-hash = ([0-9a-f]+)/) || [])[1];
}
const stateOf = (t) => { const a = t.indexOf('\nstate '); return a < 0 ? [] : t.slice(t.indexOf('\n', a + 1) + 1, t.indexOf('end state')).split('\n'); };

// Plays `file` in `page` and on the desktop; true when both end on the same state hash. Where they part,
// prints the first frame and the first values apart.
async function compare(page, file, name) {
  const text = fs.readFileSync(file, 'utf8');
  const pageTrace = (at) => page.evaluate((t, n) => window.tumbleway.traceReplay(t, n), text, at);
  // The end hashes first; the frame-by-frame traces (slow) only where those differ.
  const pageEnd = await page.evaluate((t) => window.tumbleway.playReplay(t), text);
  const nativeEnd = nativeHash(file);
  if (pageEnd === nativeEnd) return { same: true, hash: pageEnd };
  const p = frames(await pageTrace(0)), n = frames(nativeTrace(file, 0));
  let first = 0;
  while (first < Math.min(p.length, n.length) && p[first] === n[first]) first++;
  if (first === p.length && p.length === n.length) return { same: true, hash: p[p.length - 1] };
  const frame = first + 1;
  const ps = stateOf(await pageTrace(frame)), ns = stateOf(nativeTrace(file, frame));
  const lines = [];
  for (let i = 0; i < Math.max(ps.length, ns.length) && lines.length < 6; i++)
    if (ps[i] !== ns[i]) lines.push(`        page    ${ps[i]}\n        desktop ${ns[i]}`);
  console.log(`PARTS ${name}: first at frame ${frame} of ${n.length}; the first values apart:\n${lines.join('\n')}`);
  return { same: false };
}

const url = `http://127.0.0.1:${server.address().port}/index.html`;
let parted = 0;
try {
  const page = await browser.newPage();
  await page.goto(url);
  await page.waitForFunction(() => window.tumbleway && window.tumbleway.ready, { timeout: 60000 });
  for (const file of replays) {
    const name = path.basename(file);
    const r = await compare(page, file, name);
    if (r.same) console.log(`same  ${name}: state hash ${r.hash} in both`);
    else parted++;
  }

  // Recorded in the page, played on the desktop.
  const outOfBand = /^\s*(put|set|show|hide|timescale|volume|service|call)\b/m;
  let pageSame = 0;
  const ready = (p) => p.waitForFunction(() => window.tumbleway && window.tumbleway.ready, { timeout: 60000 });
  const all = [...pageScripts.map((s) => [s, false]), ...openedScripts.map((s) => [s, true])];
  for (const [script, opened] of all) {
    const name = `page-${path.basename(script, '.tws')}`;
    const source = fs.readFileSync(script, 'utf8');
    const context = await browser.createBrowserContext();
    try {
      const fresh = await context.newPage();
      await fresh.goto(url);
      await ready(fresh);
      if (opened) {
        // A returning player: the opening script's store is written to IndexedDB, and the page loads again
        // from it; its recording begins from those values.
        await fresh.evaluate((t) => window.tumbleway.script(t), fs.readFileSync(opener[0], 'utf8'));
        await new Promise((ok) => setTimeout(ok, 1500));
        await fresh.reload();
        await ready(fresh);
      }
      // The script holds the page's loop until it is resumed: the recording and the state are of one moment.
      const run = await fresh.evaluate((t) => {
        const out = window.tumbleway.script(t);
        return { error: (out.match(/^error: .*$/m) || [''])[0], replay: window.tumbleway.replay(),
          live: window.tumbleway.stateHash() };
      }, source);
      const file = path.join(work, `${name}.twr`);
      fs.writeFileSync(file, run.replay);
      const r = await compare(fresh, file, name);
      const inputOnly = !outOfBand.test(source);
      const starts = run.replay.split('\n').filter((l) => l.startsWith('start ')).map((l) => l.slice(6));
      const note = (opened ? ` (from ${starts.join(', ') || 'no start values'})` : '') +
        (run.error ? ` (the script stopped: ${run.error})` : '');
      if (r.same && (!inputOnly || r.hash === run.live)) {
        pageSame++;
        console.log(`same  ${name}: state hash ${r.hash} in both` +
          (inputOnly ? ', and in the page that recorded it' : ' (the script sets what a recording does not carry)') + note);
      } else {
        parted++;
        if (r.same)
          console.log(`PARTS ${name}: the replay ends on ${r.hash} in both, the page that recorded it on ${run.live}${note}`);
      }
    } finally {
      await context.close();
    }
  }
  if (all.length) console.log(`recorded in the page, played on the desktop: ${pageSame} of ${all.length} equal`);
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(parted ? 1 : 0);
