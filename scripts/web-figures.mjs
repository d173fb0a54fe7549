// The page's figures, measured in Chromium headless against a page already served at BASE (make serve-web):
// the bytes a first visit takes from the network (the page's and its service worker's requests), the time
// to ready on loopback and on emulated Fast 3G, frame time and late frames on a phone held sideways
// (844 x 390) at 1x and 3x with the CPU slowed 4x and 6x, and, with --lighthouse, the mobile scores.
//   NODE_PATH=... node scripts/web-figures.mjs BASE [--lighthouse LIGHTHOUSE_BIN] [--seconds N] [--only load,frames,lighthouse]
// Prints one line per figure. Figures, not checks: scripts/test-web.mjs holds the checks.
import { createRequire } from 'node:module';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const require = createRequire(process.env.NODE_PATH + '/');
const puppeteer = require('puppeteer-core');

const argv = process.argv.slice(2);
const base = argv[0];
const opt = (name, fallback) => { const i = argv.indexOf(name); return i >= 0 ? argv[i + 1] : fallback; };
const lighthouse = opt('--lighthouse', null);
const seconds = Number(opt('--seconds', '6'));
const only = opt('--only', 'load,frames,lighthouse').split(',');
const chromium = process.env.CHROMIUM || 'chromium';
if (!base) {
  console.error('usage: web-figures.mjs BASE [--lighthouse LIGHTHOUSE_BIN] [--seconds N]');
  process.exit(2);
}

const flags = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-background-networking',
  '--disable-component-update', '--disable-sync', '--disable-default-apps', '--disable-domain-reliability',
  '--disable-client-side-phishing-detection', '--no-first-run', '--no-default-browser-check', '--disable-quic',
  '--metrics-recording-only', '--autoplay-policy=no-user-gesture-required'];
if (process.getuid && process.getuid() === 0) flags.push('--no-sandbox');
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tumbleway-figures-'));
const executablePath = chromium.includes('/') ? chromium : execFileSync('sh', ['-c', `command -v ${chromium}`], { encoding: 'utf8' }).trim();
const phone = { width: 844, height: 390, isMobile: true, hasTouch: true, isLandscape: true };
const fast3g = puppeteer.PredefinedNetworkConditions['Fast 3G'];

async function withBrowser(fn) {
  const browser = await puppeteer.launch({ executablePath, headless: true, args: flags,
    userDataDir: fs.mkdtempSync(path.join(work, 'profile-')) });
  try { return await fn(browser); } finally { await browser.close(); }
}
const ready = (page) => page.waitForFunction(() => window.tumbleway && window.tumbleway.ready,
  { polling: 100, timeout: 120000 });

// A first visit with an empty cache: bytes on the wire (every target: the page and its service worker) and
// the time from navigation to the game's first frame.
async function firstVisit(network) {
  return withBrowser(async (browser) => {
    let bytes = 0;
    const counted = new Set();
    const count = async (target) => {
      if (!['page', 'service_worker'].includes(target.type()) || counted.has(target)) return;
      counted.add(target);
      const cdp = await target.createCDPSession();
      cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
      await cdp.send('Network.enable');
      if (network) await cdp.send('Network.emulateNetworkConditions', { offline: false, latency: network.latency,
        downloadThroughput: network.download, uploadThroughput: network.upload });
    };
    browser.on('targetcreated', (t) => { count(t).catch(() => {}); });
    const page = await browser.newPage();
    await page.emulate({ viewport: { ...phone, deviceScaleFactor: 3 }, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
    await count(page.target());
    const start = Date.now();
    await page.goto(base + '?seed=1');
    await ready(page);
    const ms = Date.now() - start;
    await new Promise((ok) => setTimeout(ok, 3000)); // what the page fetches after ready (its service worker)
    return { ms, bytes };
  });
}

// A run played in real time with the obstacles out of the way: the intervals between animation frames,
// the share of them late (over 1.5 refreshes), and the game's own CPU time per frame.
async function frames(scale, throttle) {
  return withBrowser(async (browser) => {
    const page = await browser.newPage();
    await page.emulate({ viewport: { ...phone, deviceScaleFactor: scale }, userAgent: 'Mozilla/5.0 (Linux; Android 14) Mobile' });
    await page.goto(base + '?seed=1');
    await ready(page);
    await page.evaluate(() => window.tumbleway.script('frames 30\nclick Buttons/Play\nframes 10\nclick Level1\nrun 1\n' +
      'hide /Scene1/Mace\nhide /Scene1/Spike\nhide /Scene1/Rock'));
    const cdp = await page.createCDPSession();
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: throttle });
    await page.evaluate(() => window.tumbleway.resume());
    await new Promise((ok) => setTimeout(ok, 1000));
    const r = await page.evaluate((s) => new Promise((done) => {
      const gaps = [];
      let last = performance.now();
      const end = last + s * 1000;
      const step = (t) => {
        gaps.push(t - last);
        last = t;
        if (t < end) requestAnimationFrame(step);
        else done({ gaps, cpu: window.tumbleway.frameMs() });
      };
      requestAnimationFrame(step);
    }), seconds);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    const gaps = r.gaps.slice(1);
    const mean = gaps.reduce((a, b) => a + b, 0) / gaps.length;
    return { fps: 1000 / mean, late: gaps.filter((g) => g > 25).length / gaps.length, cpu: r.cpu };
  });
}

function runLighthouse() {
  const out = path.join(work, 'lh.json');
  const chromeFlags = ['--headless=new', '--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--disable-background-networking',
    '--disable-component-update', '--disable-sync', '--no-first-run', '--disable-quic',
    ...(process.getuid && process.getuid() === 0 ? ['--no-sandbox'] : [])].join(' ');
  execFileSync(lighthouse, [base, '--quiet', '--output=json', `--output-path=${out}`, `--chrome-flags=${chromeFlags}`,
    '--only-categories=performance,accessibility,best-practices,seo'],
  { env: { ...process.env, CHROME_PATH: executablePath }, stdio: ['ignore', 'ignore', 'inherit'] });
  const lh = JSON.parse(fs.readFileSync(out, 'utf8'));
  const score = (c) => Math.round(lh.categories[c].score * 100);
  const a = lh.audits;
  if (lh.runtimeError) console.log(`lighthouse: ${lh.runtimeError.code}: ${lh.runtimeError.message}`);
  for (const id of ['largest-contentful-paint', 'total-blocking-time', 'first-contentful-paint'])
    if (a[id].errorMessage) console.log(`lighthouse: ${id}: ${a[id].errorMessage}`);
  console.log(`lighthouse mobile: performance ${score('performance')}, accessibility ${score('accessibility')}, ` +
    `best practices ${score('best-practices')}, SEO ${score('seo')} ` +
    `(LCP ${a['largest-contentful-paint'].displayValue}, TBT ${a['total-blocking-time'].displayValue})`);
  for (const c of ['performance', 'accessibility', 'best-practices', 'seo'])
    for (const ref of lh.categories[c].auditRefs) {
      const au = a[ref.id];
      if (ref.weight > 0 && au.score !== null && au.score < 1) console.log(`  ${c}: ${au.id} ${au.score} ${au.displayValue || ''}`);
    }
}

try {
  if (only.includes('load')) {
  const loop = await firstVisit(null);
  console.log(`first visit, loopback: ${(loop.bytes / 1e6).toFixed(3)} MB on the wire, ready after ${(loop.ms / 1000).toFixed(2)} s`);
  const slow = await firstVisit(fast3g);
  console.log(`first visit, Fast 3G (${(fast3g.download * 8 / 1e6).toFixed(2)} Mbit/s, ${fast3g.latency} ms): ` +
    `${(slow.bytes / 1e6).toFixed(3)} MB on the wire, ready after ${(slow.ms / 1000).toFixed(2)} s`);
  }
  if (only.includes('frames'))
  for (const scale of [1, 3])
    for (const throttle of [1, 4, 6]) {
      const f = await frames(scale, throttle);
      console.log(`frames at 844x390 ${scale}x, CPU ${throttle}x: ${f.fps.toFixed(1)} fps, ` +
        `${(f.late * 100).toFixed(0)} % late, game CPU ${f.cpu.toFixed(2)} ms/frame`);
    }
  if (lighthouse && only.includes('lighthouse')) runLighthouse();
} finally {
  fs.rmSync(work, { recursive: true, force: true });
}
