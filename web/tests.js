'use strict';
// Tests: the search form lives in the query string, so a search can be bookmarked and sent on.

(() => {
  const PAGE = 100;
  const FIELDS = ['object', 'analyzer', 'channel', 'from', 'to'];
  const { el, setText, isNum } = VEZ;

  const form = document.getElementById('search');
  const tbody = document.querySelector('#tests-table tbody');
  const errorBox = document.getElementById('tests-error');
  const totalBox = document.getElementById('tests-total');
  const moreButton = document.getElementById('tests-more');

  let seq = 0; // a newer search makes the answers to older ones irrelevant
  let shown = 0;
  let searches = 0;

  function queryFromForm() {
    const q = new URLSearchParams();
    for (const name of FIELDS) {
      const v = form.elements[name].value.trim();
      if (v !== '') q.set(name, v);
    }
    return q;
  }

  function fillForm(q) {
    for (const name of FIELDS) form.elements[name].value = q.get(name) || '';
  }

  // The four files of `vezctl export`, made from the database.
  const CSV_FILES = [['points', 'точки'], ['cycles', 'циклы'], ['dqdv', 'dQ/dV'], ['dvdq', 'dV/dQ']];

  // Ticked tests go to the comparison, across searches and pages.
  const ticked = new Set();
  const compareLink = document.getElementById('compare-ticked');
  function showTicked() {
    compareLink.hidden = ticked.size < 1;
    compareLink.href = '/compare?tests=' + [...ticked].join(',');
    setText(compareLink, 'Сравнить отмеченные (' + ticked.size + ')');
  }

  function tickBox(t) {
    const box = el('input', { type: 'checkbox', className: 'tick', 'aria-label': 'отметить для сравнения' });
    box.checked = ticked.has(t.test_id);
    box.addEventListener('change', () => {
      if (box.checked) ticked.add(t.test_id);
      else ticked.delete(t.test_id);
      showTicked();
    });
    return box;
  }

  document.getElementById('tick-all').addEventListener('change', (e) => {
    for (const box of tbody.querySelectorAll('input.tick')) {
      if (box.checked !== e.target.checked) {
        box.checked = e.target.checked;
        box.dispatchEvent(new Event('change'));
      }
    }
  });

  function row(t) {
    const href = '/tests/' + t.test_id;
    const tr = el('tr', { className: 'test-row', 'data-test-id': t.test_id });
    if (t.running) tr.classList.add('running');
    tr.append(
      el('td', { className: 'tick-cell' }, tickBox(t)),
      el('td', { className: 'object' }, el('a', { href }, t.object_name || t.result_file || '—')),
      el('td', { className: 'analyzer', title: t.workstation || '' }, t.analyzer || '—'),
      el('td', { className: 'num channel' }, VEZ.channelsText(t)),
      el('td', { className: 'num started' }, VEZ.dateTime(t.started_at)),
      el('td', { className: 'num ended' }, t.running ? el('span', { className: 'running-badge' }, 'идёт') : VEZ.dateTime(t.ended_at)),
      el('td', { className: 'reason' }, t.running ? '' : VEZ.endReason(t.end_reason)),
      el('td', { className: 'csv' }, ...CSV_FILES.map(([kind, text]) =>
        el('a', { href: '/api/tests/' + t.test_id + '/csv/' + kind, download: '', 'data-kind': kind }, text))));
    // The whole row opens the test, not only the object's name.
    tr.addEventListener('click', (e) => {
      if (e.target.closest('a, input') || window.getSelection().toString() !== '') return;
      location.assign(href);
    });
    return tr;
  }

  async function load(q, append) {
    const my = ++seq;
    const params = new URLSearchParams(q);
    params.set('limit', String(PAGE));
    params.set('offset', String(append ? shown : 0));
    errorBox.hidden = true;
    moreButton.disabled = true;
    let data;
    try {
      data = await VEZ.getJson('/api/tests?' + params.toString());
    } catch (err) {
      if (my !== seq) return;
      setText(errorBox, err.message);
      errorBox.hidden = false;
      if (!append) {
        tbody.replaceChildren();
        shown = 0;
        setText(totalBox, '');
      }
      moreButton.disabled = false;
      return;
    }
    if (my !== seq) return;
    const tests = Array.isArray(data.tests) ? data.tests : [];
    const rows = tests.map(row);
    if (append) tbody.append(...rows);
    else tbody.replaceChildren(...rows);
    shown = (append ? shown : 0) + tests.length;
    const total = isNum(data.total) ? data.total : shown;
    document.getElementById('tests-table').dataset.total = String(total);
    setText(totalBox, total === 0 ? 'Ничего не найдено.' : 'Найдено: ' + total + (shown < total ? ', показано ' + shown : ''));
    moreButton.hidden = shown >= total || tests.length === 0;
    moreButton.disabled = false;
    searches++;
    document.body.dataset.searches = String(searches);
    VEZ.markReady();
  }

  form.addEventListener('submit', (e) => {
    e.preventDefault();
    const q = queryFromForm();
    const search = q.toString();
    const url = location.pathname + (search ? '?' + search : '');
    if (url !== location.pathname + location.search) history.pushState(null, '', url);
    load(q, false);
  });

  document.getElementById('f-clear').addEventListener('click', () => {
    fillForm(new URLSearchParams());
    form.requestSubmit();
  });

  moreButton.addEventListener('click', () => load(new URLSearchParams(location.search), true));

  window.addEventListener('popstate', () => {
    const q = new URLSearchParams(location.search);
    fillForm(q);
    load(q, false);
  });

  const initial = new URLSearchParams(location.search);
  fillForm(initial);
  load(initial, false);
})();
