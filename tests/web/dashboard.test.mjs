// Browser tests of the lab dashboard against a running `vezctl serve` with a lab behind it.
//
//   VEZ_DASHBOARD_URL=http://127.0.0.1:8080 [VEZ_SCREENSHOT_DIR=out/web-shots] \
//   [VEZ_DASHBOARD_TOKEN=...] node tests/web/dashboard.test.mjs
//
// puppeteer-core comes from web/node_modules (npm ci in web/); the browser is the system's Chromium.

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchChromium } from './chromium.mjs';

const BASE = (process.env.VEZ_DASHBOARD_URL || '').replace(/\/+$/, '');
const SHOTS = process.env.VEZ_SCREENSHOT_DIR || '';
const TOKEN = process.env.VEZ_DASHBOARD_TOKEN || '';
const WAIT = 20000; // the longest wait for anything the pages should do

if (!BASE) {
  console.error('VEZ_DASHBOARD_URL is not set: give the base URL of a running `vezctl serve`, e.g. http://127.0.0.1:8080');
  process.exit(2);
}

let browser;

before(async () => {
  browser = await launchChromium();
  if (TOKEN) await logIn();
});

after(async () => {
  if (browser) await browser.close();
});

async function logIn() {
  const page = await browser.newPage();
  try {
    await page.goto(BASE + '/login', { waitUntil: 'domcontentloaded' });
    await page.type('input[name="token"]', TOKEN);
    await Promise.all([page.waitForNavigation({ timeout: WAIT }), page.click('form[action="/login"] button[type="submit"]')]);
    assert.ok(!new URL(page.url()).pathname.startsWith('/login'),
      'logging in with VEZ_DASHBOARD_TOKEN failed: the server sent the browser back to ' + page.url());
  } finally {
    await page.close();
  }
}

// A page at 1440x900 that records whatever goes wrong in it: console errors, uncaught exceptions,
// requests that fail or are answered with an error status.
async function openPage(pathname) {
  const page = await browser.newPage();
  await page.setViewport({ width: 1440, height: 900 });
  const problems = [];
  const cancelled = new Set(); // bodies the test stops reading on purpose
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push('console error: ' + m.text() + ' ' + JSON.stringify(m.location()));
  });
  page.on('pageerror', (e) => problems.push('uncaught exception: ' + (e && e.message ? e.message : String(e))));
  page.on('requestfailed', (r) => {
    if (!cancelled.has(r.url())) problems.push('request failed: ' + r.url() + ' ' + (r.failure() ? r.failure().errorText : ''));
  });
  page.on('response', (r) => {
    if (r.status() >= 400) problems.push('HTTP ' + r.status() + ': ' + r.url());
  });
  const response = await page.goto(BASE + pathname, { waitUntil: 'domcontentloaded' });
  if (new URL(page.url()).pathname === '/login' && pathname !== '/login' && !pathname.startsWith('/login?')) {
    throw new Error('the server asks for a key (redirected to /login): set VEZ_DASHBOARD_TOKEN');
  }
  return { page, problems, cancelled, response };
}

function assertNoProblems(problems, where) {
  assert.deepEqual(problems, [], where + ': ' + problems.length + ' problem(s) in the browser:\n  ' + problems.join('\n  '));
}

async function waitReady(page, what) {
  try {
    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: WAIT });
  } catch (err) {
    const shown = await page.evaluate(() => document.body.innerText.slice(0, 400)).catch(() => '');
    throw new Error(what + ' did not render its data within ' + WAIT / 1000 + ' s. The page shows:\n' + shown);
  }
}

async function screenshot(page, name) {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, name) });
}

// JSON straight from the API, in the page (with its cookies).
function apiGet(page, url) {
  return page.evaluate(async (u) => {
    const r = await fetch(u, { credentials: 'same-origin' });
    return { status: r.status, body: await r.json() };
  }, url);
}

test('overview: a card per analyzer, a tile per channel, refreshed without a reload', { timeout: 90000 }, async () => {
  const { page, problems } = await openPage('/');
  try {
    await waitReady(page, 'The overview');
    const { status, body } = await apiGet(page, '/api/overview');
    assert.equal(status, 200, '/api/overview answered ' + status);
    assert.ok(Array.isArray(body.analyzers) && body.analyzers.length > 0, 'the lab has no analyzers in /api/overview');

    // Every analyzer has its card with as many tiles as it has channels; one has 8.
    const layout = await page.evaluate((analyzers) => analyzers.map((a) => {
      const card = [...document.querySelectorAll('.card')].find((c) => c.dataset.workstation === a.workstation);
      return { workstation: a.workstation, expected: a.channels.length, tiles: card ? card.querySelectorAll('.tile[data-channel]').length : -1,
        title: card ? card.querySelector('.analyzer').textContent : null, analyzer: a.analyzer };
    }), body.analyzers);
    for (const c of layout) {
      assert.notEqual(c.tiles, -1, 'no .card[data-workstation="' + c.workstation + '"] on the overview');
      assert.equal(c.tiles, c.expected, 'card of ' + c.workstation + ' has ' + c.tiles + ' tiles, its analyzer ' + c.expected + ' channels');
      assert.equal(c.title, c.analyzer, 'card of ' + c.workstation + ' is titled ' + JSON.stringify(c.title));
    }
    assert.ok(layout.some((c) => c.tiles === 8), 'no card with 8 channel tiles: ' + JSON.stringify(layout));

    // Figures as the workstation writes them: a decimal point, fixed decimals, whatever the locale.
    const tiles = await page.evaluate(() => [...document.querySelectorAll('.tile')].map((t) => ({
      unknown: t.classList.contains('unknown'),
      u: t.querySelector('.u').textContent, i: t.querySelector('.i').textContent, esr: t.querySelector('.esr').textContent,
      cycle: t.querySelector('.cycle').textContent, step: t.querySelector('.step').textContent,
      mode: t.querySelector('.mode').textContent, colour: getComputedStyle(t.querySelector('.mode')).color,
    })));
    for (const t of tiles) {
      assert.match(t.u, /^(-?\d+\.\d{3} В|\?)$/, 'tile U ' + JSON.stringify(t.u));
      assert.match(t.i, /^(-?\d+\.\d{3} А|\?)$/, 'tile I ' + JSON.stringify(t.i));
      assert.match(t.esr, /^(\d+\.\d{6} Ом|\?)$/, 'tile ESR ' + JSON.stringify(t.esr));
      assert.match(t.cycle, /^(\d+|\?)$/, 'tile cycle ' + JSON.stringify(t.cycle));
      assert.match(t.step, /^(\d+|\?)$/, 'tile step ' + JSON.stringify(t.step));
      if (t.unknown) {
        assert.deepEqual([t.mode, t.u, t.i, t.cycle, t.step], ['?', '?', '?', '?', '?'], 'a tile without link or data shows "?"');
      } else {
        assert.ok(['rgb(0, 0, 0)', 'rgb(0, 128, 0)', 'rgb(255, 0, 255)', 'rgb(255, 0, 0)'].includes(t.colour),
          'mode ' + JSON.stringify(t.mode) + ' is coloured ' + t.colour + ', none of the panel colours');
      }
    }
    const live = tiles.filter((t) => !t.unknown);
    assert.ok(live.length > 0, 'every tile shows "?": no channel of the lab is live');

    const statusText = await page.$eval('#status', (n) => n.textContent);
    assert.match(statusText, /^обновлено \d\d:\d\d:\d\d$/, 'the update indicator reads ' + JSON.stringify(statusText));

    // The lab runs: some tile's figures change without the page being reloaded.
    await page.evaluate(() => {
      window.__sameDocument = true;
      window.__tileText = () => [...document.querySelectorAll('.tile')]
        .map((t) => ['.mode', '.cycle', '.step', '.u', '.i'].map((s) => t.querySelector(s).textContent).join('|')).join('\n');
    });
    const first = await page.evaluate(() => window.__tileText());
    try {
      await page.waitForFunction((was) => window.__tileText() !== was, { timeout: WAIT, polling: 200 }, first);
    } catch (err) {
      throw new Error('no tile of the overview changed within ' + WAIT / 1000 + ' s (polls so far: ' +
        await page.evaluate(() => document.body.dataset.polls) + ')');
    }
    assert.equal(await page.evaluate(() => window.__sameDocument), true, 'the overview reloaded instead of updating in place');
    await screenshot(page, 'overview.png');
    assertNoProblems(problems, 'overview');
  } finally {
    await page.close();
  }
});

test('tests: searching an object name narrows the list, a row opens its test', { timeout: 90000 }, async () => {
  const { page, problems } = await openPage('/tests');
  try {
    await waitReady(page, 'The tests list');
    await screenshot(page, 'tests.png');
    const before = await page.evaluate(() => ({
      total: Number(document.getElementById('tests-table').dataset.total),
      names: [...document.querySelectorAll('tr.test-row td.object')].map((td) => td.textContent),
      searches: Number(document.body.dataset.searches),
    }));
    assert.ok(before.names.length > 0, 'the tests list is empty');
    assert.ok(before.total >= 2, 'the lab has ' + before.total + ' test(s): a search cannot narrow fewer than 2');
    // The longest name is the least likely to be part of every other one.
    const distinct = [...new Set(before.names)];
    assert.ok(distinct.length >= 2, 'every test listed has the same object name ' + JSON.stringify(distinct[0]));
    const name = distinct.reduce((a, b) => (b.length > a.length ? b : a));

    await page.type('#f-object', name);
    await page.click('#f-submit');
    await page.waitForFunction((n) => Number(document.body.dataset.searches) > n, { timeout: WAIT }, before.searches);
    const afterSearch = await page.evaluate(() => ({
      total: Number(document.getElementById('tests-table').dataset.total),
      names: [...document.querySelectorAll('tr.test-row td.object')].map((td) => td.textContent),
      ids: [...document.querySelectorAll('tr.test-row')].map((tr) => tr.dataset.testId),
      query: location.search,
    }));
    assert.ok(afterSearch.names.length >= 1, 'searching ' + JSON.stringify(name) + ' found nothing');
    assert.ok(afterSearch.total < before.total, 'searching ' + JSON.stringify(name) + ' left ' + afterSearch.total + ' of ' + before.total + ' tests');
    for (const n of afterSearch.names) {
      assert.ok(n.toLowerCase().includes(name.toLowerCase()), 'row ' + JSON.stringify(n) + ' does not match ' + JSON.stringify(name));
    }
    assert.equal(new URLSearchParams(afterSearch.query).get('object'), name, 'the search is not in the address: ' + afterSearch.query);

    // A click anywhere on the row opens the test.
    await Promise.all([
      page.waitForNavigation({ timeout: WAIT }),
      page.click('tr.test-row:first-child td.started'),
    ]);
    assert.equal(new URL(page.url()).pathname, '/tests/' + afterSearch.ids[0]);
    await waitReady(page, 'The test page opened from the list');
    const title = await page.$eval('#test-title', (n) => n.textContent);
    assert.equal(title, afterSearch.names[0], 'the test page opened from the list is titled ' + JSON.stringify(title));
    assertNoProblems(problems, 'tests list');
  } finally {
    await page.close();
  }
});

test('tests: a parameter the server refuses shows its message', { timeout: 60000 }, async () => {
  // The 400 itself is expected here, so this page's problems are not counted.
  const { page } = await openPage('/tests?channel=99');
  try {
    await page.waitForFunction(() => !document.getElementById('tests-error').hidden, { timeout: WAIT });
    const message = await page.$eval('#tests-error', (n) => n.textContent);
    const { status, body } = await apiGet(page, '/api/tests?channel=99');
    assert.equal(status, 400, '/api/tests?channel=99 answered ' + status);
    assert.equal(message, body.error, 'the page shows ' + JSON.stringify(message) + ' for the server\'s ' + JSON.stringify(body.error));
    assert.equal(await page.$$eval('tr.test-row', (rows) => rows.length), 0, 'rows are listed after a refused search');
  } finally {
    await page.close();
  }
});

// A test with at least three minutes of points, so a one-minute window lies inside it.
async function findChartedTest(page) {
  const { status, body } = await apiGet(page, '/api/tests?limit=200');
  assert.equal(status, 200, '/api/tests answered ' + status);
  for (const t of body.tests) {
    const detail = await apiGet(page, '/api/tests/' + t.test_id);
    const r = detail.body.time_range;
    if (detail.status === 200 && r && r.to - r.from >= 180) return { id: t.test_id, info: detail.body };
  }
  assert.fail('no test of the lab has three minutes of points');
}

test('test page: U and I drawn, points asked again on zoom and pan, CSV files', { timeout: 120000 }, async () => {
  const { page, problems, cancelled } = await openPage('/tests');
  try {
    await waitReady(page, 'The tests list');
    const { id, info } = await findChartedTest(page);
    await page.goto(BASE + '/tests/' + id, { waitUntil: 'domcontentloaded' });
    await waitReady(page, 'The test page');
    await page.waitForFunction(() => Number(document.body.dataset.pointsLoaded) >= 1 && window.vezChart, { timeout: WAIT });

    const first = await page.evaluate(() => ({
      canvas: document.querySelectorAll('#chart-main canvas').length,
      n: window.vezChart.data[0].length,
      min: window.vezChart.scales.x.min,
      max: window.vezChart.scales.x.max,
      t: Array.from(window.vezChart.data[0]),
    }));
    assert.ok(first.canvas >= 1, 'no canvas in #chart-main');
    assert.ok(first.n >= 2, 'the chart has ' + first.n + ' points');
    const range = info.time_range;
    assert.ok(first.min <= range.from + 1 && first.max >= range.to - 1,
      'the whole test is ' + range.from + '..' + range.to + ' s, the chart shows ' + first.min + '..' + first.max);

    // One minute around a measured point in the middle of the test.
    const mid = first.t[Math.floor(first.t.length / 2)];
    let lo = Math.max(range.from, mid - 30);
    let hi = lo + 60;
    if (hi > range.to) {
      hi = range.to;
      lo = hi - 60;
    }
    const asked = [];
    page.on('request', (r) => {
      if (r.url().includes('/api/tests/' + id + '/points')) asked.push(new URL(r.url()).searchParams);
    });
    const loaded0 = await page.evaluate(() => Number(document.body.dataset.pointsLoaded));
    await page.evaluate((a, b) => window.vezChart.setScale('x', { min: a, max: b }), lo, hi);
    try {
      await page.waitForFunction((n, a, b) => Number(document.body.dataset.pointsLoaded) > n &&
        Math.abs(Number(document.body.dataset.pointsFrom) - a) < 0.01 && Math.abs(Number(document.body.dataset.pointsTo) - b) < 0.01,
      { timeout: WAIT }, loaded0, lo, hi);
    } catch (err) {
      throw new Error('zooming to ' + lo + '..' + hi + ' s drew no new points within ' + WAIT / 1000 + ' s');
    }
    const zoomed = await page.evaluate(() => ({
      t: Array.from(window.vezChart.data[0]),
      u: Array.from(window.vezChart.data[1]),
      min: window.vezChart.scales.x.min,
      max: window.vezChart.scales.x.max,
    }));
    assert.ok(Math.abs(zoomed.min - lo) < 0.01 && Math.abs(zoomed.max - hi) < 0.01,
      'after the new points the chart shows ' + zoomed.min + '..' + zoomed.max + ', not ' + lo + '..' + hi);
    const inside = zoomed.t.filter((x) => x >= lo && x <= hi);
    // The window's points, with at most a neighbour on each side to draw the line to the edges.
    const outside = [zoomed.t.filter((x) => x < lo).length, zoomed.t.filter((x) => x > hi).length];
    assert.ok(outside[0] <= 1 && outside[1] <= 1, 'zoomed to ' + lo + '..' + hi + ' s, the chart has ' + outside[0] +
      ' points before the window and ' + outside[1] + ' after it (of ' + zoomed.t.length + ')');
    // The measured point the window was centred on is among the new points.
    assert.ok(inside.some((x) => Math.abs(x - mid) < 1e-6), 'the zoomed points ' + JSON.stringify(inside.slice(0, 10)) +
      ' miss the measured point at ' + mid + ' s');
    // The page asked for the window at the plot's width in pixels.
    const last = asked[asked.length - 1];
    assert.ok(last, 'no points request after the zoom');
    const plotWidth = await page.evaluate(() => window.vezChart.over.getBoundingClientRect().width);
    assert.ok(Math.abs(Number(last.get('from')) - lo) < 0.01 && Math.abs(Number(last.get('to')) - hi) < 0.01,
      'the points were asked for ' + last.toString() + ', the window is ' + lo + '..' + hi);
    assert.ok(Math.abs(Number(last.get('width')) - plotWidth) <= 2, 'the points were asked for width ' + last.get('width') +
      ', the plot is ' + plotWidth + ' px wide');
    // Every measured point of the window, as the server gives them for a wider span at its finest.
    const measured = await page.evaluate(async (testId, a, b) => {
      const r = await fetch('/api/tests/' + testId + '/points?from=' + (a - 30) + '&to=' + (b + 30) + '&width=10000');
      return r.json();
    }, id, lo, hi);
    assert.ok(measured.raw, 'two minutes of the test are not its measured points at 10000 columns');
    const expected = measured.t.filter((x) => x >= lo && x <= hi);
    assert.deepEqual(inside, expected, 'the zoomed window does not show every measured point in it');
    const before = first.t.filter((x) => x >= lo && x <= hi).length;
    assert.ok(inside.length >= before, 'the zoomed window has ' + inside.length + ' points, the whole test showed ' + before + ' in it');
    assert.ok(zoomed.u.every((v) => v === null || Number.isFinite(v)), 'U has values that are not numbers');

    // Panning left asks for the earlier minute.
    if (lo > range.from + 1) {
      const loaded1 = await page.evaluate(() => Number(document.body.dataset.pointsLoaded));
      await page.click('#btn-left');
      await page.waitForFunction((n, a) => Number(document.body.dataset.pointsLoaded) > n && Number(document.body.dataset.pointsFrom) < a - 1,
        { timeout: WAIT }, loaded1, lo);
      const panned = await page.evaluate(() => [window.vezChart.scales.x.min, window.vezChart.scales.x.max]);
      assert.ok(Math.abs(panned[1] - panned[0] - 60) < 0.01, 'panning changed the window\'s width: ' + panned);
    }

    // "Весь тест" goes back to the whole test.
    const loaded2 = await page.evaluate(() => Number(document.body.dataset.pointsLoaded));
    await page.click('#btn-all');
    await page.waitForFunction((n) => Number(document.body.dataset.pointsLoaded) > n, { timeout: WAIT }, loaded2);
    const all = await page.evaluate(() => [window.vezChart.scales.x.min, window.vezChart.scales.x.max]);
    assert.ok(all[0] <= range.from + 1 && all[1] >= range.to - 1, '"Весь тест" shows ' + all + ', the test is ' + range.from + '..' + range.to);

    // The figures by cycle and the dQ/dV of the chosen cycles.
    if (info.cycles.length > 0) {
      await page.waitForFunction(() => document.body.dataset.cyclesLoaded === '1' && Number(document.body.dataset.dqdvLoaded) >= 1,
        { timeout: WAIT });
      const cyc = await page.evaluate(() => ({
        canvases: document.querySelectorAll('.cycle-charts canvas').length,
        offered: [...document.querySelectorAll('#dqdv-cycles input[type=checkbox]')].map((b) => Number(b.value)),
        checked: [...document.querySelectorAll('#dqdv-cycles input[type=checkbox]:checked')].map((b) => Number(b.value)),
      }));
      assert.equal(cyc.canvases, 3, 'the figures by cycle have ' + cyc.canvases + ' charts');
      // The lab runs on: the page read the test after this test did, and a cycle may have ended
      // in between. What it offers lies between that read and one made now.
      const now = (await apiGet(page, '/api/tests/' + id)).body.cycles;
      const c = cyc.offered;
      assert.ok(c.length >= info.cycles.length && c.length <= now.length,
        'dQ/dV offers ' + c.length + ' cycles; the test had ' + info.cycles.length + ', now ' + now.length);
      assert.deepEqual(c, now.slice(0, c.length), 'the cycles dQ/dV offers');
      const expected = [...new Set([c[0], c[Math.floor((c.length - 1) / 2)], c[c.length - 1]])].sort((a, b) => a - b);
      assert.deepEqual(cyc.checked, expected, 'the dQ/dV cycles chosen at first');
    }

    // The four CSV files are links to download, and each is a CSV of the test.
    const links = await page.$$eval('#csv-links a[data-kind]', (as) => as.map((a) => ({
      kind: a.dataset.kind, href: a.getAttribute('href'), download: a.hasAttribute('download'), hidden: a.hidden,
    })));
    assert.deepEqual(links.map((l) => l.kind).sort(), ['cycles', 'dqdv', 'dvdq', 'points']);
    for (const l of links) {
      assert.ok(l.href && !l.hidden && l.download, 'CSV link ' + l.kind + ': ' + JSON.stringify(l));
      cancelled.add(new URL(l.href, BASE).href);
      const head = await page.evaluate(async (href) => {
        const r = await fetch(href, { credentials: 'same-origin' });
        // Only the first line is read: the points of a long test are many megabytes.
        const reader = r.body.getReader();
        const decoder = new TextDecoder();
        let text = '';
        while (!text.includes('\n')) {
          const { done, value } = await reader.read();
          if (done) break;
          text += decoder.decode(value, { stream: true });
        }
        await reader.cancel();
        return { status: r.status, type: r.headers.get('content-type'), disposition: r.headers.get('content-disposition'), line: text.split('\n')[0] };
      }, l.href);
      assert.equal(head.status, 200, l.href + ' answered ' + head.status);
      assert.ok(head.line.startsWith('cycle,'), l.href + ' begins ' + JSON.stringify(head.line.slice(0, 80)));
    }
    await page.evaluate(() => window.scrollTo(0, 0));
    await screenshot(page, 'test.png');
    assertNoProblems(problems, 'test page');
  } finally {
    await page.close();
  }
});

test('events: newest first, "Показать ещё" brings older ones', { timeout: 60000 }, async () => {
  const { page, problems } = await openPage('/events');
  try {
    await waitReady(page, 'The events page');
    const rows = await page.$$eval('tr.event-row', (trs) => trs.map((tr) => ({
      id: Number(tr.dataset.eventId), kind: tr.dataset.kind, text: tr.querySelector('td.kind').textContent,
    })));
    assert.ok(rows.length > 0, 'the events page lists no events');
    for (let k = 1; k < rows.length; k++) assert.ok(rows[k].id < rows[k - 1].id, 'events are not newest first: ' + rows[k - 1].id + ' then ' + rows[k].id);
    for (const r of rows) assert.notEqual(r.text, r.kind, 'event kind ' + r.kind + ' is not said in Russian');
    await screenshot(page, 'events.png');
    assertNoProblems(problems, 'events');

    if (rows.length >= 3) {
      // Pages of two, to see the next page come.
      await page.goto(BASE + '/events?limit=2', { waitUntil: 'domcontentloaded' });
      await waitReady(page, 'The events page with pages of two');
      assert.equal(await page.$$eval('tr.event-row', (trs) => trs.length), 2);
      await page.click('#events-more');
      await page.waitForFunction(() => Number(document.body.dataset.pages) >= 2, { timeout: WAIT });
      const ids = await page.$$eval('tr.event-row', (trs) => trs.map((tr) => Number(tr.dataset.eventId)));
      // The lab writes events all the while, so the pages are held against one read of the newest
      // events up to the first shown: those are settled (one ingester writes them in order).
      const settled = await apiGet(page, '/api/events?limit=4&before=' + (ids[0] + 1));
      assert.equal(settled.status, 200, '/api/events answered ' + settled.status);
      assert.deepEqual(ids, settled.body.events.map((e) => e.event_id), 'the second page does not follow the first');
      assert.ok(ids.length === 4 || (ids.length === 3 && rows.length === 3), 'after "Показать ещё" ' + ids.length + ' events are listed');
      assertNoProblems(problems, 'events, second page');
    }
  } finally {
    await page.close();
  }
});

test('login page: a form for the key, and what a wrong key says', { timeout: 60000 }, async () => {
  const { page, problems } = await openPage('/login?failed=1');
  try {
    await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: WAIT });
    const form = await page.evaluate(() => {
      const f = document.querySelector('form');
      const failed = document.getElementById('login-failed');
      return {
        method: f.getAttribute('method'), action: f.getAttribute('action'),
        field: f.querySelector('input[name="token"]').type, button: f.querySelector('button[type="submit"]').textContent,
        failed: failed && !failed.hidden ? failed.textContent : null,
      };
    });
    assert.deepEqual(form, { method: 'post', action: '/login', field: 'password', button: 'Войти', failed: 'Неверный ключ доступа' });
    assertNoProblems(problems, 'login');
  } finally {
    await page.close();
  }
});
