// The page online, for scripts/test-web.mjs: a copy of dist/ deployed with the address of a game-services
// server (scripts/run-server on loopback, which allows that page's origin) signs up, plays a run in real
// time that the server checks and keeps, and shows it on its leaderboard screen; a run left as the tab
// closes is sent at the next visit; a second tab of the page shows the store's "in use" notice and takes
// the store once the first tab has gone. Then what a slow network and hostile servers do to the page:
// figures, printed.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import http from 'node:http';
import net from 'node:net';
import path from 'node:path';
import zlib from 'node:zlib';

const wait = (ms) => new Promise((ok) => setTimeout(ok, ms));

async function freePort() {
  const s = net.createServer();
  await new Promise((ok) => s.listen(0, '127.0.0.1', ok));
  const { port } = s.address();
  await new Promise((ok) => s.close(ok));
  return port;
}

// Waits for `line` on a child's stdout.
function started(child, pattern, what) {
  return new Promise((ok, bad) => {
    let seen = '';
    child.stdout.on('data', (d) => {
      seen += d;
      const m = seen.match(pattern);
      if (m) ok(m);
    });
    child.once('exit', (code) => bad(new Error(`${what} stopped (${code}): ${seen}`)));
  });
}

// Each visit of the page, with its console lines.
async function visit(browser, url) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1280, height: 720 });
  const logs = [];
  page.on('console', (m) => logs.push(m.text()));
  page.on('pageerror', (e) => logs.push('page error: ' + e.message));
  page.on('response', (r) => logs.push(`HTTP ${r.status()} ${r.request().method()} ${r.url()}`));
  page.on('requestfailed', (r) => logs.push(`HTTP failed ${r.method()} ${r.url()} ${r.failure()?.errorText}`));
  await page.goto(url);
  await page.waitForFunction(() => window.tumbleway && window.tumbleway.ready, { polling: 'raf', timeout: 60000 });
  return { page, logs };
}

async function until(what, test, ms) {
  const end = Date.now() + ms;
  for (;;) {
    const got = await test();
    if (got) return got;
    if (Date.now() > end) return null;
    await wait(200);
  }
}

// The page's last lines from the engine, for a check that failed.
const lastLines = (logs) => JSON.stringify(logs.filter((l) => /^(HTTP|services:|store:)/.test(l)).slice(-12));

const script = (page, text) => page.evaluate((t) => window.tumbleway.script(t), text);
const resume = (page) => page.evaluate(() => window.tumbleway.resume());

// Plays landscape 1 in real time, standing still, until the run is lost; answers the score.
async function playToTheLoss(page) {
  await script(page, 'click Buttons/Play\nframes 2\nclick Level1\nframes 2');
  await resume(page);
  const lost = await until('the loss', async () => {
    const out = await script(page, 'print GameCentr:GameCentr.onDeath\nprint GameCentr:GameCentr.Score_Player');
    await resume(page);
    return /onDeath = true/.test(out) && out;
  }, 60000);
  return lost ? Number((lost.match(/Score_Player = (\d+)/) || [])[1]) : null;
}

export async function onlineChecks({ browser, webDir, nativeDir, work, check, root }) {
  const children = [];
  try {
    // The page deployed with the server's address.
    const site = path.join(work, 'online-site');
    fs.cpSync(webDir, site, { recursive: true });
    const apiPort = await freePort();
    const api = `http://127.0.0.1:${apiPort}`;
    const html = path.join(site, 'index.html');
    fs.writeFileSync(html, fs.readFileSync(html, 'utf8')
      .replace('<meta name="tumbleway-online" content="">', `<meta name="tumbleway-online" content="${api}">`));
    for (const f of ['index.html.gz', 'index.html.br']) fs.rmSync(path.join(site, f));
    const web = spawn('python3', [path.join(root, 'scripts/serve-web'), site, '--port', '0'],
      { env: { ...process.env, SERVE_WEB_QUIET: '1' }, stdio: ['ignore', 'pipe', 'inherit'] });
    children.push(web);
    const origin = (await started(web, /(http:\/\/127\.0\.0\.1:\d+)\//, 'serve-web'))[1];
    const server = spawn(path.join(root, 'scripts/run-server'), ['--listen', `127.0.0.1:${apiPort}`,
      '--data', path.join(work, 'server'), '--allow-origin', origin], { env: { ...process.env, BUILD: nativeDir },
      stdio: ['ignore', 'pipe', 'inherit'], detached: true });
    children.push(server);
    await started(server, /listening on/, 'run-server');

    // First visit: a new player.
    let v = await visit(browser, origin + '/?seed=1');
    const signedIn = await until('sign-in', () => v.logs.find((l) => /Authentication successful|sign-in failed/.test(l)), 20000);
    check(signedIn === 'Authentication successful', `the page signs up with the server (${signedIn})`);
    await wait(1000); // the storage writes the token in the background

    // Second visit: the kept token, a ticket for the first run, a run played in real time and posted.
    await v.page.close();
    v = await visit(browser, origin + '/?seed=1');
    const score = await playToTheLoss(v.page);
    await script(v.page, 'run 1\nclick Lose_Buttons/Restart\nframes 2');
    await resume(v.page);
    const kept = await until('the run kept', () => v.logs.find((l) => /services: run (kept|refused)/.test(l)), 60000);
    check(score > 0 && kept && kept.startsWith(`services: run kept: ${score} points`),
      `a run played in the page (${score} points) is checked and kept: ${kept || lastLines(v.logs)}`);
    await script(v.page, 'click Menu/Buttons/LeaderboardButton\nframes 2');
    await resume(v.page);
    const board = await until('the board', async () => {
      const o = await v.page.evaluate(() => window.tumbleway.overlay());
      return o && !o.includes('Loading') && o;
    }, 20000);
    check(board && new RegExp(`\\b${score}\\b`).test(board), `the page's leaderboard screen shows it: ${JSON.stringify(board)}`);

    // A run under way when the tab goes out of sight (another tab in front, a phone's home button) and is then
    // closed or discarded: kept in the page's store, sent at the next visit.
    await v.page.close();
    v = await visit(browser, origin + '/?seed=2');
    await script(v.page, 'click Buttons/Play\nframes 2\nclick Level1\nframes 2');
    await resume(v.page);
    await wait(4000);
    const soFar = Number(((await script(v.page, 'print GameCentr:GameCentr.Score_Player')).match(/= (\d+)/) || [])[1]);
    await resume(v.page);
    const other = await browser.newPage();
    await other.bringToFront();
    await wait(1500); // the storage writes in the background
    await v.page.close({ runBeforeUnload: false });
    await other.close();
    v = await visit(browser, origin + '/?seed=3');
    const later = await until('the left run', () => v.logs.find((l) => /services: run (kept|refused)/.test(l)), 60000);
    check(soFar > 0 && later && later.startsWith(`services: run kept: ${soFar} points`),
      `a run left as the tab closed (${soFar} points) is sent at the next visit: ${later || lastLines(v.logs)}`);

    // A second tab: the "in use" notice, its session in memory; it takes the store when the first goes.
    const second = await visit(browser, origin + '/?seed=4');
    const notice = await second.page.evaluate(() => window.tumbleway.storeNotice());
    check(/Another running game is using this progress file/.test(notice) &&
      second.logs.some((l) => /store: .* is in use by another running game/.test(l)),
      `a second tab shows the store's notice: "${notice}"`);
    await script(second.page, 'put gold 777\nframes 2');
    await resume(second.page);
    await v.page.close({ runBeforeUnload: false });
    const freed = await until('the hand-over', async () => (await second.page.evaluate(() => window.tumbleway.storeNotice())) === '', 20000);
    const after = await script(second.page, 'store gold\nstore Record');
    await resume(second.page);
    check(freed && /store gold = 777/.test(after) && new RegExp(`store Record = ${score}\\b`).test(after),
      `once the first tab has gone the second takes the store, keeping its own change and the first's record: ${after.trim().replace(/\n/g, '; ')}`);
    await second.page.close();
  } finally {
    for (const c of children) {
      try { process.kill(c === children[1] ? -c.pid : c.pid, 'SIGTERM'); } catch (e) { /* gone */ }
    }
  }
}

// The longest gap between two animation frames from now until the page's `stop` flag is set, in ms.
const watchFrames = (page) => page.evaluate(() => {
  window.twGap = { max: 0, last: performance.now(), on: true };
  const tick = (t) => {
    window.twGap.max = Math.max(window.twGap.max, t - window.twGap.last);
    window.twGap.last = t;
    if (window.twGap.on) requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
});
const longestFrame = (page) => page.evaluate(() => { window.twGap.on = false; return window.twGap.max; });
const memory = (page) => page.evaluate(() => ({ wasm: window.Module.HEAPU8.length / 1048576,
  js: performance.memory ? performance.memory.usedJSHeapSize / 1048576 : NaN }));

// What a hostile server and a slow network do to the page: figures, printed (a loaded machine moves them).
export async function hostileFigures({ browser, webDir, work, root }) {
  const children = [];
  let hostile = null;
  try {
    // A server that answers as it likes: `mode` is the test's, set before each visit.
    let mode = 'silent';
    const zero = Buffer.alloc(1 << 20);
    hostile = http.createServer((req, res) => {
      const cors = { 'Access-Control-Allow-Origin': '*', 'Access-Control-Allow-Headers': '*',
        'Access-Control-Allow-Methods': 'GET, POST' };
      if (req.method === 'OPTIONS') { res.writeHead(204, cors); res.end(); return; }
      req.resume();
      const forEver = (write, every) => { const t = setInterval(() => { if (!write()) clearInterval(t); }, every);
        res.on('close', () => clearInterval(t)); };
      if (mode === 'silent') return; // never a word
      if (mode === 'drip') { res.writeHead(201, { ...cors, 'Content-Type': 'application/json' }); res.write('{');
        forEver(() => res.write(' '), 1000); return; }
      if (mode === 'endless') { res.writeHead(201, { ...cors, 'Content-Type': 'application/json' });
        forEver(() => res.write(zero), 1); return; }
      if (mode === 'declared') { res.writeHead(201, { ...cors, 'Content-Type': 'application/json',
        'Content-Length': String(10 * 2 ** 30) }); forEver(() => res.write(zero), 1); return; }
      if (mode === 'bomb') { // 1 GiB of zeros as about 1 MB of gzip, streamed
        res.writeHead(201, { ...cors, 'Content-Type': 'application/json', 'Content-Encoding': 'gzip' });
        const gz = zlib.createGzip({ level: 9 });
        gz.pipe(res);
        let left = 1024;
        const more = () => { while (left > 0 && gz.write(zero)) left--; if (left > 0) gz.once('drain', more); else gz.end(); };
        more();
        res.on('close', () => gz.destroy());
      }
    });
    await new Promise((ok) => hostile.listen(0, '127.0.0.1', ok));
    const site = path.join(work, 'hostile-site');
    fs.cpSync(webDir, site, { recursive: true });
    const html = path.join(site, 'index.html');
    fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace('<meta name="tumbleway-online" content="">',
      `<meta name="tumbleway-online" content="http://127.0.0.1:${hostile.address().port}">`));
    for (const f of ['index.html.gz', 'index.html.br']) fs.rmSync(path.join(site, f));
    const web = spawn('python3', [path.join(root, 'scripts/serve-web'), site, '--port', '0'],
      { env: { ...process.env, SERVE_WEB_QUIET: '1' }, stdio: ['ignore', 'pipe', 'inherit'] });
    children.push(web);
    const origin = (await started(web, /(http:\/\/127\.0\.0\.1:\d+)\//, 'serve-web'))[1];
    for (const m of ['silent', 'drip', 'endless', 'declared', 'bomb']) {
      mode = m;
      const v = await visit(browser, origin + '/?seed=1');
      await watchFrames(v.page);
      const t0 = Date.now();
      const failed = await until('the sign-in', () => v.logs.find((l) => /sign-in failed|Authentication successful/.test(l)), 30000);
      const seconds = (Date.now() - t0) / 1000;
      const gap = await longestFrame(v.page);
      const mem = await memory(v.page);
      console.log(`figure hostile server (${m}): sign-in ends after ${seconds.toFixed(1)} s: ${failed}; ` +
        `longest frame ${gap.toFixed(0)} ms; wasm memory ${mem.wasm.toFixed(0)} MB, JS heap ${mem.js.toFixed(1)} MB`);
      await v.page.close();
    }
  } finally {
    for (const c of children) try { c.kill(); } catch (e) { /* gone */ }
    if (hostile) { hostile.closeAllConnections?.(); hostile.close(); }
  }
}

// What a slow network (Chrome's throttling, after the page has loaded) does to signing up and to the
// leaderboard screen, against scripts/run-server.
export async function slowFigures({ browser, webDir, nativeDir, work, root }) {
  const children = [];
  try {
    const site = path.join(work, 'slow-site');
    fs.cpSync(webDir, site, { recursive: true });
    const apiPort = await freePort();
    const api = `http://127.0.0.1:${apiPort}`;
    const html = path.join(site, 'index.html');
    fs.writeFileSync(html, fs.readFileSync(html, 'utf8').replace('<meta name="tumbleway-online" content="">', `<meta name="tumbleway-online" content="${api}">`));
    for (const f of ['index.html.gz', 'index.html.br']) fs.rmSync(path.join(site, f));
    const web = spawn('python3', [path.join(root, 'scripts/serve-web'), site, '--port', '0'], { env: { ...process.env, SERVE_WEB_QUIET: '1' }, stdio: ['ignore', 'pipe', 'inherit'] });
    children.push(web);
    const origin = (await started(web, /(http:\/\/127\.0\.0\.1:\d+)\//, 'serve-web'))[1];
    const server = spawn(path.join(root, 'scripts/run-server'), ['--listen', `127.0.0.1:${apiPort}`, '--data', path.join(work, 'server'), '--allow-origin', origin], { env: { ...process.env, BUILD: nativeDir }, stdio: ['ignore', 'pipe', 'inherit'], detached: true });
    children.push(server);
    await started(server, /listening on/, 'run-server');
    for (const [name, cond] of [['Fast 3G', { latency: 562.5, downloadThroughput: 1.44e6 / 8, uploadThroughput: 675e3 / 8 }],
                                ['Slow 3G', { latency: 2000, downloadThroughput: 400e3 / 8, uploadThroughput: 400e3 / 8 }]]) {
      const v = await visit(browser, origin + '/?seed=1');
      const cdp = await v.page.createCDPSession();
      await cdp.send('Network.enable');
      await cdp.send('Network.emulateNetworkConditions', { offline: false, ...cond });
      await watchFrames(v.page);
      const signed = await until('sign-in', () => v.logs.find((l) => /Authentication successful|sign-in failed/.test(l)), 40000);
      await wait(2000);
      await script(v.page, 'click Menu/Buttons/LeaderboardButton\nframes 2');
      await resume(v.page);
      const t0 = Date.now();
      const board = await until('board', async () => { const o = await v.page.evaluate(() => window.tumbleway.overlay()); return o && !o.includes('Loading') && o; }, 40000);
      const tBoard = (Date.now() - t0) / 1000;
      const gap = await longestFrame(v.page);
      console.log(`figure ${name}: ${signed}; leaderboard screen ${tBoard.toFixed(1)} s: ${JSON.stringify(board)}; longest frame ${gap.toFixed(0)} ms`);
      await v.page.close();
    }
  } finally {
    for (const c of children) { try { process.kill(c === children[1] ? -c.pid : c.pid, 'SIGTERM'); } catch (e) {} }
  }
}
