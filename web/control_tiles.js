'use strict';
// Remote control on the overview: "Пуск…" on an idle channel and "Стоп" on a running one for
// operators, the start dialog, and on every tile the state of its latest request (the
// workstation's own reason when it refused). The server and then the workstation check
// everything again; nothing here decides.

const VEZ_CONTROL = (() => {
  const { el, setText } = VEZ;
  const POLL_MS = 1000;
  const IDLE_MODES = new Set([1, 2]); // ПРОСТОЙ, ТЕСТ ЗАВРШ.
  const STATE_TEXT = { queued: 'в очереди', delivered: 'передан станции', done: 'выполнен', refused: 'отклонён' };
  const ACTION_TEXT = { start: 'пуск', stop: 'стоп' };

  let sessionInfo = null;
  let latest = new Map(); // workstation \n channel -> newest request

  const key = (workstation, channel) => String(workstation) + '\n' + String(channel);

  async function pollRequests() {
    try {
      const data = await VEZ.getJson('/api/requests?limit=200', 5000);
      const next = new Map();
      for (const r of Array.isArray(data.requests) ? data.requests : []) {
        const k = key(r.workstation, r.channel);
        if (!next.has(k)) next.set(k, r);
      }
      latest = next;
    } catch (err) {
      // The overview's own poll says when the server is away.
    } finally {
      setTimeout(pollRequests, POLL_MS);
    }
  }

  // --- the start dialog ---
  const dialog = {};

  function fileNameFor(object) {
    const d = new Date();
    const pad = (n) => (n < 10 ? '0' + n : String(n));
    const date = d.getFullYear() + '-' + pad(d.getMonth() + 1) + '-' + pad(d.getDate());
    const base = (object.trim() || 'object').replace(/[\\/:*?"<>|\s]+/g, '_').replace(/^\.+/, '');
    return base + '_' + date + '.txt';
  }

  function buildDialog() {
    dialog.title = el('h2', null, 'Пуск');
    dialog.program = el('select', { id: 'start-program', name: 'program', required: true });
    dialog.object = el('input', { id: 'start-object', name: 'object', required: true, maxLength: 64 });
    dialog.file = el('input', { id: 'start-file', name: 'file', required: true, maxLength: 100 });
    dialog.error = el('p', { className: 'error', role: 'alert', id: 'start-error' });
    dialog.error.hidden = true;
    dialog.submit = el('button', { type: 'submit', id: 'start-submit' }, 'Запустить');
    const cancel = el('button', { type: 'button', className: 'secondary' }, 'Отмена');
    dialog.form = el('form', { method: 'dialog', className: 'start-form' },
      dialog.title,
      el('label', { for: 'start-program' }, 'Программа из библиотеки'), dialog.program,
      el('label', { for: 'start-object' }, 'Объект'), dialog.object,
      el('label', { for: 'start-file' }, 'Файл результатов'), dialog.file,
      dialog.error,
      el('div', { className: 'buttons' }, dialog.submit, cancel));
    dialog.node = el('dialog', { id: 'start-dialog', className: 'start-dialog' }, dialog.form);
    document.body.append(dialog.node);
    // The file's name follows the object's until the operator types one of his own.
    dialog.fileEdited = false;
    dialog.object.addEventListener('input', () => {
      if (!dialog.fileEdited) dialog.file.value = fileNameFor(dialog.object.value);
    });
    dialog.file.addEventListener('input', () => { dialog.fileEdited = true; });
    cancel.addEventListener('click', () => dialog.node.close());
    dialog.form.addEventListener('submit', async (ev) => {
      ev.preventDefault();
      dialog.submit.disabled = true;
      dialog.error.hidden = true;
      try {
        await VEZ.send('/api/requests', JSON.stringify({
          workstation: dialog.workstation,
          channel: dialog.channel,
          action: 'start',
          program_id: Number(dialog.program.value),
          object_name: dialog.object.value,
          result_file: dialog.file.value,
        }));
        dialog.node.close();
      } catch (err) {
        setText(dialog.error, err.message);
        dialog.error.hidden = false;
      } finally {
        dialog.submit.disabled = false;
      }
    });
  }

  async function openDialog(workstation, analyzer, channel) {
    if (!dialog.node) buildDialog();
    dialog.workstation = workstation;
    dialog.channel = channel;
    setText(dialog.title, 'Пуск: ' + analyzer + ', канал ' + channel);
    dialog.error.hidden = true;
    dialog.object.value = '';
    dialog.fileEdited = false;
    dialog.file.value = fileNameFor('');
    dialog.program.replaceChildren();
    dialog.node.showModal();
    try {
      const data = await VEZ.getJson('/api/programs');
      const programs = Array.isArray(data.programs) ? data.programs : [];
      dialog.program.append(...programs.map((p) => el('option', { value: String(p.program_id) }, p.name)));
      if (programs.length === 0) throw new Error('в библиотеке нет программ');
    } catch (err) {
      setText(dialog.error, err.message);
      dialog.error.hidden = false;
    }
  }

  async function stop(workstation, channel, button) {
    // A stray click stops nothing: the first arms the button for a few seconds.
    if (button.dataset.armed !== '1') {
      button.dataset.armed = '1';
      setText(button, 'Остановить?');
      setTimeout(() => {
        button.dataset.armed = '';
        setText(button, 'Стоп');
      }, 4000);
      return;
    }
    button.dataset.armed = '';
    setText(button, 'Стоп');
    try {
      await VEZ.send('/api/requests', JSON.stringify({ workstation, channel, action: 'stop' }));
    } catch (err) {
      button.title = err.message;
    }
  }

  // --- tiles ---
  function parts(t) {
    if (t.control) return t.control;
    const c = {
      start: el('button', { type: 'button', className: 'start' }, 'Пуск…'),
      stop: el('button', { type: 'button', className: 'stop' }, 'Стоп'),
      request: el('div', { className: 'tile-request' }),
    };
    c.start.hidden = true;
    c.stop.hidden = true;
    c.request.hidden = true;
    c.start.addEventListener('click', () => openDialog(c.workstation, c.analyzer, c.channel));
    c.stop.addEventListener('click', () => stop(c.workstation, c.channel, c.stop));
    t.node.append(el('div', { className: 'tile-actions' }, c.start, c.stop), c.request);
    t.control = c;
    return c;
  }

  function update(t, ch, card, unknown) {
    if (!sessionInfo || !sessionInfo.control) return;
    const c = parts(t);
    c.workstation = card.workstation;
    c.analyzer = card.analyzer;
    c.channel = ch.channel;
    const operator = VEZ.may(sessionInfo, 'operator');
    // A start goes to an idle master or a channel alone, as the workstation says it is.
    const idle = IDLE_MODES.has(ch.mode_code) && (ch.scheme === 'master' || ch.scheme === 'single');
    // Anything but idle may be stopped; the workstation always obeys a stop.
    const running = !IDLE_MODES.has(ch.mode_code);
    c.start.hidden = !operator || unknown || !idle;
    c.stop.hidden = !operator || unknown || !running;
    const r = latest.get(key(card.workstation, ch.channel));
    c.request.hidden = !r;
    if (r) {
      let text = 'Запрос ' + (ACTION_TEXT[r.action] || r.action) + ' (' + r.requested_by + '): ' +
        (STATE_TEXT[r.state] || r.state);
      if (r.state === 'refused' && r.reason) text += ': ' + r.reason;
      setText(c.request, text);
      c.request.dataset.state = r.state;
      c.request.dataset.requestId = String(r.request_id);
    }
  }

  const ready = VEZ.session().then((s) => {
    sessionInfo = s;
    if (s.control) pollRequests();
  });

  return { update, ready };
})();
