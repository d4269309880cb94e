'use strict';
// The program library: the current programs, a program's steps as the window describes them,
// and for operators the upload of a .prg file (refused with the reason the checks give).

(() => {
  const { el, setText } = VEZ;
  const tbody = document.querySelector('#programs-table tbody');
  const errorBox = document.getElementById('programs-error');
  const emptyNote = document.getElementById('programs-empty');
  const form = document.getElementById('program-upload');
  const fileInput = document.getElementById('program-file');
  const nameInput = document.getElementById('program-name');
  const result = document.getElementById('upload-result');
  const view = document.getElementById('program-view');

  async function show(id) {
    try {
      const p = await VEZ.getJson('/api/programs/' + id);
      setText(document.getElementById('program-title'), p.name + ' (№ ' + p.program_id + ', добавил ' + p.added_by + ')');
      const problem = document.getElementById('program-problem');
      problem.hidden = !p.problem;
      setText(problem, p.problem || '');
      document.getElementById('program-steps').replaceChildren(...(p.steps || []).map((s) => el('li', null, s)));
      view.hidden = false;
    } catch (err) {
      setText(errorBox, err.message);
      errorBox.hidden = false;
    }
  }

  async function load() {
    try {
      const data = await VEZ.getJson('/api/programs');
      const programs = Array.isArray(data.programs) ? data.programs : [];
      tbody.replaceChildren(...programs.map((p) => {
        const link = el('a', { href: '#' + p.program_id, className: 'program-link' }, p.name);
        link.addEventListener('click', (ev) => {
          ev.preventDefault();
          show(p.program_id);
        });
        return el('tr', { 'data-program-id': p.program_id },
          el('td', { className: 'num' }, String(p.program_id)), el('td', null, link),
          el('td', null, p.added_by), el('td', { className: 'num' }, VEZ.dateTime(p.added_at)),
          el('td', { className: 'num' }, String(p.bytes)));
      }));
      emptyNote.hidden = programs.length > 0;
      VEZ.markReady();
    } catch (err) {
      setText(errorBox, err.message);
      errorBox.hidden = false;
    }
  }

  fileInput.addEventListener('change', () => {
    const f = fileInput.files[0];
    if (f && !nameInput.value) nameInput.value = f.name.replace(/\.prg$/i, '');
  });

  form.addEventListener('submit', async (ev) => {
    ev.preventDefault();
    const f = fileInput.files[0];
    if (!f) return;
    result.hidden = true;
    result.className = '';
    try {
      const answer = await VEZ.send('/api/programs?name=' + encodeURIComponent(nameInput.value),
        await f.arrayBuffer(), 'application/octet-stream');
      setText(result, 'Программа добавлена: № ' + answer.program_id + ', шагов ' + answer.steps.length);
      await load();
      show(answer.program_id);
    } catch (err) {
      result.className = 'error';
      setText(result, err.message);
    }
    result.hidden = false;
  });

  VEZ.session().then((s) => {
    form.hidden = !VEZ.may(s, 'operator');
  });
  load();
})();
