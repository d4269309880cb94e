'use strict';
// What the cell and compare pages share: a colour for each test, its life figures as a table row,
// charts of one figure of many tests against cycle (or equivalent full cycles), and the CSV of
// the comparison. Numbers are formatted by hand, never by the browser's locale.

const LIFE = (() => {
  const { el, isNum } = VEZ;

  // Sixteen and more tests stay apart: hues around the circle, two lightnesses in turn.
  function colour(k, n) {
    const hue = Math.round((360 * k) / Math.max(n, 1) + 200) % 360;
    return 'hsl(' + hue + ', 70%, ' + (k % 2 ? 32 : 45) + '%)';
  }

  function testName(t) {
    return (t.object_name || 'испытание ' + t.test_id) + ' (№' + t.test_id + ')';
  }

  function fixed(v, d, scale = 1) {
    return isNum(v) ? (v * scale).toFixed(d) : '—';
  }

  function crossing(c) {
    if (!c || !isNum(c.cycle)) return '—';
    if (!c.forecast) return c.cycle.toFixed(0);
    const high = isNum(c.high) ? c.high.toFixed(0) : '∞';
    return '≈' + c.cycle.toFixed(0) + ' (' + (isNum(c.low) ? c.low.toFixed(0) : '—') + '–' + high + ')';
  }

  const LIFE_HEAD = ['Испытание', 'Ячейка', 'Q₁, мА·ч', 'до 90 %', 'до 80 %', 'Излом (начало)',
    'Спад на 100 циклов, %', 'Рост ESR, %', 'Средняя CE, %'];

  function lifeRow(t, k, n) {
    const life = t.life || {};
    const knee = life.knee ? life.knee.cycle.toFixed(0) + ' (' + life.knee.onset.toFixed(0) + ')' : '—';
    return el('tr', { 'data-test-id': t.test_id },
      el('td', null, el('span', { className: 'swatch', style: 'background:' + colour(k, n) }),
        el('a', { href: '/tests/' + t.test_id }, testName(t))),
      el('td', null, t.cell ? el('a', { href: '/cells/' + encodeURIComponent(t.cell) }, t.cell) : '—'),
      el('td', { className: 'num' }, fixed(life.first_discharge_ah, 1, 1000)),
      el('td', { className: 'num to90' }, crossing(life.to_90)),
      el('td', { className: 'num to80' }, crossing(life.to_80)),
      el('td', { className: 'num knee' }, knee),
      el('td', { className: 'num' }, fixed(life.fade_per_100, 2, 100)),
      el('td', { className: 'num' }, fixed(life.esr_growth, 1, 100)),
      el('td', { className: 'num' }, fixed(life.mean_coulombic_efficiency, 2, 100)));
  }

  function lifeTable(table, tests) {
    table.querySelector('thead').replaceChildren(el('tr', null, ...LIFE_HEAD.map((h) => el('th', null, h))));
    table.querySelector('tbody').replaceChildren(...tests.map((t, k) => lifeRow(t, k, tests.length)));
  }

  function axis(extra) {
    return Object.assign({ values: VEZ.axisNumbers, grid: { stroke: '#e4e7eb' }, ticks: { stroke: '#c3c8ce' } }, extra);
  }

  // Cycle numbers are whole: no tick between two cycles.
  const COUNT_INCRS = [1, 2, 5, 10, 20, 50, 100, 200, 500, 1000, 2000, 5000, 10000, 20000, 50000];

  // One figure of every test against cycle or EFC (`wholeX` false): `pick(t)` gives [xs, ys].
  function figureChart(box, title, yLabel, tests, pick, xLabel, unit, decimals, wholeX = true) {
    const tables = tests.map((t) => pick(t));
    const series = [{ label: xLabel, value: (u, v) => (isNum(v) ? v.toFixed(1) : '—') }].concat(tests.map((t, k) => ({
      label: testName(t),
      stroke: colour(k, tests.length),
      width: 1.5,
      spanGaps: true,
      points: { show: false },
      value: VEZ.legendValue(decimals, unit),
    })));
    const width = Math.max(300, box.clientWidth || 600);
    return new uPlot({
      title,
      width,
      height: 260,
      scales: { x: { time: false } },
      series,
      legend: { show: false },
      axes: [axis({ label: xLabel, incrs: wholeX ? COUNT_INCRS : undefined }), axis({ label: yLabel, size: 64 })],
      cursor: { drag: { x: true, y: false } },
    }, tables.length ? uPlot.join(tables) : [[]], box);
  }

  const num = (v) => (isNum(v) ? v : null);
  const pct = (v) => (isNum(v) ? v * 100 : null);

  // The figures the compare page charts, each [title, axis, column, scale, unit, decimals].
  const FIGURES = [
    ['Ёмкость разряда', 'А·ч', 'discharge_ah', num, 'А·ч', 4],
    ['Сохранение ёмкости', '%', 'retention', pct, '%', 2],
    ['CE', '%', 'ce', pct, '%', 2],
    ['EE', '%', 'ee', pct, '%', 2],
    ['ESR', 'Ом', 'esr_ohm', num, 'Ом', 5],
  ];

  // The comparison as one CSV table: a row per test and cycle, "." for the point.
  function csvText(tests) {
    const cols = ['cycle', 'efc', 'charge_ah', 'discharge_ah', 'retention', 'ce', 'ee', 'esr_ohm'];
    const quote = (s) => '"' + String(s).replace(/"/g, '""') + '"';
    const lines = ['test_id,object_name,cell,' + cols.join(',')];
    for (const t of tests) {
      const c = t.cycles || {};
      const n = Array.isArray(c.cycle) ? c.cycle.length : 0;
      for (let k = 0; k < n; k++) {
        const values = cols.map((name) => (isNum(c[name][k]) ? String(c[name][k]) : ''));
        lines.push([t.test_id, quote(t.object_name || ''), quote(t.cell || '')].concat(values).join(','));
      }
    }
    return lines.join('\r\n') + '\r\n';
  }

  function csvLink(a, tests, name) {
    a.href = URL.createObjectURL(new Blob([csvText(tests)], { type: 'text/csv;charset=utf-8' }));
    a.download = name;
  }

  return { colour, testName, lifeTable, figureChart, FIGURES, csvLink, axis };
})();
