'use strict';
// Helpers shared by every dashboard page. Numbers and times are formatted by hand (toFixed, padded
// fields) so that what the lab reads never depends on the browser's locale.

const VEZ = (() => {
  class ApiError extends Error {
    constructor(status, message) {
      super(message);
      this.status = status;
    }
  }

  // Builds an element: props are properties (className, href, textContent...) or, for names
  // starting with "data-"/"aria-", attributes; children are nodes or strings.
  function el(tag, props, ...children) {
    const node = document.createElement(tag);
    if (props) {
      for (const [key, value] of Object.entries(props)) {
        if (value === undefined || value === null) continue;
        if (key.startsWith('data-') || key.startsWith('aria-') || key === 'title' || key === 'for') {
          node.setAttribute(key, String(value));
        } else {
          node[key] = value;
        }
      }
    }
    for (const child of children) {
      if (child === null || child === undefined) continue;
      node.append(child instanceof Node ? child : String(child));
    }
    return node;
  }

  // Assigns text only when it differs, so a poll that changes nothing touches nothing.
  function setText(node, text) {
    const s = String(text);
    if (node.textContent !== s) node.textContent = s;
  }

  function toggleClass(node, name, on) {
    if (node.classList.contains(name) !== Boolean(on)) node.classList.toggle(name, Boolean(on));
  }

  // timeoutMs: give up on a server that accepted the connection but does not answer.
  async function getJson(url, timeoutMs = 0) {
    const init = { credentials: 'same-origin', headers: { Accept: 'application/json' } };
    if (timeoutMs > 0) init.signal = AbortSignal.timeout(timeoutMs);
    let response;
    let body = null;
    try {
      response = await fetch(url, init);
      if (response.status !== 401) body = await response.json().catch(() => null);
    } catch (err) {
      throw new ApiError(0, 'нет связи с сервером');
    }
    if (response.status === 401) {
      // The session's key has expired: the login page brings the operator back.
      location.assign('/login');
      throw new ApiError(401, 'требуется вход');
    }
    if (!response.ok) {
      const message = body && typeof body.error === 'string' ? body.error : 'ошибка сервера ' + response.status;
      throw new ApiError(response.status, message);
    }
    if (body === null || typeof body !== 'object') throw new ApiError(response.status, 'ответ сервера не JSON');
    return body;
  }

  function isNum(v) {
    return typeof v === 'number' && Number.isFinite(v);
  }

  function pad2(n) {
    return n < 10 ? '0' + n : String(n);
  }

  function parseTime(iso) {
    if (typeof iso !== 'string' || iso === '') return null;
    const d = new Date(iso);
    return Number.isNaN(d.getTime()) ? null : d;
  }

  function clock(d) {
    return pad2(d.getHours()) + ':' + pad2(d.getMinutes()) + ':' + pad2(d.getSeconds());
  }

  function dateText(d) {
    return d.getFullYear() + '-' + pad2(d.getMonth() + 1) + '-' + pad2(d.getDate());
  }

  // Local time of the browser, as the operators read the workstation's clock.
  function dateTime(iso, withSeconds = true) {
    const d = parseTime(iso);
    if (!d) return '—';
    const hm = pad2(d.getHours()) + ':' + pad2(d.getMinutes());
    return dateText(d) + ' ' + (withSeconds ? hm + ':' + pad2(d.getSeconds()) : hm);
  }

  // Test time: hours are not folded into days, a long test reads "125:30".
  // detail 0: h:mm, 1: h:mm:ss, 2: h:mm:ss.s
  function testTime(seconds, detail = 1) {
    if (!isNum(seconds)) return '—';
    const sign = seconds < 0 ? '-' : '';
    let s = Math.abs(seconds);
    if (detail === 2) s = Math.round(s * 10) / 10;
    else if (detail === 1) s = Math.round(s);
    else s = Math.round(s / 60) * 60;
    const h = Math.floor(s / 3600);
    const m = Math.floor((s - h * 3600) / 60);
    const sec = s - h * 3600 - m * 60;
    let out = sign + h + ':' + pad2(m);
    if (detail >= 1) {
      const whole = Math.floor(sec);
      out += ':' + pad2(whole);
      if (detail === 2) out += '.' + Math.round((sec - whole) * 10);
    }
    return out;
  }

  // Decimals needed to tell apart axis ticks that are `incr` apart.
  function decimalsFor(incr) {
    if (!isNum(incr) || incr <= 0) return 3;
    let d = Math.max(0, Math.ceil(-Math.log10(incr) - 1e-9));
    while (d < 9 && Math.abs(incr * 10 ** d - Math.round(incr * 10 ** d)) > 1e-6) d++;
    return d;
  }

  // Axis tick labels for uPlot without its Intl-based default.
  function axisNumbers(u, splits, axisIdx, space, incr) {
    const d = decimalsFor(incr);
    return splits.map((v) => (v === null || v === undefined ? '' : v.toFixed(d)));
  }

  // Legend value for uPlot without its Intl-based default.
  function legendValue(decimals, unit) {
    return (u, v) => (isNum(v) ? v.toFixed(decimals) + (unit ? ' ' + unit : '') : '—');
  }

  const EVENT_TEXT = {
    test_started: 'Испытание начато',
    test_stopped: 'Испытание остановлено оператором',
    test_ended: 'Испытание завершено',
    link_lost: 'Связь потеряна',
    link_restored: 'Связь восстановлена',
    writing_blocked: 'Запись остановлена',
    writing_resumed: 'Запись возобновлена',
    memory_above_half: 'Память Анализатора заполнена более чем наполовину',
    memory_below_half: 'Память Анализатора освобождена',
  };
  const ALARM_EVENTS = new Set(['link_lost', 'writing_blocked']);

  const END_REASON_TEXT = {
    completed: 'программа выполнена',
    operator: 'остановлено оператором',
    ended: 'завершено',
    replaced: 'канал занят новым испытанием',
  };

  function endReason(reason) {
    if (reason === null || reason === undefined || reason === '') return '—';
    return END_REASON_TEXT[reason] || String(reason);
  }

  function channelsText(test) {
    if (Array.isArray(test.channels) && test.channels.length > 1) return test.channels.join(', ');
    return isNum(test.channel) ? String(test.channel) : '—';
  }

  // One row of an events table; withSource adds the analyzer and workstation columns.
  function eventRow(ev, withSource) {
    const kind = EVENT_TEXT[ev.kind] || String(ev.kind);
    const row = el('tr', { className: 'event-row', 'data-event-id': ev.event_id, 'data-kind': ev.kind });
    if (ALARM_EVENTS.has(ev.kind)) row.classList.add('alarm');
    row.append(el('td', { className: 'num' }, dateTime(ev.at)));
    if (withSource) {
      row.append(el('td', null, ev.analyzer || '—'));
      row.append(el('td', { className: 'muted' }, ev.workstation || '—'));
    }
    row.append(el('td', { className: 'num' }, isNum(ev.channel) ? String(ev.channel) : 'все'));
    row.append(el('td', { className: 'kind' }, kind));
    row.append(el('td', null, ev.detail === null || ev.detail === undefined ? '' : String(ev.detail)));
    return row;
  }

  // For figures whose size varies by orders (dQ/dV of a coin cell and of a large one alike).
  function legendSignificant(digits, unit) {
    return (u, v) => (isNum(v) ? Number(v.toPrecision(digits)).toString() + (unit ? ' ' + unit : '') : '—');
  }

  function markReady() {
    if (document.body.dataset.ready !== '1') document.body.dataset.ready = '1';
  }

  // Who is logged in: {control, account, role, csrf}, asked for once per page.
  let sessionAnswer = null;
  function session() {
    if (!sessionAnswer) {
      sessionAnswer = getJson('/api/session').catch(() => ({ control: false, account: null, role: 'viewer' }));
    }
    return sessionAnswer;
  }

  const ROLE_RANK = { viewer: 0, operator: 1, admin: 2 };
  const ROLE_TEXT = { viewer: 'наблюдатель', operator: 'оператор', admin: 'администратор' };
  // Whether the session's account has at least `role`; the server checks again.
  function may(s, role) {
    return Boolean(s && s.account) && (ROLE_RANK[s.role] || 0) >= ROLE_RANK[role];
  }

  // A change: the body out with the session's CSRF token; the answer's JSON, or an ApiError with
  // the server's reason.
  async function send(url, body, contentType = 'application/json') {
    const s = await session();
    let response;
    let answer = null;
    try {
      response = await fetch(url, {
        method: 'POST',
        credentials: 'same-origin',
        headers: { 'Content-Type': contentType, Accept: 'application/json', 'X-CSRF-Token': s.csrf || '' },
        body,
      });
      answer = await response.json().catch(() => null);
    } catch (err) {
      throw new ApiError(0, 'нет связи с сервером');
    }
    if (!response.ok) {
      const message = answer && typeof answer.error === 'string' ? answer.error : 'ошибка сервера ' + response.status;
      throw new ApiError(response.status, message);
    }
    return answer;
  }

  // With remote control on: the program library for everyone, the audit for admins, who is
  // logged in and the way out.
  async function controlNav() {
    const nav = document.querySelector('.nav');
    if (!nav || document.body.dataset.page === 'login') return;
    const s = await session();
    if (!s.control) return;
    const link = (href, text) =>
      el('a', { href, 'aria-current': location.pathname === href ? 'page' : null }, text);
    nav.append(link('/programs', 'Программы'));
    if (may(s, 'admin')) nav.append(link('/audit', 'Журнал'));
    if (!s.account) return;
    const out = el('button', { type: 'button', className: 'logout' }, 'Выйти');
    out.addEventListener('click', async () => {
      try {
        await send('/logout', '{}');
      } finally {
        location.assign('/login');
      }
    });
    nav.after(el('span', { className: 'account', 'data-role': s.role },
      s.account + ' (' + (ROLE_TEXT[s.role] || s.role) + ')', out));
  }
  document.addEventListener('DOMContentLoaded', controlNav);

  return {
    ApiError, el, setText, toggleClass, getJson, isNum, parseTime, clock, dateTime, testTime,
    decimalsFor, axisNumbers, legendValue, legendSignificant, EVENT_TEXT, endReason, channelsText,
    eventRow, markReady, session, may, send,
  };
})();
