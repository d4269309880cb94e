'use strict';
// Test page: U and I over test time (points asked for again at each zoom, thinned by the server to
// the plot's width), figures by cycle, dQ/dV of chosen cycles, the program, the test's events.

(() => {
  const { el, setText, isNum } = VEZ;
  const FONT = '12px "DejaVu Sans", "Liberation Sans", Arial, sans-serif';
  const MAIN_HEIGHT = 380;
  const SMALL_HEIGHT = 230;
  const DQDV_HEIGHT = 360;
  // Tick steps of the time axis, in seconds, so ticks fall on whole minutes and hours.
  const TIME_INCRS = [0.1, 0.2, 0.5, 1, 2, 5, 10, 15, 30, 60, 120, 300, 600, 900, 1800, 3600, 7200,
    10800, 14400, 21600, 43200, 86400, 172800, 345600, 604800, 1209600, 2592000];
  const COUNT_INCRS = [1, 2, 5, 10, 20, 25, 50, 100, 200, 250, 500, 1000, 2000, 5000, 10000];
  const PALETTE = ['#1f4fbf', '#c62828', '#2e7d32', '#ef6c00', '#6a1b9a', '#00838f', '#5d4037',
    '#ad1457', '#827717', '#37474f'];

  const match = /^\/tests\/(\d+)\/?$/.exec(location.pathname);
  const testId = match ? match[1] : null;
  const api = '/api/tests/' + testId;

  document.body.dataset.pointsLoaded = '0';

  function axis(extra) {
    return Object.assign({
      font: FONT,
      labelFont: 'bold ' + FONT,
      stroke: '#222',
      grid: { stroke: '#e4e4e4', width: 1 },
      ticks: { stroke: '#b0b0b0', width: 1 },
      values: VEZ.axisNumbers,
    }, extra);
  }

  function timeValues(u, splits, axisIdx, space, incr) {
    const detail = incr < 1 ? 2 : incr < 60 ? 1 : 0;
    return splits.map((v) => (isNum(v) ? VEZ.testTime(v, detail) : ''));
  }

  function countValues(u, splits) {
    return splits.map((v) => (isNum(v) && Number.isInteger(v) ? String(v) : ''));
  }

  function widthOf(box) {
    return Math.max(200, Math.floor(box.getBoundingClientRect().width));
  }

  // Keeps a chart as wide as its box.
  function fitWidth(box, getChart, height) {
    let last = widthOf(box);
    new ResizeObserver(() => {
      const chart = getChart();
      const w = widthOf(box);
      if (chart && w !== last) {
        last = w;
        chart.setSize({ width: w, height });
      }
    }).observe(box);
  }

  function showError(id, message) {
    const node = document.getElementById(id);
    setText(node, message);
    node.hidden = !message;
  }

  // ---- U and I over test time ------------------------------------------------------------

  const mainBox = document.getElementById('chart-main');
  let chart = null;
  let whole = null; // {min, max}: the whole test, as the server last gave it
  let wanted = null; // the window last asked for
  let seq = 0; // answers to anything but the newest request are dropped
  let loaded = 0;
  let fetchTimer = 0;

  function near(a, b, span) {
    return Math.abs(a - b) <= Math.max(1e-6, span * 1e-9);
  }

  // The plotting area as uPlot has laid it out (its elements take that size a moment later).
  function plotWidth() {
    return Math.max(50, Math.round(chart.bbox.width / uPlot.pxRatio));
  }

  // win null: the whole test, whatever its length is by now.
  async function requestWindow(win) {
    clearTimeout(fetchTimer);
    const my = ++seq;
    wanted = win;
    const q = new URLSearchParams();
    if (win) {
      q.set('from', win.min.toFixed(3));
      q.set('to', win.max.toFixed(3));
    }
    q.set('width', String(plotWidth()));
    let p;
    try {
      p = await VEZ.getJson(api + '/points?' + q.toString());
    } catch (err) {
      if (my === seq) showError('chart-error', 'Точки не получены: ' + err.message);
      return;
    }
    if (my !== seq) return;
    showError('chart-error', '');
    const t = Array.isArray(p.t) ? p.t : [];
    let view = win;
    if (!view) {
      const from = isNum(p.from) ? p.from : t.length ? t[0] : 0;
      const to = isNum(p.to) ? p.to : t.length ? t[t.length - 1] : 0;
      whole = { min: from, max: to };
      // A test of one point still gets a readable minute around it.
      view = to - from >= 1 ? { min: from, max: to } : { min: from - 30, max: from + 30 };
    }
    wanted = view;
    chart.setData([t, p.u || [], p.i || []], false);
    chart.setScale('x', { min: view.min, max: view.max });
    loaded++;
    document.body.dataset.pointsLoaded = String(loaded);
    document.body.dataset.pointsFrom = String(view.min);
    document.body.dataset.pointsTo = String(view.max);
    setText(document.getElementById('chart-info'),
      VEZ.testTime(view.min, 1) + ' – ' + VEZ.testTime(view.max, 1) + ' · точек: ' + t.length +
      (p.raw ? ' (все измеренные)' : ' (по ' + plotWidth() + ' столбцам)'));
  }

  function onScale(u, key) {
    if (key !== 'x' || !chart) return;
    const { min, max } = u.scales.x;
    if (!isNum(min) || !isNum(max) || max <= min) return;
    if (wanted && near(min, wanted.min, max - min) && near(max, wanted.max, max - min)) return;
    // A drag pans through many windows: ask only for where it stops.
    clearTimeout(fetchTimer);
    fetchTimer = setTimeout(() => requestWindow({ min, max }), 80);
  }

  function clampWindow(min, max) {
    if (!whole) return { min, max };
    const span = max - min;
    if (span >= whole.max - whole.min) return { min: whole.min, max: whole.max };
    if (min < whole.min) return { min: whole.min, max: whole.min + span };
    if (max > whole.max) return { min: whole.max - span, max: whole.max };
    return { min, max };
  }

  function currentWindow() {
    const { min, max } = chart.scales.x;
    return isNum(min) && isNum(max) ? { min, max } : whole;
  }

  function moveBy(fraction) {
    const w = currentWindow();
    if (!w) return;
    const shift = (w.max - w.min) * fraction;
    const next = clampWindow(w.min + shift, w.max + shift);
    chart.setScale('x', next);
  }

  function zoomOut() {
    const w = currentWindow();
    if (!w) return;
    const mid = (w.min + w.max) / 2;
    const half = w.max - w.min;
    chart.setScale('x', clampWindow(mid - half, mid + half));
  }

  // Shift + drag moves the window instead of selecting a zoom.
  function startPan(e) {
    const w = currentWindow();
    if (!w) return;
    const x0 = e.clientX;
    const width = plotWidth();
    const move = (ev) => {
      const shift = -((ev.clientX - x0) / width) * (w.max - w.min);
      chart.setScale('x', clampWindow(w.min + shift, w.max + shift));
    };
    const up = () => {
      document.removeEventListener('mousemove', move);
      document.removeEventListener('mouseup', up);
    };
    document.addEventListener('mousemove', move);
    document.addEventListener('mouseup', up);
  }

  // Until the first points come the value axes still take their room, so the plot already has
  // the width the first request is made for.
  function valueRange(u, min, max) {
    return isNum(min) && isNum(max) ? uPlot.rangeNum(min, max, 0.1, true) : [0, 1];
  }

  // Resolves once uPlot has laid the chart out, so the plot's width is known for the first request.
  function makeMainChart(range) {
    let laidOut;
    const ready = new Promise((resolve) => { laidOut = resolve; });
    chart = new uPlot({
      width: widthOf(mainBox),
      height: MAIN_HEIGHT,
      scales: { x: { time: false }, V: { range: valueRange }, A: { range: valueRange } },
      series: [
        { label: 'Время', value: (u, v) => VEZ.testTime(v, 1) },
        { label: 'U', scale: 'V', stroke: '#1f4fbf', width: 1.5, value: VEZ.legendValue(4, 'В') },
        { label: 'I', scale: 'A', stroke: '#c62828', width: 1.5, value: VEZ.legendValue(4, 'А') },
      ],
      axes: [
        axis({ label: 'время от начала испытания', incrs: TIME_INCRS, values: timeValues, space: 70 }),
        axis({ scale: 'V', label: 'U, В', size: 64 }),
        axis({ scale: 'A', label: 'I, А', side: 1, size: 64, grid: { show: false } }),
      ],
      cursor: {
        drag: { x: true, y: false, setScale: true },
        bind: {
          mousedown: (u, targ, handler) => (e) => {
            if (e.shiftKey && e.button === 0) {
              startPan(e);
              return null;
            }
            return handler(e);
          },
          // uPlot would go back to the points it has, which after a zoom are the zoomed ones.
          dblclick: () => () => {
            requestWindow(null);
            return null;
          },
        },
      },
      hooks: { setScale: [onScale], ready: [() => laidOut()] },
    }, range ? [[range.from, range.to], [null, null], [null, null]] : [[], [], []], mainBox);
    window.vezChart = chart;
    fitWidth(mainBox, () => chart, MAIN_HEIGHT);

    document.getElementById('btn-all').addEventListener('click', () => requestWindow(null));
    document.getElementById('btn-left').addEventListener('click', () => moveBy(-0.5));
    document.getElementById('btn-right').addEventListener('click', () => moveBy(0.5));
    document.getElementById('btn-out').addEventListener('click', zoomOut);
    return ready;
  }

  // ---- Figures by cycle -----------------------------------------------------------------

  const smallCharts = [];

  function smallChart(box, title, yLabel, series, data) {
    const empty = data.slice(1).every((ys) => ys.every((v) => v === null));
    const opts = {
      title: empty ? title + ': нет данных' : title,
      width: widthOf(box),
      height: SMALL_HEIGHT,
      scales: { x: { time: false }, y: { range: valueRange } },
      series: [{ label: 'Цикл', value: (u, v) => (isNum(v) ? String(v) : '—') }].concat(series.map((s) => ({
        label: s.label,
        stroke: s.colour,
        width: 1.5,
        spanGaps: false,
        points: { show: true, size: 4, fill: s.colour },
        value: VEZ.legendValue(s.decimals, s.unit),
      }))),
      axes: [
        axis({ label: 'цикл', incrs: COUNT_INCRS, values: countValues, space: 40 }),
        axis({ label: yLabel, size: 64 }),
      ],
      cursor: { drag: { x: true, y: false } },
    };
    const c = new uPlot(opts, data, box);
    smallCharts.push(c);
    fitWidth(box, () => c, SMALL_HEIGHT);
    return c;
  }

  async function loadCycles() {
    let data;
    try {
      data = await VEZ.getJson(api + '/cycles');
    } catch (err) {
      showError('cycles-error', 'Данные по циклам не получены: ' + err.message);
      return;
    }
    const rows = (Array.isArray(data.cycles) ? data.cycles : []).filter((r) => isNum(r.cycle))
      .sort((a, b) => a.cycle - b.cycle);
    setText(document.getElementById('cycles-info'), rows.length ? 'циклов: ' + rows.length : 'нет данных по циклам');
    document.body.dataset.cyclesLoaded = '1';
    if (rows.length === 0) {
      document.getElementById('cycle-charts').hidden = true;
      return;
    }
    const num = (v) => (isNum(v) ? v : null);
    const pct = (v) => (isNum(v) ? v * 100 : null);
    const x = rows.map((r) => r.cycle);
    smallChart(document.getElementById('chart-capacity'), 'Ёмкость', 'А·ч', [
      { label: 'разряд', colour: '#1f4fbf', decimals: 4, unit: 'А·ч' },
      { label: 'заряд', colour: '#c62828', decimals: 4, unit: 'А·ч' },
    ], [x, rows.map((r) => num(r.discharge_ah)), rows.map((r) => num(r.charge_ah))]);
    smallChart(document.getElementById('chart-eff'), 'Эффективность и сохранение ёмкости', '%', [
      { label: 'CE', colour: '#2e7d32', decimals: 2, unit: '%' },
      { label: 'EE', colour: '#ef6c00', decimals: 2, unit: '%' },
      { label: 'сохранение', colour: '#6a1b9a', decimals: 2, unit: '%' },
    ], [x, rows.map((r) => pct(r.coulombic_efficiency)), rows.map((r) => pct(r.energy_efficiency)),
      rows.map((r) => pct(r.retention))]);
    smallChart(document.getElementById('chart-esr'), 'ESR', 'Ом', [
      { label: 'ESR', colour: '#37474f', decimals: 6, unit: 'Ом' },
    ], [x, rows.map((r) => (isNum(r.esr_ohm) && r.esr_ohm !== 0 ? r.esr_ohm : null))]);
  }

  // ---- dQ/dV ----------------------------------------------------------------------------

  const dqdvBox = document.getElementById('chart-dqdv');
  const cycleList = document.getElementById('dqdv-cycles');
  const dqdvCache = new Map(); // cycle -> answer
  let dqdvChart = null;
  let dqdvSeq = 0;
  let dqdvLoaded = 0;
  let dqdvCycles = [];

  function defaultCycles(cycles) {
    if (cycles.length === 0) return [];
    const picks = [cycles[0], cycles[Math.floor((cycles.length - 1) / 2)], cycles[cycles.length - 1]];
    return [...new Set(picks)];
  }

  function checkedCycles() {
    return [...cycleList.querySelectorAll('input[type=checkbox]:checked')].map((b) => Number(b.value));
  }

  function setChecked(cycles) {
    const want = new Set(cycles.map(String));
    for (const b of cycleList.querySelectorAll('input[type=checkbox]')) b.checked = want.has(b.value);
    updateDqdv();
  }

  function directionText(d) {
    return d === 'charge' ? 'заряд' : d === 'discharge' ? 'разряд' : String(d);
  }

  async function updateDqdv() {
    const my = ++dqdvSeq;
    const cycles = checkedCycles().sort((a, b) => a - b);
    const missing = cycles.filter((c) => !dqdvCache.has(c));
    try {
      // A cycle without points of its own has no curves to draw, which is no error.
      const answers = await Promise.all(missing.map((c) => VEZ.getJson(api + '/dqdv?cycle=' + c)
        .catch((err) => {
          if (err.status === 404) return { cycle: c, curves: [] };
          throw err;
        })));
      missing.forEach((c, k) => dqdvCache.set(c, answers[k]));
    } catch (err) {
      if (my === dqdvSeq) showError('dqdv-error', 'dQ/dV не получены: ' + err.message);
      return;
    }
    if (my !== dqdvSeq) return;
    showError('dqdv-error', '');

    const tables = [];
    const series = [{ label: 'U', value: VEZ.legendValue(4, 'В') }];
    cycles.forEach((c, k) => {
      const colour = PALETTE[k % PALETTE.length];
      const curves = Array.isArray(dqdvCache.get(c).curves) ? dqdvCache.get(c).curves : [];
      for (const curve of curves) {
        if (!Array.isArray(curve.v) || curve.v.length === 0) continue;
        tables.push([curve.v, curve.dqdv]);
        series.push({
          label: 'цикл ' + c + ' ' + directionText(curve.direction),
          stroke: colour,
          width: 1.5,
          dash: curve.direction === 'discharge' ? [6, 4] : undefined,
          spanGaps: true,
          points: { show: false },
          value: VEZ.legendSignificant(4, 'А·ч/В'),
        });
      }
    });

    if (dqdvChart) {
      dqdvChart.destroy();
      dqdvChart = null;
    }
    setText(document.getElementById('dqdv-info'), cycles.length === 0 ? 'выберите циклы' :
      tables.length === 0 ? 'нет кривых у выбранных циклов' : 'кривых: ' + tables.length +
        ' (сплошные — заряд, штриховые — разряд)');
    if (tables.length > 0) {
      dqdvChart = new uPlot({
        width: widthOf(dqdvBox),
        height: DQDV_HEIGHT,
        scales: { x: { time: false } },
        series,
        axes: [axis({ label: 'U, В' }), axis({ label: 'dQ/dV, А·ч/В', size: 70 })],
        cursor: { drag: { x: true, y: false } },
      }, uPlot.join(tables), dqdvBox);
    }
    dqdvLoaded++;
    document.body.dataset.dqdvLoaded = String(dqdvLoaded);
  }

  function makeCycleList(cycles) {
    dqdvCycles = cycles;
    if (cycles.length === 0) {
      document.getElementById('dqdv-body').hidden = true;
      document.getElementById('dqdv-tools').hidden = true;
      setText(document.getElementById('dqdv-info'), 'циклов с точками нет');
      return;
    }
    const picks = new Set(defaultCycles(cycles));
    for (const c of cycles) {
      const box = el('input', { type: 'checkbox', value: String(c), checked: picks.has(c) });
      box.addEventListener('change', updateDqdv);
      cycleList.append(el('label', { className: 'cycle-choice', 'data-cycle': c }, box, String(c)));
    }
    document.getElementById('dqdv-default').addEventListener('click', () => setChecked(defaultCycles(dqdvCycles)));
    document.getElementById('dqdv-none').addEventListener('click', () => setChecked([]));
    fitWidth(dqdvBox, () => dqdvChart, DQDV_HEIGHT);
    updateDqdv();
  }

  // ---- The test itself ------------------------------------------------------------------

  function renderTest(info) {
    const t = info.test || {};
    const name = t.object_name || t.result_file || 'испытание ' + testId;
    document.title = name + ' — Лаборатория VEZ';
    setText(document.getElementById('test-title'), name);
    document.getElementById('test-running').hidden = !t.running;
    setText(document.getElementById('m-analyzer'), t.analyzer || '—');
    setText(document.getElementById('m-workstation'), t.workstation || '—');
    setText(document.getElementById('m-channel'), VEZ.channelsText(t));
    setText(document.getElementById('m-started'), VEZ.dateTime(t.started_at));
    setText(document.getElementById('m-ended'), t.running ? 'идёт' : VEZ.dateTime(t.ended_at));
    setText(document.getElementById('m-reason'), t.running ? '—' : VEZ.endReason(t.end_reason));
    setText(document.getElementById('m-file'), t.result_file || '—');

    const csv = info.csv || {};
    for (const a of document.querySelectorAll('#csv-links a[data-kind]')) {
      const href = csv[a.dataset.kind];
      if (typeof href === 'string' && href !== '') a.href = href;
      else a.hidden = true;
    }
    document.getElementById('bdf-link').href = api + '/bdf';

    const program = typeof t.program === 'string' ? t.program : '';
    setText(document.getElementById('program'), program !== '' ? program : '(текста программы нет)');

    const events = Array.isArray(info.events) ? info.events : [];
    document.querySelector('#test-events tbody').replaceChildren(...events.map((ev) => VEZ.eventRow(ev, false)));
    document.getElementById('test-events-empty').hidden = events.length > 0;

    document.getElementById('test-body').hidden = false;
  }

  async function start() {
    if (!testId) {
      showError('test-error', 'В адресе нет номера испытания.');
      return;
    }
    // The chart's points need nothing from the test's description: they are asked for at once,
    // and the figures by cycle and dQ/dV, which take the server longer, only once they are drawn.
    const body = document.getElementById('test-body');
    body.hidden = false;
    makeMainChart(null);
    const firstPoints = requestWindow(null);
    let info;
    try {
      info = await VEZ.getJson(api);
    } catch (err) {
      body.hidden = true;
      showError('test-error', err.status === 404 ? 'Испытание ' + testId + ' не найдено: ' + err.message : err.message);
      return;
    }
    renderTest(info);
    const range = info.time_range && isNum(info.time_range.from) && isNum(info.time_range.to) ? info.time_range : null;
    if (!range) {
      // Nothing to draw or to zoom yet.
      mainBox.hidden = true;
      document.getElementById('chart-tools').hidden = true;
      setText(document.getElementById('chart-info'), 'точек пока нет');
    }
    await firstPoints;
    loadCycles();
    makeCycleList(Array.isArray(info.cycles) ? info.cycles.filter(isNum) : []);
    VEZ.markReady();
  }

  start();
})();
