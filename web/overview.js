'use strict';
// Overview: a card per analyzer with a tile per channel, refreshed in place every second.

(() => {
  const POLL_MS = 1000;
  const TIMEOUT_MS = 5000;
  const { el, setText, toggleClass, isNum } = VEZ;

  const cardsBox = document.getElementById('cards');
  const emptyNote = document.getElementById('overview-empty');
  const status = document.getElementById('status');
  const cards = new Map(); // key -> {node, tiles: Map(channel -> parts)}

  const COLOURS = ['black', 'green', 'magenta', 'red'];

  function cardKey(a) {
    return String(a.workstation) + '\n' + String(a.analyzer);
  }

  function makeTile(channel) {
    const parts = {
      mode: el('span', { className: 'mode' }, '?'),
      state: el('div', { className: 'tile-state' }),
      blocked: el('div', { className: 'tile-blocked' }, 'ЗАПИСЬ ОСТАНОВЛЕНА'),
      cycle: el('span', { className: 'cycle' }, '?'),
      step: el('span', { className: 'step' }, '?'),
      u: el('span', { className: 'u' }, '?'),
      i: el('span', { className: 'i' }, '?'),
      esr: el('span', { className: 'esr' }, '?'),
      object: el('a', { className: 'object' }, '—'),
    };
    parts.blocked.hidden = true;
    parts.node = el('div', { className: 'tile', 'data-channel': channel },
      el('div', { className: 'tile-head' }, el('span', { className: 'ch' }, String(channel)), parts.mode),
      el('div', { className: 'row cs' },
        el('span', { className: 'lbl' }, 'Цикл'), parts.cycle,
        el('span', { className: 'lbl' }, 'Шаг'), parts.step),
      el('div', { className: 'row big' }, el('span', { className: 'lbl' }, 'U'), parts.u),
      el('div', { className: 'row big' }, el('span', { className: 'lbl' }, 'I'), parts.i),
      el('div', { className: 'row' }, el('span', { className: 'lbl' }, 'ESR'), parts.esr),
      el('div', { className: 'row obj' }, parts.object),
      parts.state,
      parts.blocked);
    return parts;
  }

  function makeCard(a) {
    const head = {
      analyzer: el('h2', { className: 'analyzer' }),
      workstation: el('span', { className: 'workstation' }),
      link: el('span', { className: 'link' }),
      waiting: el('span', { className: 'waiting' }),
      blocked: el('span', { className: 'card-blocked' }, 'ЗАПИСЬ ОСТАНОВЛЕНА'),
      seen: el('span', { className: 'seen' }),
    };
    const tilesBox = el('div', { className: 'tiles' });
    const node = el('section', { className: 'card', 'data-workstation': a.workstation, 'data-analyzer': a.analyzer },
      el('header', { className: 'card-head' },
        head.analyzer, head.workstation, head.link, head.waiting, head.seen, head.blocked),
      tilesBox);
    return { node, head, tilesBox, tiles: new Map() };
  }

  function updateTile(t, ch, card) {
    // A state the workstation wrote long ago says nothing of the link now.
    const stale = ch.stale === true || card.stale === true;
    const down = !stale && (ch.link_up === false || card.link_up === false);
    const unknown = down || stale;
    const blocked = ch.writing_blocked === true;

    toggleClass(t.node, 'unknown', unknown);
    toggleClass(t.node, 'blocked', blocked);
    setText(t.state, down ? 'нет связи' : stale ? 'нет данных' : '');
    t.state.hidden = !unknown;
    t.blocked.hidden = !blocked;

    const colour = COLOURS.includes(ch.colour) ? ch.colour : 'black';
    for (const c of COLOURS) toggleClass(t.mode, 'c-' + c, !unknown && c === colour);
    setText(t.mode, unknown ? '?' : ch.mode || '?');
    setText(t.cycle, unknown || !isNum(ch.cycle) ? '?' : String(ch.cycle));
    setText(t.step, unknown || !isNum(ch.step) ? '?' : String(ch.step));
    setText(t.u, unknown || !isNum(ch.voltage_v) ? '?' : ch.voltage_v.toFixed(3) + ' В');
    setText(t.i, unknown || !isNum(ch.current_a) ? '?' : ch.current_a.toFixed(3) + ' А');
    // The analyzer reports 0 until it has measured the resistance.
    setText(t.esr, unknown || !isNum(ch.esr_ohm) || ch.esr_ohm === 0 ? '?' : ch.esr_ohm.toFixed(6) + ' Ом');

    const name = ch.object_name || ch.test || '';
    setText(t.object, name || '—');
    if (isNum(ch.test_id)) {
      const href = '/tests/' + ch.test_id;
      if (t.object.getAttribute('href') !== href) t.object.setAttribute('href', href);
    } else if (t.object.hasAttribute('href')) {
      t.object.removeAttribute('href');
    }
    if (t.object.title !== name) t.object.title = name;
    VEZ_CONTROL.update(t, ch, card, unknown);
  }

  function updateCard(c, a) {
    setText(c.head.analyzer, a.analyzer || '—');
    setText(c.head.workstation, a.workstation || '');
    // The workstation stopped writing its state: its recorder (or the window) is not running.
    const stale = a.stale === true;
    const down = !stale && a.link_up === false;
    setText(c.head.link, down ? 'нет связи' : stale ? 'регистратор остановлен' : 'связь есть');
    toggleClass(c.head.link, 'ok', !down && !stale);
    toggleClass(c.head.link, 'down', down);
    toggleClass(c.head.link, 'stale', stale);
    setText(c.head.waiting, 'записей в очереди: ' + (isNum(a.records_waiting) ? String(a.records_waiting) : '?'));
    const seen = VEZ.parseTime(a.seen_at);
    setText(c.head.seen, seen ? 'данные от ' + VEZ.clock(seen) : '');
    c.head.blocked.hidden = a.writing_blocked !== true;
    toggleClass(c.node, 'blocked', a.writing_blocked === true);
    toggleClass(c.node, 'unknown', down || stale);

    const channels = Array.isArray(a.channels) ? a.channels : [];
    const present = new Set();
    channels.forEach((ch, index) => {
      const n = ch.channel;
      present.add(n);
      let t = c.tiles.get(n);
      if (!t) {
        t = makeTile(n);
        c.tiles.set(n, t);
      }
      if (c.tilesBox.children[index] !== t.node) c.tilesBox.insertBefore(t.node, c.tilesBox.children[index] || null);
      updateTile(t, ch, a);
    });
    for (const [n, t] of c.tiles) {
      if (!present.has(n)) {
        t.node.remove();
        c.tiles.delete(n);
      }
    }
  }

  function render(data) {
    const analyzers = Array.isArray(data.analyzers) ? data.analyzers : [];
    const present = new Set();
    analyzers.forEach((a, index) => {
      const key = cardKey(a);
      present.add(key);
      let c = cards.get(key);
      if (!c) {
        c = makeCard(a);
        cards.set(key, c);
      }
      if (cardsBox.children[index] !== c.node) cardsBox.insertBefore(c.node, cardsBox.children[index] || null);
      updateCard(c, a);
    });
    for (const [key, c] of cards) {
      if (!present.has(key)) {
        c.node.remove();
        cards.delete(key);
      }
    }
    emptyNote.hidden = analyzers.length > 0;
  }

  let polls = 0;

  async function poll() {
    try {
      const data = await VEZ.getJson('/api/overview', TIMEOUT_MS);
      render(data);
      setText(status, 'обновлено ' + VEZ.clock(new Date()));
      toggleClass(status, 'offline', false);
      toggleClass(cardsBox, 'outdated', false);
      polls++;
      document.body.dataset.polls = String(polls);
      VEZ.markReady();
    } catch (err) {
      setText(status, err && err.status > 0 && err.status !== 401 ? 'ошибка: ' + err.message : 'нет связи с сервером');
      toggleClass(status, 'offline', true);
      // What the tiles show is no longer current.
      toggleClass(cardsBox, 'outdated', true);
    } finally {
      setTimeout(poll, POLL_MS);
    }
  }

  poll();
})();
