// The page in Chromium headless, checked against the desktop program:
// the menu shows; a script clicks Play and a landscape and plays; the page's picture matches the desktop's
// picture of the same run; the page's replay gives the same state hash on the desktop, and a replay made on
// the desktop gives the same hash in the page; a reload keeps the record. Prints the page's figures: time
// to ready, mean frame while playing, compressed download.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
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

// The page's files, served as a web server would (the loader fetches the program by address).
const types = { '.html': 'text/html', '.js': 'text/javascript', '.wasm': 'application/wasm', '.data': 'application/octet-stream' };
const server = http.createServer((req, res) => {
  const name = decodeURIComponent(new URL(req.url, 'http://x').pathname).replace(/^\/+/, '') || 'index.html';
  const file = path.join(webDir, path.normalize(name));
  if (!file.startsWith(webDir + path.sep) || !fs.existsSync(file) || !fs.statSync(file).isFile()) {
    res.writeHead(404);
    res.end();
    return;
  }
  res.writeHead(200, { 'Content-Type': types[path.extname(file)] || 'application/octet-stream', 'Cache-Control': 'no-store' });
  fs.createReadStream(file).pipe(res);
});
await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
const base = `http://127.0.0.1:${server.address().port}/index.html`;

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
    let sum = 0, far = 0;
    for (let i = 0; i < pa.length; i += 4) {
      let worst = 0;
      for (let k = 0; k < 3; k++) { const d = Math.abs(pa[i + k] - pb[i + k]); sum += d; worst = Math.max(worst, d); }
      if (worst > 48) far++;
    }
    const n = pa.length / 4;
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

  // A replay made on the desktop, played in the page: the same state hash.
  fs.writeFileSync(path.join(work, 'desktop.tws'), 'frames 20\nclick Buttons/Play\nframes 5\nclick Level2\nrun 4\n' +
    'hold Jump\nframes 3\nfree Jump\naxis Horizontal 1\nrun 2\naxis Horizontal 0\n');
  const desktopHash = hashOf(native('--headless', '--script', 'desktop.tws', '--store', path.join(work, 'rec.db'),
    '--seed', '7', '--platform', 'webgl', '--record', 'desktop.twr', '--state-hash'));
  const pagePlayed = await page.evaluate((t) => window.tumbleway.playReplay(t), fs.readFileSync(path.join(work, 'desktop.twr'), 'utf8'));
  check(desktopHash && pagePlayed === desktopHash, `the desktop's replay in the page: ${pagePlayed} (desktop ${desktopHash})`);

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
  await phone.emulate({ viewport: { width: 844, height: 390, deviceScaleFactor: 2, isMobile: true, hasTouch: true, isLandscape: true },
    userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
  await open(phone, '?seed=2');
  await script(phone, 'frames 60');
  await phone.evaluate(() => window.tumbleway.resume());
  const box = await phone.evaluate(() => { const r = document.getElementById('canvas').getBoundingClientRect();
    return { x: r.x, y: r.y, w: r.width, h: r.height }; });
  check(Math.abs(box.w / box.h - 16 / 9) < 0.02, `the phone's game area is 16:9 (${box.w}x${box.h})`);
  await phone.touchscreen.tap(box.x + box.w * 0.5, box.y + box.h * (1 - 55 / 1080));
  await new Promise((ok) => setTimeout(ok, 500));
  const tapped = await script(phone, 'print LevelPanel');
  check(/LevelPanel active=1/.test(tapped), 'a tap on Play opens the landscapes');
  if (shots) await phone.screenshot({ path: path.join(shots, 'web-phone.png') });
} finally {
  await browser.close();
  server.close();
  fs.rmSync(work, { recursive: true, force: true });
}

let size = 0;
for (const f of fs.readdirSync(webDir)) {
  if (!/\.(html|js|wasm|data)$/.test(f)) continue;
  size += zlib.gzipSync(fs.readFileSync(path.join(webDir, f)), { level: 9 }).length;
}
figure('compressed download', size / 1048576, 'MB', 3);
if (failures) {
  console.log(`test-web: ${failures} check(s) failed`);
  process.exit(1);
}
console.log('test-web: all checks passed');
