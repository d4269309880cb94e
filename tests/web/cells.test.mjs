// Browser tests of the cell and compare pages against a running `vezctl serve` whose database
// holds the cells C-1 (two tests) and Я-2 (one), as tests/lab/cells_api_test.cpp fills it.
//
//   VEZ_DASHBOARD_URL=http://127.0.0.1:8080 VEZ_TESTS=EARLY,LATE,OTHER,FRESH node tests/web/cells.test.mjs

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { launchChromium } from './chromium.mjs';
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const BASE = (process.env.VEZ_DASHBOARD_URL || '').replace(/\/+$/, '');
const [EARLY, LATE, OTHER, FRESH] = (process.env.VEZ_TESTS || '').split(',');
const WAIT = 20000;

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  if (browser) await browser.close();
});

// A page that fails the test on any console error, uncaught exception or failed request. These
// tests have cycles but no points: their dQ/dV is answered 404 (no points of the cycle), which
// the page says, and only that may fail.
async function open(pathname) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1440, height: 900 });
  const problems = [];
  page.on('response', (r) => {
    if (r.status() >= 400 && !(r.status() === 404 && r.url().includes('/dqdv?'))) problems.push(r.status() + ' ' + r.url());
  });
  page.on('console', (m) => {
    // A failed request is said by its response above.
    if (m.type() === 'error' && !m.text().startsWith('Failed to load resource')) problems.push(m.text());
  });
  page.on('pageerror', (e) => problems.push(String(e)));
  page.on('requestfailed', (r) => problems.push('failed: ' + r.url()));
  await page.goto(BASE + pathname, { waitUntil: 'domcontentloaded' });
  return { page, problems };
}

test('ticked tests open the comparison, which draws every test and its life figures', async () => {
  const { page, problems } = await open('/tests');
  await page.waitForSelector(`tr.test-row[data-test-id="${LATE}"] input.tick`, { timeout: WAIT });
  for (const id of [EARLY, LATE]) await page.click(`tr.test-row[data-test-id="${id}"] input.tick`);
  const link = await page.$eval('#compare-ticked', (a) => ({ hidden: a.hidden, href: a.getAttribute('href'), text: a.textContent }));
  assert.equal(link.hidden, false);
  assert.equal(link.text, 'Сравнить отмеченные (2)');
  assert.equal(link.href, `/compare?tests=${EARLY},${LATE}`);
  // A tick does not open the test, as a click elsewhere in the row would.
  assert.equal(new URL(page.url()).pathname, '/tests');
  await Promise.all([page.waitForNavigation({ timeout: WAIT }), page.click('#compare-ticked')]);
  await page.waitForSelector('body[data-drawn="1"]', { timeout: WAIT });
  const seen = await page.evaluate(() => ({
    rows: [...document.querySelectorAll('#life-table tbody tr')].map((tr) => tr.dataset.testId),
    to80: [...document.querySelectorAll('#life-table td.to80')].map((td) => td.textContent),
    charts: [...document.querySelectorAll('#compare-charts [data-figure]')].map((d) => [d.dataset.figure, Boolean(d.querySelector('canvas'))]),
    csv: document.getElementById('compare-csv').href,
  }));
  assert.deepEqual(seen.rows, [EARLY, LATE]);
  // The second test fades 0.1 % a cycle over 100 cycles: 80 % is forecast, about cycle 201.
  assert.match(seen.to80[1], /^≈(19\d|20\d|21\d) \(\d+–(\d+|∞)\)$/);
  assert.deepEqual(seen.charts, [['discharge_ah', true], ['retention', true], ['ce', true], ['ee', true], ['esr_ohm', true]]);
  assert.match(seen.csv, /^blob:/);
  // The CSV as the browser downloads it.
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'vez-compare-'));
  const cdp = await page.createCDPSession();
  await cdp.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: dir });
  await page.click('#compare-csv');
  const file = path.join(dir, 'compare.csv');
  for (const deadline = Date.now() + WAIT; !fs.existsSync(file) && Date.now() < deadline;) {
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  const csv = fs.readFileSync(file, 'utf8');
  fs.rmSync(dir, { recursive: true, force: true });
  assert.equal(csv.split('\r\n')[0], 'test_id,object_name,cell,cycle,efc,charge_ah,discharge_ah,retention,ce,ee,esr_ohm');
  assert.equal(csv.trim().split('\r\n').length, 1 + 50 + 100);
  // Against equivalent full cycles: every chart drawn again over them.
  await page.click('#by-efc');
  const redrawn = await page.$$eval('#compare-charts [data-figure]', (ds) => ds.map((d) => [d.dataset.x, Boolean(d.querySelector('canvas'))]));
  assert.deepEqual(redrawn, Array(5).fill(['efc', true]));
  assert.deepEqual(problems, []);
  await page.close();
});

test("a cell's page lists its tests in order and links to their comparison and its batch", async () => {
  const { page, problems } = await open('/cells/' + encodeURIComponent('C-1'));
  await page.waitForSelector('body[data-drawn="1"]', { timeout: WAIT });
  const seen = await page.evaluate(() => ({
    ident: document.getElementById('cell-ident').textContent,
    batch: document.getElementById('c-batch').textContent,
    rows: [...document.querySelectorAll('#life-table tbody tr')].map((tr) => tr.dataset.testId),
    compare: document.getElementById('cell-compare').getAttribute('href'),
    batchLink: document.getElementById('batch-compare').getAttribute('href'),
    fade: Boolean(document.querySelector('#cell-fade canvas')),
    info: document.getElementById('fade-info').textContent,
  }));
  assert.equal(seen.ident, 'C-1');
  assert.equal(seen.batch, 'L7');
  assert.deepEqual(seen.rows, [EARLY, LATE]);
  assert.equal(seen.compare, `/compare?tests=${EARLY},${LATE}`);
  assert.equal(seen.batchLink, '/compare?batch=L7');
  assert.ok(seen.fade);
  // The second test's cycles follow the first's: 50 + 100 cycles of the cell.
  assert.equal(seen.info, 'испытаний: 2, циклов: 150');
  assert.deepEqual(problems, []);
  await page.close();
});

test("a test's page offers its BDF file", async () => {
  const { page, problems } = await open('/tests/' + OTHER);
  await page.waitForSelector('body[data-ready="1"]', { timeout: WAIT });
  assert.equal(await page.$eval('#bdf-link', (a) => a.getAttribute('href')), `/api/tests/${OTHER}/bdf`);
  assert.deepEqual(problems, []);
  await page.close();
});

test('tests without a finished cycle are said to have none, not drawn as empty frames', async () => {
  const { page, problems } = await open(`/compare?tests=${FRESH}`);
  await page.waitForSelector('body[data-drawn="1"]', { timeout: WAIT });
  const seen = await page.evaluate(() => ({
    note: document.getElementById('compare-no-cycles')?.textContent,
    charts: document.querySelectorAll('#compare-charts [data-figure]').length,
    rows: [...document.querySelectorAll('#life-table tbody tr')].map((tr) => tr.dataset.testId),
  }));
  assert.equal(seen.note, 'Ни одно из испытаний ещё не закончило цикла.');
  assert.equal(seen.charts, 0);
  assert.deepEqual(seen.rows, [FRESH]);
  assert.deepEqual(problems, []);
});
