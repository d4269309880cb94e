// Headless Chromium as every browser test, benchmark and screenshot script starts it: the
// system's browser (or VEZ_CHROMIUM) driven by web/'s pinned puppeteer-core, in a Russian locale,
// where figures must still use a decimal point.

import { createRequire } from 'node:module';
import fs from 'node:fs';

export const CHROMIUM = process.env.VEZ_CHROMIUM || '/usr/bin/chromium';

export async function launchChromium() {
  const require = createRequire(new URL('../../web/package.json', import.meta.url));
  let puppeteer;
  try {
    puppeteer = require('puppeteer-core');
  } catch (err) {
    console.error('puppeteer-core is not installed: run `npm ci` in web/ (' + err.message + ')');
    process.exit(2);
  }
  if (!fs.existsSync(CHROMIUM)) {
    console.error(CHROMIUM + ' is missing: apt-get install -y chromium (or set VEZ_CHROMIUM)');
    process.exit(2);
  }
  return puppeteer.launch({
    executablePath: CHROMIUM,
    headless: true,
    args: ['--no-sandbox', '--disable-dev-shm-usage', '--disable-gpu', '--lang=ru-RU'],
  });
}
