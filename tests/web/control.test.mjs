// Remote control in the browser, against a running `vezctl serve --control` over a lab whose
// workstation records with --allow-remote and has channel 1 running.
//
//   VEZ_DASHBOARD_URL=http://127.0.0.1:8080 VEZ_OPERATOR=name:password VEZ_VIEWER=name:password \
//   VEZ_ADMIN=name:password \
//   VEZ_PROGRAM=examples/supercap-esr-cycle.prg VEZ_WORKSTATION='host:/dir' \
//   [VEZ_SCREENSHOT_DIR=out/web-shots] node tests/web/control.test.mjs

import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import fs from 'node:fs';
import path from 'node:path';
import { launchChromium } from './chromium.mjs';

const BASE = (process.env.VEZ_DASHBOARD_URL || '').replace(/\/+$/, '');
const SHOTS = process.env.VEZ_SCREENSHOT_DIR || '';
const PROGRAM = process.env.VEZ_PROGRAM || '';
const WORKSTATION = process.env.VEZ_WORKSTATION || '';
const WAIT = 30000; // a request goes through the ingester and the workstation's tick

function account(variable) {
  const text = process.env[variable] || '';
  const colon = text.indexOf(':');
  return colon > 0 ? { name: text.slice(0, colon), password: text.slice(colon + 1) } : null;
}
const OPERATOR = account('VEZ_OPERATOR');
const VIEWER = account('VEZ_VIEWER');
const ADMIN = account('VEZ_ADMIN');
if (!BASE || !OPERATOR || !VIEWER || !ADMIN || !PROGRAM || !WORKSTATION) {
  console.error('set VEZ_DASHBOARD_URL, VEZ_OPERATOR, VEZ_VIEWER, VEZ_ADMIN, VEZ_PROGRAM and VEZ_WORKSTATION');
  process.exit(2);
}

let browser;

before(async () => {
  browser = await launchChromium();
});

after(async () => {
  if (browser) await browser.close();
});

// A browser of its own (cookies apart) logged in as `who`, with what goes wrong in its pages.
async function logIn(who) {
  const context = await browser.createBrowserContext();
  const page = await context.newPage();
  await page.setViewport({ width: 1440, height: 900 });
  const problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error') problems.push('console error: ' + m.text());
  });
  page.on('pageerror', (e) => problems.push('uncaught exception: ' + (e && e.message ? e.message : String(e))));
  await page.goto(BASE + '/login', { waitUntil: 'domcontentloaded' });
  await page.type('input[name="name"]', who.name);
  await page.type('input[name="password"]', who.password);
  await Promise.all([page.waitForNavigation({ timeout: WAIT }), page.click('form button[type="submit"]')]);
  assert.equal(new URL(page.url()).pathname, '/', who.name + ' did not log in: ' + page.url());
  return { context, page, problems };
}

async function screenshot(page, name) {
  if (!SHOTS) return;
  fs.mkdirSync(SHOTS, { recursive: true });
  await page.screenshot({ path: path.join(SHOTS, name), fullPage: true });
}

async function waitReady(page) {
  await page.waitForFunction(() => document.body.dataset.ready === '1', { timeout: WAIT });
}

const tile = (channel) => '.card[data-workstation="' + WORKSTATION + '"] .tile[data-channel="' + channel + '"]';

// The tile's latest request once it is in `state`, as the page shows it.
async function requestShown(page, channel, action, state) {
  const handle = await page.waitForFunction((sel, action, state) => {
    const r = document.querySelector(sel + ' .tile-request');
    return r && !r.hidden && r.dataset.state === state && r.textContent.includes(action) ? r.textContent : false;
  }, { timeout: WAIT }, tile(channel), action, state);
  return handle.jsonValue();
}

test('an operator adds the program, starts it on channel 3, sees it run and stops it; a busy channel refuses', { timeout: 180000 }, async () => {
  const { context, page, problems } = await logIn(OPERATOR);
  try {
    // The library: the example program goes in, its steps as the window describes them.
    await page.goto(BASE + '/programs', { waitUntil: 'domcontentloaded' });
    await waitReady(page);
    await page.waitForSelector('#program-upload:not([hidden])', { timeout: WAIT });
    const input = await page.$('#program-file');
    await input.uploadFile(path.resolve(PROGRAM));
    const name = path.basename(PROGRAM, '.prg');
    await page.waitForFunction((n) => document.getElementById('program-name').value === n, { timeout: WAIT }, name);
    await page.click('#program-upload button[type="submit"]');
    await page.waitForFunction(() => document.getElementById('upload-result').textContent.startsWith('Программа добавлена'), { timeout: WAIT });
    await page.waitForFunction(() => document.querySelectorAll('#program-steps li').length > 0, { timeout: WAIT });
    const steps = await page.$$eval('#program-steps li', (items) => items.map((li) => li.textContent));
    assert.match(steps[0], /^\s*1 \S/, 'the first step is described: ' + steps[0]);
    await screenshot(page, 'control-programs.png');

    // The overview: channel 3 idle offers "Пуск…"; channel 1 runs and offers "Стоп".
    await page.goto(BASE + '/', { waitUntil: 'domcontentloaded' });
    await waitReady(page);
    await page.waitForSelector(tile(3) + ' button.start:not([hidden])', { visible: true, timeout: WAIT });
    await page.waitForSelector(tile(1) + ' button.stop:not([hidden])', { visible: true, timeout: WAIT });
    assert.equal(await page.$(tile(1) + ' button.start:not([hidden])'), null, 'a running channel offers a start');

    await page.click(tile(3) + ' button.start');
    await page.waitForSelector('#start-dialog[open]', { timeout: WAIT });
    await page.waitForFunction(() => document.querySelectorAll('#start-program option').length > 0, { timeout: WAIT });
    const option = await page.$$eval('#start-program option', (os, n) => os.find((o) => o.textContent === n)?.value, name);
    assert.ok(option, 'the library in the dialog lacks ' + name);
    await page.select('#start-program', option);
    await page.type('#start-object', 'EDLC 7');
    const file = await page.$eval('#start-file', (i) => i.value);
    assert.match(file, /^EDLC_7_\d{4}-\d\d-\d\d\.txt$/, 'the default file name is the object and the date');
    const clicked = Date.now();
    await page.click('#start-submit');
    await page.waitForSelector('#start-dialog:not([open])', { timeout: WAIT });
    const done = await requestShown(page, 3, 'пуск', 'done');
    await page.waitForFunction((sel) => {
      const t = document.querySelector(sel);
      return t && !['ПРОСТОЙ', 'ТЕСТ ЗАВРШ.', '?'].includes(t.querySelector('.mode').textContent);
    }, { timeout: WAIT }, tile(3));
    console.log('click to running shown: ' + (Date.now() - clicked) + ' ms (' + done + ')');
    // The new test: its object on the tile, linked to its page.
    await page.waitForFunction((sel) => {
      const a = document.querySelector(sel + ' a.object');
      return a && a.textContent === 'EDLC 7' && /^\/tests\/\d+$/.test(a.getAttribute('href') || '');
    }, { timeout: WAIT }, tile(3));
    await page.waitForSelector(tile(3) + ' button.stop:not([hidden])', { visible: true, timeout: WAIT });
    await screenshot(page, 'control-running.png');

    // "Стоп" twice: the first only arms it.
    await page.click(tile(3) + ' button.stop');
    assert.equal(await page.$eval(tile(3) + ' button.stop', (b) => b.textContent), 'Остановить?');
    await page.click(tile(3) + ' button.stop');
    await requestShown(page, 3, 'стоп', 'done');
    await page.waitForSelector(tile(3) + ' button.start:not([hidden])', { visible: true, timeout: WAIT });

    // A start on the busy channel 1 (as a script on the page could send it): the workstation's
    // refusal and its reason come back to the tile.
    const programId = Number(option);
    const queued = await page.evaluate((ws, id) => VEZ.send('/api/requests', JSON.stringify({
      workstation: ws, channel: 1, action: 'start', program_id: id, object_name: 'busy', result_file: 'busy_1.txt',
    })), WORKSTATION, programId);
    assert.equal(queued.state, 'queued');
    const refused = await requestShown(page, 1, 'пуск', 'refused');
    assert.match(refused, /отклонён: .+/, 'the refusal has no reason: ' + refused);
    await screenshot(page, 'control-refused.png');
    assert.deepEqual(problems, [], problems.join('\n'));
  } finally {
    await context.close();
  }
});

test('a viewer sees no buttons and its forged requests are refused', { timeout: 90000 }, async () => {
  const { context, page, problems } = await logIn(VIEWER);
  try {
    await waitReady(page);
    await page.waitForFunction(() => Number(document.body.dataset.polls || 0) >= 2, { timeout: WAIT });
    const buttons = await page.$$eval('.tile button', (bs) => bs.filter((b) => b.checkVisibility()).length);
    assert.equal(buttons, 0, 'a viewer is offered buttons');
    assert.equal(await page.$('nav a[href="/audit"]'), null, 'a viewer is offered the audit');
    const forged = await page.evaluate(async (ws) => {
      const s = await (await fetch('/api/session')).json();
      const body = JSON.stringify({ workstation: ws, channel: 3, action: 'stop' });
      const send = async (url, headers, b) => (await fetch(url, { method: 'POST', headers, body: b })).status;
      return {
        role: s.role,
        withToken: await send('/api/requests', { 'Content-Type': 'application/json', 'X-CSRF-Token': s.csrf }, body),
        withoutToken: await send('/api/requests', { 'Content-Type': 'application/json' }, body),
        program: await send('/api/programs?name=x', { 'X-CSRF-Token': s.csrf }, '1'),
        audit: (await fetch('/api/audit')).status,
      };
    }, WORKSTATION);
    assert.deepEqual(forged, { role: 'viewer', withToken: 403, withoutToken: 403, program: 403, audit: 403 });
    await page.goto(BASE + '/programs', { waitUntil: 'domcontentloaded' });
    await waitReady(page);
    assert.equal(await page.$eval('#program-upload', (f) => f.hidden), true, 'a viewer is offered the upload');
    await screenshot(page, 'control-viewer.png');
    assert.deepEqual(problems.filter((p) => !p.includes('403')), [], problems.join('\n'));
  } finally {
    await context.close();
  }
});

test('an admin reads in Журнал who did what: the logins, the upload, the requests and their outcomes', { timeout: 60000 }, async () => {
  const { context, page, problems } = await logIn(ADMIN);
  try {
    await page.waitForSelector('nav a[href="/audit"]', { timeout: WAIT });
    await Promise.all([page.waitForNavigation({ timeout: WAIT }), page.click('nav a[href="/audit"]')]);
    await waitReady(page);
    const rows = await page.$$eval('#audit-table tbody tr', (trs) => trs.map((tr) => ({
      action: tr.dataset.action, actor: tr.children[1].textContent, shown: tr.children[3].textContent,
    })));
    const seen = (action, actor) => rows.some((r) => r.action === action && r.actor === actor);
    for (const [action, actor] of [['login', OPERATOR.name], ['program_added', OPERATOR.name], ['request', OPERATOR.name],
      ['request_done', 'workstation'], ['request_refused', 'workstation'], ['forbidden', VIEWER.name], ['login', ADMIN.name]]) {
      assert.ok(seen(action, actor), 'Журнал lacks ' + action + ' by ' + actor + ': ' + JSON.stringify(rows.slice(0, 20)));
    }
    assert.ok(rows.every((r) => r.shown !== ''), 'an action without its text');
    await page.waitForFunction(() => document.querySelectorAll('#accounts-table tbody tr').length === 3, { timeout: WAIT });
    const roles = await page.$$eval('#accounts-table tbody tr', (trs) => trs.map((tr) => tr.dataset.account + ':' + tr.children[1].textContent));
    assert.deepEqual(roles.sort(), [ADMIN.name + ':администратор', OPERATOR.name + ':оператор', VIEWER.name + ':наблюдатель'].sort());
    await screenshot(page, 'control-audit.png');
    assert.deepEqual(problems, [], problems.join('\n'));
  } finally {
    await context.close();
  }
});
