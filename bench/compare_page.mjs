// The compare page in Chromium, timed as its user sees it: node bench/compare_page.mjs URL IDS N
// prints, N times, "first MS": from the navigation's start until the frame that shows the charts
// of every test (the page's own performance marks tell when it drew them).

import { launchChromium } from '../tests/web/chromium.mjs';

const [base, ids, runs] = process.argv.slice(2);
const browser = await launchChromium();
try {
  for (let k = 0; k < Number(runs || 1); ++k) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1440, height: 900 });
    await page.goto(base + '/compare?tests=' + ids, { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => document.body.dataset.drawn === '1', { timeout: 60000 });
    // The frame after the charts were made is the one that shows them.
    const first = await page.evaluate(() => new Promise((resolve) => requestAnimationFrame(() =>
      resolve(performance.now()))));
    const drawn = await page.evaluate(() => performance.getEntriesByName('compare-drawn')[0].startTime);
    console.log(`first ${first.toFixed(1)} drawn ${drawn.toFixed(1)}`);
    await page.close();
  }
} finally {
  await browser.close();
}
