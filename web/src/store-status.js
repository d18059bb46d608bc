// Where the store stands on disk: the red banner while saves fail, and the
// notices of a damaged store file and of a journal set aside at start, until
// the user dismisses them (the journal's with its saves to apply, when they
// still fit). Polled, and checked at once when an answer says its change is
// not saved (see api.js).
import { registerActions } from './actions.js';
import { apiRequest, whenStoreNotSaved } from './api.js';
import { reloadAfterRestore } from './backup.js';
import { setText } from './dom.js';

const STORE_POLL_MS = 5000;
const RECOVERED_DISMISSED_KEY = 'copperquill.recoveredNoticeDismissed';
const JOURNAL_DISMISSED_KEY = 'copperquill.journalNoticeDismissed';
let lastRecoveredFrom = '';
let lastKeptJournal = null;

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

  const kept = status.journal_set_aside || null;
  lastKeptJournal = kept;
  const journalDismissed = !!kept && localStorage.getItem(JOURNAL_DISMISSED_KEY) === `${kept.name}:${kept.replayed}`;
  if (kept && !journalDismissed) setText('store-journal-text', kept.message);
  const replay = document.getElementById('store-journal-replay');
  if (replay) replay.style.display = kept && kept.replayable ? '' : 'none';
  showBanner('store-journal-banner', !!kept && !journalDismissed);
}

function dismissRecoveredNotice() {
  localStorage.setItem(RECOVERED_DISMISSED_KEY, lastRecoveredFrom);
  showBanner('store-recovered-banner', false);
}

async function replayKeptJournal() {
  const name = lastKeptJournal ? lastKeptJournal.name : '';
  if (!name || !confirm(`Apply the saves kept in ${name} to your data as it is now? Your data is kept first: "Undo restore" on the Backup & Sync screen takes it back.`)) return;
  try {
    const answer = await apiRequest('/api/store/replay-journal', { name });
    alert(answer.message);
    await reloadAfterRestore();
  } catch (e) {
    alert('The saves could not be applied: ' + e.message);
  }
  await checkStoreStatus();
}

function dismissJournalNotice() {
  if (lastKeptJournal) localStorage.setItem(JOURNAL_DISMISSED_KEY, `${lastKeptJournal.name}:${lastKeptJournal.replayed}`);
  showBanner('store-journal-banner', false);
}

whenStoreNotSaved(checkStoreStatus);

// Checks now and every few seconds.
export function watchStoreStatus() {
  checkStoreStatus();
  setInterval(checkStoreStatus, STORE_POLL_MS);
}

registerActions({
  'dismiss-recovered-notice': { click: () => dismissRecoveredNotice() },
  'replay-kept-journal': { click: () => replayKeptJournal() },
  'dismiss-journal-notice': { click: () => dismissJournalNotice() },
});
