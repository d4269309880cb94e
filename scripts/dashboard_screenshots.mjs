// Screenshots of the dashboard's pages as a lab engineer opens them, for machines without a
// display: node scripts/dashboard_screenshots.mjs URL DIR
// Takes the overview, the tests, the page of the test with the most points and the events; with a
// batch of cells in the registry, a cell's page and the batch's comparison.

import { launchChromium } from '../tests/web/chromium.mjs';
import path from 'node:path';

const [base, dir] = process.argv.slice(2);
if (!base || !dir) {
  console.error('usage: node scripts/dashboard_screenshots.mjs URL DIR');
  process.exit(2);
}
const browser = await launchChromium();
try {
  const page = await browser.newPage();
  await page.setViewport({ width: 1440, height: 900 });
  const tests = await (await fetch(base + '/api/tests?limit=1000')).json();
  let longest = null;
  for (const t of tests.tests) {
    const d = await (await fetch(base + '/api/tests/' + t.test_id)).json();
    const span = d.time_range ? d.time_range.to - d.time_range.from : 0;
    if (!longest || span > longest.span) longest = { id: t.test_id, span };
  }
  const pages = [['overview', '/'], ['tests', '/tests'], ['events', '/events']];
  if (longest) pages.splice(2, 0, ['test', '/tests/' + longest.id]);
  // A batch of cells (scripts/lab with VEZ_LAB_BATCH=1): a cell's page and the batch compared.
  const cells = (await (await fetch(base + '/api/cells')).json()).cells || [];
  const withTests = cells.find((c) => c.tests > 0);
  if (withTests) {
    pages.push(['cell', '/cells/' + encodeURIComponent(withTests.ident)]);
    if (withTests.batch) pages.push(['compare', '/compare?batch=' + encodeURIComponent(withTests.batch)]);
  }
  for (const [name, url] of pages) {
    await page.goto(base + url, { waitUntil: 'networkidle2' });
    await page.waitForSelector('body[data-ready="1"]', { timeout: 20000 });
    if (name === 'test') {
      await page.waitForFunction(() => document.body.dataset.dqdvLoaded && document.body.dataset.cyclesLoaded,
                                 { timeout: 20000 });
    }
    if (name === 'cell' || name === 'compare') {
      await page.waitForSelector('body[data-drawn="1"]', { timeout: 20000 });
    }
    const file = path.join(dir, 'dashboard-' + name + '.png');
    await page.screenshot({ path: file, fullPage: name !== 'overview' && name !== 'tests' && name !== 'events' });
    console.log(file);
  }
} finally {
  await browser.close();
}
