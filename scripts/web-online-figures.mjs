// What hostile servers and a slow network do to the page online: figures, printed (not checks).
//   NODE_PATH=~/.cache/tumbleway-web/node/node_modules node scripts/web-online-figures.mjs build-web/dist build
// (the page of `make web`, and the native build folder whose tumbleway-server scripts/run-server starts).
import { createRequire } from 'node:module';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import { hostileFigures, slowFigures } from './test-web-online.mjs';

const require = createRequire(process.env.NODE_PATH + '/');
const puppeteer = require('puppeteer-core');
const [webDir, nativeDir] = process.argv.slice(2).map((d) => path.resolve(d));
const root = path.dirname(path.dirname(new URL(import.meta.url).pathname));
const work = fs.mkdtempSync(path.join(os.tmpdir(), 'tumbleway-online-figures-'));
const args = ['--enable-unsafe-swiftshader', '--use-angle=swiftshader', '--no-first-run', '--autoplay-policy=user-gesture-required'];
if (process.getuid && process.getuid() === 0) args.push('--no-sandbox');
const browser = await puppeteer.launch({ executablePath: '/usr/bin/chromium', headless: true, args,
  userDataDir: path.join(work, 'profile') });
try {
  await hostileFigures({ browser, webDir, work, root });
  await slowFigures({ browser, webDir, nativeDir, work, root });
} finally {
  await browser.close();
  fs.rmSync(work, { recursive: true, force: true });
}
