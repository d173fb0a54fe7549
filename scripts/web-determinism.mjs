// Plays replay files on the desktop program and in the page and compares the state hashes; where they
// part, names the first frame and the first values that differ (from both builds' --trace).
//   node scripts/web-determinism.mjs WEB_DIR NATIVE_BIN FILE.twr...      (scripts/web-determinism runs it)
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(process.env.NODE_PATH + '/');
const puppeteer = require('puppeteer-core');
const [webDir, nativeBin, ...replays] = process.argv.slice(2);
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
const stateOf = (t) => { const a = t.indexOf('\nstate '); return a < 0 ? [] : t.slice(t.indexOf('\n', a + 1) + 1, t.indexOf('end state')).split('\n'); };

let parted = 0;
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/index.html`);
  await page.waitForFunction(() => window.tumbleway && window.tumbleway.ready, { timeout: 60000 });
  for (const file of replays) {
    const text = fs.readFileSync(file, 'utf8');
    const pageTrace = (at) => page.evaluate((t, n) => window.tumbleway.traceReplay(t, n), text, at);
    // The end hashes first; the frame-by-frame traces (slow) only where those differ.
    const name = path.basename(file);
    const pageEnd = await page.evaluate((t) => window.tumbleway.playReplay(t), text);
    const nativeEnd = (execFileSync(nativeBin, ['--replay', file, '--store', path.join(work, 'e.db'), '--state-hash'],
      { encoding: 'utf8', stdio: ['ignore', 'pipe', 'ignore'] }).match(/state-hash = ([0-9a-f]+)/) || [])[1];
    for (const f of fs.readdirSync(work)) if (f.startsWith('e.db')) fs.rmSync(path.join(work, f));
    if (pageEnd === nativeEnd) {
      console.log(`same  ${name}: state hash ${pageEnd} in both`);
      continue;
    }
    const p = frames(await pageTrace(0)), n = frames(nativeTrace(file, 0));
    let first = 0;
    while (first < Math.min(p.length, n.length) && p[first] === n[first]) first++;
    if (first === p.length && p.length === n.length) {
      console.log(`same  ${name}: ${p.length} frames, state hash ${p[p.length - 1]} in both`);
      continue;
    }
    parted++;
    const frame = first + 1;
    const ps = stateOf(await pageTrace(frame)), ns = stateOf(nativeTrace(file, frame));
    const lines = [];
    for (let i = 0; i < Math.max(ps.length, ns.length) && lines.length < 6; i++)
      if (ps[i] !== ns[i]) lines.push(`        page    ${ps[i]}\n        desktop ${ns[i]}`);
    console.log(`PARTS ${name}: first at frame ${frame} of ${n.length}; the first values apart:\n${lines.join('\n')}`);
  }
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}
process.exit(parted ? 1 : 0);
