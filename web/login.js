'use strict';
// The server sends the operator back here with ?failed=1 after a wrong key.
document.addEventListener('DOMContentLoaded', () => {
  if (new URLSearchParams(location.search).get('failed') === '1') {
    document.getElementById('login-failed').hidden = false;
  }
  document.body.dataset.ready = '1';
});
