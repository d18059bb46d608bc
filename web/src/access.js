// The banner shown when the program no longer lets this page in: it was
// started again (each start makes a new connection token), so the page must
// be opened again from the program's window or the address it printed.
import { whenAccessLost } from './api.js';

function showAccessLost() {
  const banner = document.getElementById('access-lost-banner');
  if (banner) banner.style.display = 'flex';
}

whenAccessLost(showAccessLost);
