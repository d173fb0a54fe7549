// The page in Chromium headless, served from a copy of dist/ by scripts/serve-web, checked against the
// desktop program: the server sends compressed files with their types and cache rules and nothing outside
// the folder; the menu shows; a script clicks Play and a landscape and plays; the page's picture matches the
// desktop's picture of the same run; the page's replay gives the same state hash on the desktop, and a
// replay made on the desktop gives the same hash in the page; a reload keeps the record; the page can be
// installed, starts offline and takes a new build when one is deployed; on a phone two thumbs run and jump
// at once, a hidden tab pauses and goes silent, and upright it asks to be turned. Prints the page's
// figures: time to ready, mean frame while playing, the compressed download.
import { createRequire } from 'node:module';
import { onlineChecks } from './test-web-online.mjs';
import { execFileSync, spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';

const require = createRequire(process.env.NODE_PATH + '/');
const puppeteer = require('puppeteer-core');

const [webDir, nativeBin, ...rest] = process.argv.slice(2);
const shotsAt = rest.indexOf('--shots');
const shots = shotsAt >= 0 ? rest[shotsAt + 1] : null;
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tumbleway-web-'));
let failures = 0;
const check = (ok, what) => {
  console.log(`${ok ? 'ok  ' : 'FAIL'} ${what}`);
  if (!ok) failures++;
};
// A measured figure beside its goal: reported, not a check (a loaded or GPU-less machine misses them).
const figure = (what, value, unit, goal) =>
  console.log(`${value <= goal ? 'met ' : 'over'} ${what}: ${value.toFixed(2)} ${unit} (goal: ${goal} ${unit})`);

// A copy of dist/ served by the real server, so that a new build can be deployed into it.
const site = path.join(work, 'site');
fs.cpSync(webDir, site, { recursive: true });
fs.writeFileSync(path.join(work, 'outside.txt'), 'not to be served');
const serveWeb = path.join(path.dirname(new URL(import.meta.url).pathname), 'serve-web');
let server = null;
async function serve(port) {
  server = spawn('python3', [serveWeb, site, '--port', String(port)], { env: { ...process.env, SERVE_WEB_QUIET: '1' },
    stdio: ['ignore', 'pipe', 'inherit'] });
  const line = await new Promise((ok, bad) => {
    server.stdout.once('data', (d) => ok(String(d)));
    server.once('exit', (code) => bad(new Error(`serve-web stopped (${code})`)));
  });
  return Number(line.match(/:(\d+)\/\s*$/)[1]);
}
async function stopServing() {
  const done = new Promise((ok) => server.once('exit', ok));
  server.kill();
  await done;
}
const port = await serve(0);
const origin = `http://127.0.0.1:${port}`;
const base = `${origin}/`;
const get = (p, encoding) => new Promise((ok, bad) => {
  http.get({ host: '127.0.0.1', port, path: p, headers: encoding ? { 'Accept-Encoding': encoding } : {} }, (res) => {
    const parts = [];
    res.on('data', (c) => parts.push(c));
    res.on('end', () => ok({ status: res.statusCode, headers: res.headers, body: Buffer.concat(parts) }));
  }).on('error', bad);
});
const names = JSON.parse(fs.readFileSync(path.join(site, 'index.html'), 'utf8').match(/<script id="files"[^>]*>(.*?)<\/script>/)[1]).names;
for (const [p, encoding, status, type, coding, cache] of [
  ['/', 'gzip, br', 200, 'text/html; charset=utf-8', 'br', 'no-cache'],
  ['/' + names['tumbleway.wasm'], 'gzip', 200, 'application/wasm', 'gzip', 'public, max-age=31536000, immutable'],
  ['/' + names['tumbleway.data'], '', 200, 'application/octet-stream', undefined, 'public, max-age=31536000, immutable'],
  ['/sw.js', 'br;q=0, gzip', 200, 'text/javascript; charset=utf-8', 'gzip', 'no-cache'],
  ['/manifest.webmanifest', 'br', 200, 'application/manifest+json', 'br', 'no-cache'],
  ['/../outside.txt', 'br', 404], ['/%2e%2e/outside.txt', '', 404], ['/index.html.br', '', 404], ['/nothing.js', '', 404],
]) {
  const r = await get(p, encoding);
  const ok = r.status === status && (status !== 200 || (r.headers['content-type'] === type &&
    r.headers['content-encoding'] === coding && r.headers['cache-control'] === cache));
  check(ok, `serve-web ${p} (${encoding || 'no encoding'}): ${r.status} ${r.headers['content-type'] || ''} ` +
    `${r.headers['content-encoding'] || 'plain'}, ${r.headers['cache-control'] || ''}`);
}
{
  const plain = await get('/' + names['tumbleway.wasm'], '');
  const br = await get('/' + names['tumbleway.wasm'], 'br');
  check(plain.body.equals(fs.readFileSync(path.join(site, names['tumbleway.wasm']))) &&
    zlib.brotliDecompressSync(br.body).equals(plain.body), 'the wasm arrives whole, plain and as brotli');
}

const args = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-default-apps', '--disable-domain-reliability',
  '--disable-client-side-phishing-detection', '--no-first-run', '--no-default-browser-check',
  '--metrics-recording-only', '--autoplay-policy=user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
  userDataDir: path.join(work, 'profile') });

const native = (...a) => execFileSync(nativeBin, a, { cwd: work, encoding: 'utf8', stdio: ['ignore', 'pipe', 'pipe'] });
const hashOf = (out) => (out.match(/state-hash = ([0-9a-f]+)/) || [])[1];

async function open(page, query = '?seed=1') {
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('page error: ' + e.message));
  await page.goto(base + query);
  try {
    await page.waitForFunction(() => window.tumbleway && window.tumbleway.ready, { polling: 'raf', timeout: 60000 });
  } catch (e) {
    console.log('the page did not become ready; its console:\n' + logs.join('\n'));
    throw e;
  }
  const readyMs = await page.evaluate(() => performance.now());
  return { logs, readyMs };
}
const script = (page, text) => page.evaluate((t) => window.tumbleway.script(t), text);

// How far two PNG pictures of the same size are apart: the mean difference per channel (0-255) and the
// share of pixels where some channel differs by more than 48.
async function compare(page, a, b) {
  const url = (f) => 'data:image/png;base64,' + fs.readFileSync(f).toString('base64');
  return page.evaluate(async (ua, ub) => {
    const load = (u) => new Promise((ok, bad) => { const i = new Image(); i.onload = () => ok(i); i.onerror = bad; i.src = u; });
    const [ia, ib] = await Promise.all([load(ua), load(ub)]);
    if (ia.width !== ib.width || ia.height !== ib.height) return { size: `${ia.width}x${ia.height} vs ${ib.width}x${ib.height}` };
    const pixels = (img) => { const c = document.createElement('canvas'); c.width = img.width; c.height = img.height;
      const g = c.getContext('2d'); g.drawImage(img, 0, 0); return g.getImageData(0, 0, c.width, c.height).data; };
    const pa = pixels(ia), pb = pixels(ib);
    const end = pa.length;
    let sum = 0, far = 0;
    for (let i = 0; i < end; i += 4) {
      let worst = 0;
      for (let k = 0; k < 3; k++) { const d = Math.abs(pa[i + k] - pb[i + k]); sum += d; worst = Math.max(worst, d); }
      if (worst > 48) far++;
    }
    const n = end / 4;
    return { mean: sum / (n * 3), far: far / n };
  }, url(a), url(b));
}

try {
  // A desktop-sized window: the page fills it at 16:9.
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  const first = await open(page);
  check(first.readyMs < 60000, 'the page gets ready within a minute');
  figure('page ready after', first.readyMs, 'ms', 3000);
  check(first.logs.some((l) => l.startsWith('Seed: 1 (?seed=1 in the address')), 'the page plays the seed in its address');
  const progress = await page.evaluate(() => document.getElementById('status').textContent);
  const [, gotKb, totalKb] = progress.match(/([\d,]+) of ([\d,]+) KB/) || [];
  check(gotKb !== undefined && gotKb === totalKb, `the progress line counted every byte: "${progress}"`);
  const cdp = await page.createCDPSession();
  const installErrors = (await cdp.send('Page.getInstallabilityErrors')).installabilityErrors;
  check(installErrors.length === 0, `the page can be installed as an app: ${JSON.stringify(installErrors.map((e) => e.errorId))}`);

  const menu = await script(page, 'frames 30\nprint Menu/Buttons\nprint LevelPanel\nprint Menu/Buttons/Exit');
  check(/Menu\/Buttons active=1/.test(menu) && /LevelPanel active=0/.test(menu), 'the menu shows');
  check(/Menu\/Buttons\/Exit active=0/.test(menu), 'the menu has no Exit in a page');
  if (shots) await page.screenshot({ path: path.join(shots, 'web-menu.png') });

  const played = await script(page, 'click Buttons/Play\nframes 10\nprint LevelPanel\nclick Level1\nrun 3\n' +
    'print GameCentr:GameCentr.onDeath\nprint Scene1');
  check(/LevelPanel active=1/.test(played) && /onDeath = false/.test(played) && /Scene1 active=1/.test(played),
    'a script clicks Play and landscape 1 and plays');

  // The page's run, replayed on the desktop: the same state hash and the same picture.
  const pageHash = await page.evaluate(() => window.tumbleway.stateHash());
  fs.writeFileSync(path.join(work, 'page.twr'), await page.evaluate(() => window.tumbleway.replay()));
  await page.screenshot({ path: path.join(work, 'page.png') });
  const nativeOut = native('--replay', 'page.twr', '--store', path.join(work, 'native.db'), '--state-hash',
    '--screenshot', path.join(work, 'native.png'));
  check(hashOf(nativeOut) === pageHash, `the page's replay on the desktop: ${hashOf(nativeOut)} (page ${pageHash})`);
  // The whole frame: no finger has touched either, so neither draws the stick and Jump.
  const diff = await compare(page, path.join(work, 'page.png'), path.join(work, 'native.png'));
  check(diff.mean !== undefined && diff.mean < 8 && diff.far < 0.03,
    `the page's picture against the desktop's: mean difference ${diff.mean?.toFixed(2)}, ` +
    `${((diff.far ?? 1) * 100).toFixed(2)} % of pixels far apart${diff.size ? ' (' + diff.size + ')' : ''}`);
  if (shots) fs.copyFileSync(path.join(work, 'page.png'), path.join(shots, 'web-landscape1.png'));

  // Playing in real time: the obstacles out of the way, the page's own frames for three seconds.
  await script(page, 'hide /Scene1/Mace\nhide /Scene1/Spike\nhide /Scene1/Rock');
  await page.evaluate(() => window.tumbleway.resume());
  await new Promise((ok) => setTimeout(ok, 3000));
  const frameMs = await page.evaluate(() => window.tumbleway.frameMs());
  check(frameMs > 0, 'frames are drawn while playing');
  figure('mean frame while playing', frameMs, 'ms', 8);

  // A loss sets the record; the page keeps it over a reload.
  const lost = await script(page, 'show /Scene1/Mace\nclick HUD/PauseMenu\nclick HUD/PauseMenu/Restart\nframes 2\n' +
    'click Buttons/Play\nclick Level1\nrun 10\nprint GameCentr:GameCentr.onDeath\nstore Record');
  const record = (lost.match(/store Record = (\d+)/) || [])[1];
  check(/onDeath = true/.test(lost) && Number(record) > 0, `a loss sets the record (${record})`);
  await new Promise((ok) => setTimeout(ok, 1000)); // the storage writes in the background
  await page.reload();
  await page.waitForFunction(() => window.tumbleway && window.tumbleway.ready, { polling: 'raf', timeout: 60000 });
  const kept = await script(page, 'store Record');
  check(kept.includes(`store Record = ${record}`), `the record survives a reload (${kept.trim()})`);

  // After one visit the game starts with no network; a new build deployed is taken at the next visit.
  await page.evaluate(() => navigator.serviceWorker.ready);
  await page.reload();
  await page.waitForFunction(() => window.tumbleway && window.tumbleway.ready, { polling: 'raf', timeout: 60000 });
  await stopServing();
  await page.reload();
  const offline = await page.waitForFunction(() => window.tumbleway && window.tumbleway.ready, { polling: 'raf', timeout: 60000 })
    .then(() => true, () => false);
  check(offline, 'with the server gone the page starts from its offline copy');
  const html = path.join(site, 'index.html');
  fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace('</html>', '<!-- build 2 --></html>'));
  for (const f of ['index.html.gz', 'index.html.br']) fs.rmSync(path.join(site, f));
  const sw = path.join(site, 'sw.js');
  fs.writeFileSync(sw, fs.readFileSync(sw, 'utf8').replace(/const VERSION = 'tumbleway-[0-9a-f]+'/, "const VERSION = 'tumbleway-b2'"));
  for (const f of ['sw.js.gz', 'sw.js.br']) fs.rmSync(path.join(site, f));
  await serve(port);
  await page.reload(); // the browser looks for a new worker on the way
  await page.waitForFunction(async () => (await caches.keys()).join() === 'tumbleway-b2', { polling: 200, timeout: 60000 })
    .catch(() => {});
  await page.reload();
  await page.waitForFunction(() => window.tumbleway && window.tumbleway.ready, { polling: 'raf', timeout: 60000 });
  const updated = await page.evaluate(async () => ({ html: document.documentElement.outerHTML.includes('build 2'),
    caches: (await caches.keys()).join() }));
  check(updated.html && updated.caches === 'tumbleway-b2',
    `a new build deployed is the one the next visit plays, the old copy dropped (caches: ${updated.caches})`);

  // A replay made on the desktop, played in the page: the same state hash.
  fs.writeFileSync(path.join(work, 'desktop.tws'), 'frames 20\nclick Buttons/Play\nframes 5\nclick Level2\nrun 4\n' +
    'hold Jump\nframes 3\nfree Jump\naxis Horizontal 1\nrun 2\naxis Horizontal 0\n');
  const desktopHash = hashOf(native('--headless', '--script', 'desktop.tws', '--store', path.join(work, 'rec.db'),
    '--seed', '7', '--platform', 'webgl', '--record', 'desktop.twr', '--state-hash'));
  const pagePlayed = await page.evaluate((t) => window.tumbleway.playReplay(t), fs.readFileSync(path.join(work, 'desktop.twr'), 'utf8'));
  check(desktopHash && pagePlayed === desktopHash, `the desktop's replay in the page: ${pagePlayed} (desktop ${desktopHash})`);

  // One tab of the page at a time from here: a second one would find the store in use (see the online part).
  await page.close();

  // A browser that refuses storage: the game runs on, after one line in the console.
  const refused = await browser.newPage();
  await refused.evaluateOnNewDocument(() => Object.defineProperty(window, 'indexedDB', { get: () => undefined }));
  const opened = await open(refused, ''); // and no seed in the address: one from the clock, printed
  const clockSeed = opened.logs.find((l) => /^Seed: \d+ \(\?seed=\d+ in the address plays this run again\)$/.test(l));
  check(clockSeed !== undefined, `without ?seed the page prints the seed it took: ${clockSeed}`);
  const played2 = await script(refused, 'frames 30\nclick Buttons/Play\nclick Level1\nrun 2\nprint Scene1');
  const storeLines = opened.logs.filter((l) => l.startsWith('store: '));
  check(/Scene1 active=1/.test(played2) && storeLines.length === 1,
    `without storage the game plays on after one line: ${JSON.stringify(storeLines)}`);
  await refused.close();

  // A phone held sideways and upright: touch drives the menu; the game keeps 16:9 with bars.
  const phone = await browser.newPage();
  await phone.emulate({ viewport: { width: 844, height: 390, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
  await open(phone, '?seed=2');
  await script(phone, 'frames 60');
  await phone.evaluate(() => window.tumbleway.resume());
  const box = await phone.evaluate(() => { const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height }; });
  check(Math.abs(box.w / box.h - 16 / 9) < 0.02, `the phone's game area is 16:9 (${box.w}x${box.h})`);
  const backing = await phone.evaluate(() => document.getElementById('canvas').width);
  check(Math.abs(backing / box.w - 2) < 0.01, `a 3x screen draws at 2x: ${backing} pixels across ${box.w} CSS px`);
  await phone.touchscreen.tap(box.x + box.w * 0.5, box.y + box.h * (1 - 55 / 1080));
  await new Promise((ok) => setTimeout(ok, 500));
  const tapped = await script(phone, 'print LevelPanel');
  check(/LevelPanel active=1/.test(tapped), 'a tap on Play opens the landscapes');

  // Two thumbs: the stick's finger and Jump's, in both orders, and a finger that slides off its control.
  const touch = await phone.createCDPSession();
  const at = ([cx, cy]) => ({ x: box.x + cx / 1920 * box.w, y: box.y + (1 - cy / 1080) * box.h });
  const fingers = new Map();
  // Every finger down is in each event; one that is no longer there has lifted.
  const send = (type) => touch.send('Input.dispatchTouchEvent', { type,
    touchPoints: [...fingers].map(([id, p]) => ({ id, radiusX: 5, radiusY: 5, force: 1, ...at(p) })) });
  const down = async (id, p) => { fingers.set(id, p); await send('touchStart'); };
  const put = async (id, p) => { fingers.set(id, p); await send('touchMove'); };
  const lift = async (id) => { fingers.delete(id); await send('touchEnd'); };
  const player = async () => {
    const out = await script(phone, 'print /Scene1/Player1');
    await phone.evaluate(() => window.tumbleway.resume());
    const [, x, y] = out.match(/position=\(([-\d.e]+), ([-\d.e]+)/) || [];
    return { x: Number(x), y: Number(y) };
  };
  const wait = (ms) => new Promise((ok) => setTimeout(ok, ms));
  const stick = [220, 220], right = [370, 220], jump = [1750, 50];
  const ground = async () => {
    await script(phone, 'frames 90');
    await phone.evaluate(() => window.tumbleway.resume());
  };
  await script(phone, 'click Level1\nrun 1\nhide /Scene1/Mace\nhide /Scene1/Spike\nhide /Scene1/Rock');
  await phone.evaluate(() => window.tumbleway.resume());
  // The player on the road (not on something it lands on), and the first sample in the air and further on
  // while both thumbs are down (the page's frames come as the machine allows).
  const onRoad = async () => {
    let p = null;
    for (let i = 0; i < 8 && !(p && Math.abs(p.y + 3) < 0.05); i++) { await ground(); p = await player(); }
    return p;
  };
  const sample = async (until) => {
    let p = null;
    for (let i = 0; i < 10 && !(p && until(p)); i++) { await wait(100); p = await player(); }
    return p;
  };
  for (const order of ['stick, then Jump', 'Jump, then stick']) {
    const before = await onRoad();
    if (order.startsWith('stick')) { await down(1, stick); await put(1, right); await wait(100); await down(2, jump); }
    else { await down(2, jump); await wait(50); await down(1, stick); await put(1, right); }
    const during = await sample((p) => p.y > before.y + 0.3 && p.x > before.x + 0.1);
    // The README's phone held sideways: both thumbs down, the stick and Jump shown, the runner in the air.
    if (shots && order.startsWith('stick')) await phone.screenshot({ path: path.join(shots, 'web-phone-sideways.png') });
    await lift(2);
    await lift(1);
    check(during.y > before.y + 0.3 && during.x > before.x + 0.1,
      `two thumbs (${order}): a running jump, from (${before.x}, ${before.y}) to (${during.x}, ${during.y})`);
  }
  {
    const before = await onRoad();
    await down(1, stick);
    await put(1, right);
    await put(1, jump); // the stick's finger slides on over the Jump button
    await wait(400);
    const during = await player();
    await lift(1);
    check(Math.abs(during.y - before.y) < 0.05 && during.x > before.x + 0.1,
      `the stick's finger sliding over Jump keeps steering and jumps nothing: (${before.x}, ${before.y}) to (${during.x}, ${during.y})`);
  }

  // A hidden tab: the run pauses and the sound stops; back in front the sound comes back.
  const audio = () => phone.evaluate(() => { const c = window.Module.SDL2 && window.Module.SDL2.audioContext;
    return c ? { state: c.state, time: c.currentTime } : null; });
  const other = await browser.newPage();
  await other.bringToFront();
  await wait(300);
  const hiddenNow = await phone.evaluate(() => document.visibilityState);
  const a0 = await audio();
  await wait(1000);
  const a1 = await audio();
  await phone.bringToFront();
  await wait(300);
  const paused = await script(phone, 'timescale');
  await phone.evaluate(() => window.tumbleway.resume());
  const a2 = await audio();
  check(hiddenNow === 'hidden' && a0 && a0.state === 'suspended' && a1.time === a0.time && /timescale = 0\b/.test(paused) &&
    a2.state === 'running', `a hidden tab (${hiddenNow}): sound ${a0 && a0.state}, ${a0 && a1 ? (a1.time - a0.time).toFixed(3) : '?'} s ` +
    `of audio played in 1 s, the run ${paused.trim()}; back in front: sound ${a2 && a2.state}`);
  await other.close();

  // Upright: the page asks to be turned.
  await phone.setViewport({ width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true, isLandscape: false });
  await wait(1000);
  const turn = await phone.evaluate(() => { const t = document.getElementById('turn'); const r = t.getBoundingClientRect();
    return { shown: getComputedStyle(t).display !== 'none', w: r.width, h: r.height, text: t.innerText.trim() }; });
  check(turn.shown && turn.w === 390 && turn.h === 844 && /Turn your phone/.test(turn.text), `upright: "${turn.text}" over the whole screen`);
  if (shots) { // a phone that opens the page upright
    const upright = await browser.newPage();
    await upright.emulate({ viewport: { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true,
      isLandscape: false }, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
    await open(upright, '?seed=2');
    await wait(500);
    await upright.screenshot({ path: path.join(shots, 'web-phone-upright.png') });
    await upright.close();
  }
  await phone.close();

  // The page online against scripts/run-server (scripts/test-web-online.mjs).
  await onlineChecks({ browser, webDir, nativeDir: path.dirname(nativeBin), work, check,
    root: path.dirname(path.dirname(new URL(import.meta.url).pathname)) });
} finally {
  await browser.close();
  if (server) server.kill();
  fs.rmSync(work, { recursive: true, force: true });
}

// What a first visit takes, as brotli.
let size = 0;
for (const f of fs.readdirSync(webDir)) if (f.endsWith('.br')) size += fs.statSync(path.join(webDir, f)).size;
figure('compressed download (every file as brotli)', size / 1e6, 'MB', 1);
if (failures) {
  console.log(`test-web: ${failures} check(s) failed`);
  process.exit(1);
}
console.log('test-web: all checks passed');
