'use strict';
// A cell: /cells/{ident}, its registry row, its tests in the order they ran with their life
// figures, and its fade across all of them (each test's cycles after the last one's).

(() => {
  const { setText, isNum } = VEZ;
  const ident = decodeURIComponent(location.pathname.slice('/cells/'.length));

  function show(id, v, suffix = '') {
    setText(document.getElementById(id), v === null || v === undefined || v === '' ? '—' : String(v) + suffix);
  }

  async function load() {
    let data;
    try {
      data = await VEZ.getJson('/api/cells/' + encodeURIComponent(ident));
    } catch (err) {
      const box = document.getElementById('cell-error');
      setText(box, err.message);
      box.hidden = false;
      VEZ.markReady();
      return;
    }
    const c = data.cell || {};
    document.title = 'Ячейка ' + ident + ' — Лаборатория VEZ';
    setText(document.getElementById('cell-ident'), ident);
    show('c-family', c.family);
    show('c-maker', c.maker);
    show('c-chemistry', c.chemistry);
    show('c-nominal', isNum(c.nominal_capacity_ah) ? c.nominal_capacity_ah.toFixed(3) : null, ' А·ч');
    show('c-batch', c.batch);
    show('c-received', c.received_on);
    show('c-notes', c.notes);
    const tests = Array.isArray(data.compare) ? data.compare : [];
    document.getElementById('cell-compare').href = '/compare?tests=' + tests.map((t) => t.test_id).join(',');
    const batch = document.getElementById('batch-compare');
    if (c.batch) batch.href = '/compare?batch=' + encodeURIComponent(c.batch);
    else batch.hidden = true;
    document.getElementById('cell-body').hidden = false;
    LIFE.lifeTable(document.getElementById('life-table'), tests);
    // One cycle axis through all the tests: each starts after the last one ended.
    let offset = 0;
    const shifted = tests.map((t) => {
      const cycles = (t.cycles && t.cycles.cycle) || [];
      const xs = cycles.map((n) => n + offset);
      if (cycles.length) offset = xs[xs.length - 1];
      return [xs, (t.cycles && t.cycles.discharge_ah) || []];
    });
    setText(document.getElementById('fade-info'), 'испытаний: ' + tests.length + ', циклов: ' + offset);
    LIFE.figureChart(document.getElementById('cell-fade'), '', 'А·ч', tests, (t) => shifted[tests.indexOf(t)],
      'цикл ячейки', 'А·ч', 4);
    document.body.dataset.drawn = '1';
    VEZ.markReady();
  }

  load();
})();
