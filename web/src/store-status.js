// Where the store stands on disk: the red banner while saves fail, and the
// notice of a damaged store file set aside at start, until the user
// dismisses it. Polled, and checked at once when an answer says its change
// is not saved (see api.js).
import { registerActions } from './actions.js';
import { apiRequest, whenStoreNotSaved } from './api.js';
import { setText } from './dom.js';

const STORE_POLL_MS = 5000;
const RECOVERED_DISMISSED_KEY = 'copperquill.recoveredNoticeDismissed';
let lastRecoveredFrom = '';

function showBanner(id, visible) {
  const banner = document.getElementById(id);
  if (banner) banner.style.display = visible ? 'flex' : 'none';
}

export async function checkStoreStatus() {
  let status;
  try {
    status = await apiRequest('/api/store/status');
  } catch (e) {
    return;
  }
  if (!status.saved) {
    const reason = String(status.error || '').replace(/^Save failed: /, '');
    setText('store-unsaved-text', `Your last changes are not saved to disk: ${reason}. Copperquill keeps retrying; free some space or fix the folder, then wait for this message to go.`);
  }
  showBanner('store-unsaved-banner', !status.saved);

  lastRecoveredFrom = status.recovered_from || '';
  const dismissed = localStorage.getItem(RECOVERED_DISMISSED_KEY) === lastRecoveredFrom;
  if (lastRecoveredFrom && !dismissed) {
    setText('store-recovered-text', `The data file could not be read when Copperquill started. It was kept as ${lastRecoveredFrom} in the data folder. To get your data back, open Backup & Sync and restore one of the daily backups listed there, or a backup file you exported.`);
  }
  showBanner('store-recovered-banner', !!lastRecoveredFrom && !dismissed);
}

function dismissRecoveredNotice() {
  localStorage.setItem(RECOVERED_DISMISSED_KEY, lastRecoveredFrom);
  showBanner('store-recovered-banner', false);
}

whenStoreNotSaved(checkStoreStatus);

// Checks now and every few seconds.
export function watchStoreStatus() {
  checkStoreStatus();
  setInterval(checkStoreStatus, STORE_POLL_MS);
}

registerActions({
  'dismiss-recovered-notice': { click: () => dismissRecoveredNotice() },
});
