'use strict';
// The audit, newest first, for admins: logins, failed logins, requests and their outcomes,
// programs added and accounts changed; and the accounts as they are.

(() => {
  const { el, setText } = VEZ;
  const tbody = document.querySelector('#audit-table tbody');
  const errorBox = document.getElementById('audit-error');
  const emptyNote = document.getElementById('audit-empty');
  const moreButton = document.getElementById('audit-more');
  const LIMIT = 200;
  const ACTION_TEXT = {
    login: 'вход',
    login_failed: 'неудачный вход',
    request: 'запрос',
    request_done: 'запрос выполнен',
    request_refused: 'запрос отклонён',
    program_added: 'программа добавлена',
    program_refused: 'программа не принята',
    forbidden: 'отказано: нет прав',
    user_add: 'учётная запись добавлена',
    user_passwd: 'пароль сменён',
    user_disable: 'учётная запись отключена',
    user_enable: 'учётная запись включена',
  };
  let lastId = null;

  async function load() {
    moreButton.disabled = true;
    const q = new URLSearchParams({ limit: String(LIMIT) });
    if (lastId !== null) q.set('before', String(lastId));
    try {
      const data = await VEZ.getJson('/api/audit?' + q.toString());
      const rows = Array.isArray(data.audit) ? data.audit : [];
      tbody.append(...rows.map((a) => el('tr', { className: 'audit-row', 'data-action': a.action },
        el('td', { className: 'num' }, VEZ.dateTime(a.at)), el('td', null, a.actor),
        el('td', { className: 'muted path' }, a.address), el('td', { className: 'kind' }, ACTION_TEXT[a.action] || a.action),
        el('td', { className: 'path' }, a.detail))));
      if (rows.length > 0) lastId = rows[rows.length - 1].audit_id;
      moreButton.hidden = rows.length < LIMIT;
      emptyNote.hidden = tbody.children.length > 0;
      VEZ.markReady();
    } catch (err) {
      setText(errorBox, err.message);
      errorBox.hidden = false;
    } finally {
      moreButton.disabled = false;
    }
  }

  const ROLE_TEXT = { viewer: 'наблюдатель', operator: 'оператор', admin: 'администратор' };
  async function loadAccounts() {
    try {
      const data = await VEZ.getJson('/api/accounts');
      document.querySelector('#accounts-table tbody').replaceChildren(...(data.accounts || []).map((a) =>
        el('tr', { 'data-account': a.name },
          el('td', null, a.name), el('td', null, ROLE_TEXT[a.role] || a.role),
          el('td', null, a.disabled ? 'отключена' : 'действует'),
          el('td', { className: 'num' }, VEZ.dateTime(a.created_at)),
          el('td', { className: 'num' }, VEZ.dateTime(a.changed_at)))));
    } catch (err) {
      setText(errorBox, err.message);
      errorBox.hidden = false;
    }
  }

  moreButton.addEventListener('click', load);
  load();
  loadAccounts();
})();
