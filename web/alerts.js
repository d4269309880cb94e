'use strict';
// The alerts notify sent, a row per recipient, newest first; read again every few seconds so that
// a delivery being retried is seen to settle.

(() => {
  const { el, setText } = VEZ;
  const tbody = document.querySelector('#alerts-table tbody');
  const errorBox = document.getElementById('alerts-error');
  const emptyNote = document.getElementById('alerts-empty');
  const kRefreshMs = 5000;

  const VIA_TEXT = { email: 'e-mail', webhook: 'веб-хук' };

  function result(d) {
    const reply = d.last_reply ? ': ' + d.last_reply : '';
    switch (d.state) {
      case 'sent':
        return 'отправлено ' + VEZ.dateTime(d.sent_at);
      case 'failed':
        return 'не доставлено' + reply;
      case 'retrying':
        return 'повтор в ' + VEZ.dateTime(d.next_at) + reply;
      default:
        return 'ждёт отправки с ' + VEZ.dateTime(d.next_at);
    }
  }

  function row(d) {
    const items = String(d.items || '').split('\n').filter((s) => s !== '');
    const tr = el('tr', { className: 'alert-row', 'data-state': d.state, 'data-alert-id': d.alert_id });
    if (d.state === 'failed') tr.classList.add('alarm');
    tr.append(el('td', { className: 'num' }, VEZ.dateTime(d.made_at)));
    tr.append(el('td', null, d.rule));
    tr.append(el('td', null, ...items.map((text) => el('div', null, text))));
    tr.append(el('td', null, (VIA_TEXT[d.via] || d.via) + ' ', el('span', { className: 'muted' }, d.recipient)));
    tr.append(el('td', { className: 'kind' }, result(d)));
    tr.append(el('td', { className: 'num' }, String(d.attempts)));
    return tr;
  }

  async function load() {
    try {
      const data = await VEZ.getJson('/api/alerts');
      const rows = Array.isArray(data.deliveries) ? data.deliveries : [];
      tbody.replaceChildren(...rows.map(row));
      emptyNote.hidden = rows.length > 0;
      errorBox.hidden = true;
      VEZ.markReady();
    } catch (err) {
      setText(errorBox, err.message);
      errorBox.hidden = false;
    }
  }

  load();
  setInterval(load, kRefreshMs);
})();
