'use strict';
// Events, newest first; older pages are asked for by the last event shown.

(() => {
  const { setText } = VEZ;
  const tbody = document.querySelector('#events-table tbody');
  const errorBox = document.getElementById('events-error');
  const emptyNote = document.getElementById('events-empty');
  const moreButton = document.getElementById('events-more');

  // ?limit= on the page's own address sets the page size (default as the server's).
  const asked = Number.parseInt(new URLSearchParams(location.search).get('limit') || '', 10);
  const limit = Number.isInteger(asked) && asked >= 1 && asked <= 1000 ? asked : 200;

  let lastId = null;
  let busy = false;
  let pages = 0;

  async function load() {
    if (busy) return;
    busy = true;
    moreButton.disabled = true;
    errorBox.hidden = true;
    const q = new URLSearchParams({ limit: String(limit) });
    if (lastId !== null) q.set('before', String(lastId));
    try {
      const data = await VEZ.getJson('/api/events?' + q.toString());
      const events = Array.isArray(data.events) ? data.events : [];
      tbody.append(...events.map((ev) => VEZ.eventRow(ev, true)));
      if (events.length > 0) lastId = events[events.length - 1].event_id;
      // A short page is the last one.
      moreButton.hidden = events.length < limit;
      emptyNote.hidden = tbody.children.length > 0;
      pages++;
      document.body.dataset.pages = String(pages);
      VEZ.markReady();
    } catch (err) {
      setText(errorBox, err.message);
      errorBox.hidden = false;
    } finally {
      busy = false;
      moreButton.disabled = false;
    }
  }

  moreButton.addEventListener('click', load);
  load();
})();
