'use strict';
// Tests side by side: /compare?tests=1,2,3 (from the tests page's ticks or a cell's batch).

(() => {
  const { el, setText, isNum } = VEZ;
  const box = document.getElementById('compare-charts');
  const efcBox = document.getElementById('by-efc');
  let tests = [];
  let charts = [];
  let dqdvChart = null;

  function draw() {
    for (const c of charts) c.destroy();
    charts = [];
    box.replaceChildren();
    // Tests that have not finished a cycle yet have nothing to draw: say so, not empty frames.
    if (!tests.some((t) => t.cycles && Array.isArray(t.cycles.cycle) && t.cycles.cycle.length)) {
      box.append(el('p', { className: 'note', id: 'compare-no-cycles' },
        'Ни одно из испытаний ещё не закончило цикла.'));
      return;
    }
    const byEfc = efcBox.checked;
    charts = LIFE.FIGURES.map(([title, yLabel, column, scale, unit, decimals]) => {
      const holder = el('div', { className: 'chart small', 'data-figure': column, 'data-x': byEfc ? 'efc' : 'cycle' });
      box.append(holder);
      return LIFE.figureChart(holder, title, yLabel, tests, (t) => {
        const c = t.cycles || {};
        return [byEfc ? c.efc : c.cycle, (c[column] || []).map(scale)];
      }, byEfc ? 'экв. полные циклы' : 'цикл', unit, decimals, !byEfc);
    });
  }

  async function drawDqdv() {
    const cycle = Number(document.getElementById('dqdv-cycle').value);
    const answers = await Promise.all(tests.map((t) =>
      VEZ.getJson('/api/tests/' + t.test_id + '/dqdv?cycle=' + cycle).catch(() => null)));
    const tables = [];
    const series = [{ label: 'U, В', value: VEZ.legendValue(3, 'В') }];
    answers.forEach((a, k) => {
      for (const curve of (a && Array.isArray(a.curves)) ? a.curves : []) {
        if (!Array.isArray(curve.v) || curve.v.length === 0) continue;
        tables.push([curve.v, curve.dqdv]);
        series.push({
          label: LIFE.testName(tests[k]) + ' ' + (curve.direction === 'discharge' ? 'разряд' : 'заряд'),
          stroke: LIFE.colour(k, tests.length),
          width: 1.5,
          dash: curve.direction === 'discharge' ? [6, 4] : undefined,
          points: { show: false },
          spanGaps: true,
        });
      }
    });
    if (dqdvChart) dqdvChart.destroy();
    dqdvChart = null;
    const holder = document.getElementById('compare-dqdv');
    setText(document.getElementById('dqdv-info'), tables.length ? 'кривых: ' + tables.length +
      ' (сплошные — заряд, штриховые — разряд)' : 'нет кривых цикла ' + cycle);
    if (tables.length) {
      dqdvChart = new uPlot({
        width: Math.max(300, holder.clientWidth || 600), height: 320, scales: { x: { time: false } },
        series, legend: { show: false },
        axes: [LIFE.axis({ label: 'U, В' }), LIFE.axis({ label: 'dQ/dV, А·ч/В', size: 70 })],
      }, uPlot.join(tables), holder);
    }
  }

  async function load() {
    const q = new URLSearchParams(location.search);
    const ids = q.get('tests') || '';
    const batch = q.get('batch');
    performance.mark('compare-start');
    let data;
    try {
      data = await VEZ.getJson('/api/compare?' + (batch !== null ? 'batch=' + encodeURIComponent(batch)
        : 'tests=' + encodeURIComponent(ids)));
    } catch (err) {
      const box = document.getElementById('compare-error');
      setText(box, ids || batch !== null ? err.message : 'Отметьте испытания на странице «Испытания».');
      box.hidden = false;
      VEZ.markReady();
      return;
    }
    tests = Array.isArray(data.tests) ? data.tests : [];
    document.getElementById('compare-body').hidden = false;
    setText(document.getElementById('compare-info'), 'испытаний: ' + tests.length);
    LIFE.lifeTable(document.getElementById('life-table'), tests);
    LIFE.csvLink(document.getElementById('compare-csv'), tests, 'compare.csv');
    draw();
    performance.mark('compare-drawn');
    performance.measure('compare-first-draw', 'compare-start', 'compare-drawn');
    document.body.dataset.drawn = '1';
    VEZ.markReady();
    const first = tests.map((t) => (t.cycles && t.cycles.cycle ? t.cycles.cycle[0] : null)).find(isNum);
    if (isNum(first)) document.getElementById('dqdv-cycle').value = String(Math.max(first, 1));
    drawDqdv();
  }

  efcBox.addEventListener('change', draw);
  document.getElementById('dqdv-cycle').addEventListener('change', drawDqdv);
  load();
})();
