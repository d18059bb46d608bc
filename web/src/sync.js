// Cloud sync on the page: the network pill, the sidebar status, the offline
// and success banners, the sync button with its pending count, the account
// dialog, the sync part of the settings card, and the status polling.
import { registerActions } from './actions.js';
import { apiAnswer, apiRequest, cutShort } from './api.js';
import { loadOverview } from './dashboard.js';
import { closeModal, openModal } from './dialogs.js';
import { fieldValue, setColouredText, setFieldValue, setText, showElement } from './dom.js';
import { formatDateTime, toNumber } from './format.js';
import { loadHistory } from './register.js';
import { checkAppUpdates } from './updates.js';

const SYNC_POLL_MS = 12000;
const UPDATE_POLL_MS = 30000;
const SYNC_TOAST_MS = 5000;

let currentSyncStatus = {
  is_online: true,
  user_email: '',
  pending_count: 0,
  sync_enabled: true,
  auto_sync: true,
  cloud_url: '',  // the account's address as the server answers it (a new store has the default)
  is_logged_in: false,
};
let isSyncingNow = false;
let syncToastTimer = null;
// Interval handles of the two polls, stopped once the program is installing an update.
const statusPolls = [];

export function initSyncAndNetwork() {
  window.addEventListener('online', () => handleNetworkEvent(true));
  window.addEventListener('offline', () => handleNetworkEvent(false));
  checkSyncStatus();
  checkAppUpdates();
  statusPolls.push(setInterval(() => { if (!isSyncingNow) checkSyncStatus(); }, SYNC_POLL_MS));
  statusPolls.push(setInterval(() => checkAppUpdates(), UPDATE_POLL_MS));
}

export function stopStatusPolls() {
  statusPolls.splice(0).forEach((handle) => clearInterval(handle));
}

function handleNetworkEvent(isOnline) {
  currentSyncStatus = { ...currentSyncStatus, is_online: isOnline };
  updateSyncUI(currentSyncStatus);
  if (isOnline && currentSyncStatus.auto_sync && currentSyncStatus.pending_count > 0) triggerManualSync(true);
}

export async function checkSyncStatus() {
  try {
    currentSyncStatus = await apiRequest('/api/sync/status');
  } catch (e) {
    if (cutShort(e) || e.status) return;
    currentSyncStatus = { ...currentSyncStatus, is_online: false };
  }
  updateSyncUI(currentSyncStatus);
}



// What the sidebar tells the shop: the work is always kept on this PC, and
// whether the cloud receives it too (a linked account that can send, online).
function sidebarStatusText(status, online) {
  const linked = !!status.is_logged_in && status.has_token !== false;
  if (!online) return 'Offline | Saved on this PC';
  return (linked ? 'Cloud Connected' : 'Online') + ' | Saved on this PC';
}

function updateSyncUI(status) {
  const online = status.is_online !== false && navigator.onLine;

  const pill = document.getElementById('network-pill');
  if (pill) {
    pill.className = online ? 'offline-pill' : 'offline-pill offline';
    pill.title = online
      ? 'Online: Connected to network. Data sync active.'
      : 'Offline: All data saved locally on this PC.';
  }
  setText('network-label', online ? 'Online' : 'Offline');

  const dot = document.getElementById('sidebar-status-dot');
  if (dot) {
    dot.style.background = online ? '#22c55e' : '#f59e0b';
    dot.style.boxShadow = online ? '0 0 8px #22c55e' : 'none';
  }
  setText('sidebar-status-text', sidebarStatusText(status, online));

  const banner = document.getElementById('offline-alert-banner');
  if (banner) banner.style.display = online ? 'none' : 'flex';

  const pending = toNumber(status.pending_count);
  const badge = document.getElementById('pending-badge');
  if (badge) {
    badge.textContent = String(pending);
    badge.style.display = pending > 0 ? 'inline-block' : 'none';
  }
  // While a sync is on its way the button keeps saying so.
  if (!isSyncingNow) setText('sync-btn-label', pending > 0 ? `Sync (${pending})` : 'Synced');

  setText('nav-user-email', status.user_email || 'Offline User');
  // The sync button and the documents' sync state mean something only with a
  // linked cloud account.
  document.body.classList.toggle('cloud-linked', !!status.is_logged_in);

  setText('sync_account_email', status.user_email || 'Not Linked (Offline Mode)');
  // Records go to the cloud only with a login to this very address.
  const canSend = status.has_token !== false;
  if (status.is_logged_in && canSend) setColouredText('sync_account_status', 'Connected to Copperquill Cloud', '#15803d');
  else if (status.is_logged_in) setColouredText('sync_account_status', 'Linked offline: log in again to sync with this address', '#b45309');
  else setColouredText('sync_account_status', 'Local Offline Account', '#64748b');
  if (pending > 0 && !canSend) setColouredText('sync_pending_count', `${pending} record(s) kept on this PC: not sent until you log in to this cloud address`, '#b45309');
  else if (pending > 0) setColouredText('sync_pending_count', `${pending} record(s) pending sync`, '#b45309');
  else setColouredText('sync_pending_count', 'All records synced', '#15803d');
  setText('sync_last_synced_at', formatDateTime(status.last_synced_at));
  if (online) setColouredText('sync_connection_label', 'Remote DB Reachable', '#15803d');
  else setColouredText('sync_connection_label', 'Offline Mode (Local Storage)', '#92400e');
  const autoToggle = document.getElementById('sync_auto_toggle');
  if (autoToggle && status.auto_sync !== undefined) autoToggle.checked = !!status.auto_sync;
  const urlBox = document.getElementById('sync_cloud_url');
  if (urlBox && document.activeElement !== urlBox) urlBox.value = status.cloud_url || '';
}

function showSyncToast(text) {
  const banner = document.getElementById('sync-toast-banner');
  setText('sync-toast-text', text);
  if (!banner) return;
  banner.style.display = 'flex';
  clearTimeout(syncToastTimer);
  syncToastTimer = setTimeout(() => { banner.style.display = 'none'; }, SYNC_TOAST_MS);
}

function setSyncIcon(classes) {
  const icon = document.getElementById('sync-icon');
  if (icon) icon.className = classes;
}

export async function triggerManualSync(automatic = false) {
  if (isSyncingNow) return;
  isSyncingNow = true;
  setSyncIcon('fa-solid fa-arrows-rotate fa-spin-fast');
  setText('sync-btn-label', 'Syncing...');
  try {
    const result = await apiRequest('/api/sync/trigger', undefined, 'POST');
    if (result.success === true) {
      showSyncToast(result.message || 'Synced to cloud database successfully.');
    } else if (!automatic) {
      alert(result.message || 'Could not connect to cloud server. All changes remain saved safely on your PC.');
    }
    await checkSyncStatus();
    loadOverview();
    loadHistory();
  } catch (e) {
    if (!cutShort(e)) console.error('Sync request failed:', e);
  } finally {
    isSyncingNow = false;
    setSyncIcon('fa-solid fa-cloud-arrow-up');
    updateSyncUI(currentSyncStatus);
    await checkSyncStatus();
  }
}

// ---------------------------------------------------------------- account dialog

function openAccountModal() {
  setFieldValue('modal_account_email', currentSyncStatus.user_email || '');
  setFieldValue('modal_account_url', currentSyncStatus.cloud_url);
  showElement('modal-account-alert', false);
  openModal('account-modal');
}

function closeAccountModal() {
  closeModal('account-modal');
}

async function submitAccountLogin() {
  const email = fieldValue('modal_account_email').trim();
  const password = fieldValue('modal_account_password');
  const cloudUrl = fieldValue('modal_account_url').trim();
  if (!email) {
    alert('Please enter an account email address.');
    return;
  }
  setText('modal-account-alert', 'Connecting account and checking database...');
  showElement('modal-account-alert', true);
  // An emptied address box keeps the stored address rather than linking to nowhere.
  const body = cloudUrl ? { email, password, cloud_url: cloudUrl } : { email, password };
  try {
    const res = await apiAnswer('/api/account/login', { body });
    const answer = res.data;
    if (!res.ok) {
      alert('Error: ' + (answer.error || 'Failed to link account'));
      return;
    }
    setFieldValue('modal_account_password', '');
    closeAccountModal();
    alert(answer.message || 'Account linked successfully!');
    await checkSyncStatus();
    loadOverview();
    loadHistory();
  } catch (e) {
    if (!cutShort(e)) alert('Failed to connect: ' + e.message);
  } finally {
    showElement('modal-account-alert', false);
  }
}

async function disconnectAccount() {
  if (!confirm('Switch to Local Offline Mode? Your local invoices and master data will remain untouched on this PC.')) return;
  try {
    await apiRequest('/api/account/logout', undefined, 'POST');
    closeAccountModal();
    await checkSyncStatus();
    alert('Switched to local offline mode.');
  } catch (e) {
    console.error('Failed to switch to local mode:', e);
  }
}

// ---------------------------------------------------------------- settings card

async function saveCloudSettings() {
  const url = fieldValue('sync_cloud_url').trim();
  if (!url) {
    alert('Please enter a valid API URL');
    return;
  }
  try {
    await apiRequest('/api/account/update', { cloud_api_url: url });
  } catch (e) {
    alert('Failed to update endpoint: ' + e.message);
    return;
  }
  alert('Cloud API endpoint updated!');
  checkSyncStatus();
}

async function toggleAutoSync(enabled) {
  try {
    await apiRequest('/api/account/update', { auto_sync: !!enabled });
  } catch (e) {
    if (cutShort(e)) return;
    const toggle = document.getElementById('sync_auto_toggle');
    if (toggle) toggle.checked = !enabled;
    alert('Automatic sync was not changed: ' + e.message);
    return;
  }
  await checkSyncStatus();
}

registerActions({
  'sync-now': { click: () => triggerManualSync() },
  'open-account': { click: () => openAccountModal() },
  'link-account': { click: () => submitAccountLogin() },
  'unlink-account': { click: () => disconnectAccount() },
  'close-sync-toast': { click: () => { document.getElementById('sync-toast-banner').style.display = 'none'; } },
  'auto-sync': { change: (el) => toggleAutoSync(el.checked) },
  'save-cloud-url': { click: () => saveCloudSettings() },
});
