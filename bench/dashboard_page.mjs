// A test's page in Chromium, timed as its user sees it: node bench/dashboard_page.mjs URL ID N
// prints, N times, "first MS zoom MS": from the navigation's start until the U/I chart is drawn,
// and from asking for a one-minute window in the middle of the test until it is drawn.

import { launchChromium } from '../tests/web/chromium.mjs';

const [base, id, runs] = process.argv.slice(2);
const browser = await launchChromium();
try {
  for (let k = 0; k < Number(runs || 1); ++k) {
    const page = await browser.newPage();
    await page.setViewport({ width: 1440, height: 900 });
    // The frame that first shows points, timed from the navigation's start (performance.now()'s
    // origin) as it happens, whatever the page does after it.
    await page.evaluateOnNewDocument(() => {
      new MutationObserver((_, seen) => {
        if (Number(document.body && document.body.dataset.pointsLoaded) >= 1) {
          seen.disconnect();
          requestAnimationFrame(() => { window.vezFirstDrawn = performance.now(); });
        }
      }).observe(document, { attributes: true, subtree: true });
    });
    await page.goto(base + '/tests/' + id, { waitUntil: 'domcontentloaded' });
    await page.waitForFunction(() => window.vezFirstDrawn !== undefined, { timeout: 60000 });
    const first = await page.evaluate(() => window.vezFirstDrawn);
    const zoom = await page.evaluate(() => new Promise((resolve) => {
      const chart = window.vezChart;
      const before = Number(document.body.dataset.pointsLoaded);
      const mid = (chart.scales.x.min + chart.scales.x.max) / 2;
      const start = performance.now();
      const seen = new MutationObserver(() => {
        if (Number(document.body.dataset.pointsLoaded) > before) {
          seen.disconnect();
          // The frame that shows it.
          requestAnimationFrame(() => resolve(performance.now() - start));
        }
      });
      seen.observe(document.body, { attributes: true });
      chart.setScale('x', { min: mid - 30, max: mid + 30 });
    }));
    console.log(`first ${first.toFixed(1)} zoom ${zoom.toFixed(1)}`);
    await page.close();
  }
} finally {
  await browser.close();
}
