// Updates on the page: the relaunch button in the header, the update part of
// the settings card, the manual check, the install request with its
// full-window notice, and the automatic-update switch.
import { registerActions } from './actions.js';
import { apiAnswer, apiRequest, cutShort } from './api.js';
import { escapeHtml, setColouredText, setText } from './dom.js';
import { formatDateTime } from './format.js';
import { platformName } from './state.js';
import { stopStatusPolls } from './sync.js';

// The versions come from the server (the build's own version), never from here.
let currentUpdateStatus = {
  current_version: '',
  latest_version: '',
  update_available: false,
  state: 'idle',
  auto_update_enabled: true,
  message: 'Copperquill is up to date',
};

export async function checkAppUpdates() {
  try {
    currentUpdateStatus = await apiRequest('/api/updater/status');
  } catch (e) {
    if (!cutShort(e) && !e.status) console.error('Failed to check for app updates:', e);
    return;
  }
  updateUpdaterUI(currentUpdateStatus);
}

function updateUpdaterUI(status) {
  const ready = status.state === 'ready';
  const headerButton = document.getElementById('chrome-update-btn');
  if (headerButton) headerButton.style.display = ready ? 'inline-flex' : 'none';
  if (ready) setText('chrome-update-label', `Relaunch to Update (v${status.latest_version})`);

  const current = document.getElementById('updater_current_ver');
  if (current) {
    current.innerHTML = `v${escapeHtml(status.current_version)} ` +
      `(<span class="platform-name">${escapeHtml(platformName)}</span> 64-bit)`;
  }
  const edition = document.getElementById('sidebar_version');
  if (edition) {
    edition.innerHTML = `<span class="platform-name">${escapeHtml(platformName)}</span> Edition v${escapeHtml(status.current_version)}`;
  }
  let text = status.message;
  if (!text) text = status.update_available ? `Update v${status.latest_version} available` : 'Copperquill is up to date';
  let colour = '#0f172a';
  if (ready) colour = '#15803d';
  else if (status.update_available) colour = '#b45309';
  setColouredText('updater_status_msg', text, colour);
  setText('updater_last_checked',
    status.last_checked_at ? 'Last checked: ' + formatDateTime(status.last_checked_at) : 'Last checked: Today');
  const installButton = document.getElementById('btn-install-update-card');
  if (installButton) installButton.style.display = ready ? 'inline-flex' : 'none';
  const autoToggle = document.getElementById('updater_auto_toggle');
  if (autoToggle && status.auto_update_enabled !== undefined) autoToggle.checked = !!status.auto_update_enabled;
}

// What the manual check tells the user. A check that never reached the update
// server (or could not read its answer) is reported in the server's own
// words, not as "already the newest version" or "downloading".
function updateCheckMessage(status) {
  const latest = status.latest_version;
  const current = status.current_version;
  if (status.state === 'ready') {
    return `Copperquill v${latest} update has been downloaded and is ready to install! Click 'Relaunch to Update' anytime.`;
  }
  const reachedServer = status.state === 'downloading' ||
    status.message === `New version v${latest} is available!` ||
    status.message === `Copperquill v${current} is the latest version.`;
  if (status.state === 'error' || !reachedServer) return status.message;
  if (status.update_available) {
    return `A new version v${latest} is available and downloading silently in the background.`;
  }
  return `Copperquill v${current} is already the newest version!`;
}

async function checkUpdatesNow() {
  const icon = document.getElementById('update-check-icon');
  if (icon) icon.className = 'fa-solid fa-arrows-rotate fa-spin';
  try {
    const status = await apiRequest('/api/updater/check', undefined, 'POST');
    currentUpdateStatus = status;
    updateUpdaterUI(status);
    alert(updateCheckMessage(status));
  } catch (e) {
    alert('Failed to check for updates: ' + e.message);
  } finally {
    if (icon) icon.className = 'fa-solid fa-arrows-rotate';
  }
}

function showInstallingOverlay() {
  stopStatusPolls();
  document.body.innerHTML = `
    <div id="installing-overlay" style="position:fixed;inset:0;display:flex;flex-direction:column;align-items:center;justify-content:center;gap:16px;background:#0f172a;color:#fff;text-align:center;">
      <i class="fa-solid fa-arrows-rotate fa-spin" style="font-size:48px;color:#3b82f6;"></i>
      <h2 style="margin:0;font-size:24px;font-weight:700;">Installing Copperquill Update...</h2>
      <p style="margin:0;color:#94a3b8;font-size:14px;">The app is restarting with the latest version. Please wait...</p>
    </div>`;
}

async function applyAppUpdate() {
  const question = `Relaunch Copperquill to complete update to v${currentUpdateStatus.latest_version}?\n\n` +
    'The software will close, install the update silently, and automatically reopen.';
  if (!confirm(question)) return;
  try {
    const res = await apiAnswer('/api/updater/install', { method: 'POST' });
    if (res.ok) showInstallingOverlay();
    else alert('Update error: ' + (res.data.error || 'Failed to trigger silent installer'));
  } catch (e) {
    if (!cutShort(e)) console.error('Failed to start the update:', e);
  }
}

async function toggleAutoUpdate(enabled) {
  try {
    await apiRequest('/api/updater/toggle', { enabled: !!enabled });
  } catch (e) {
    if (cutShort(e)) return;
    const toggle = document.getElementById('updater_auto_toggle');
    if (toggle) toggle.checked = !enabled;
    alert('Automatic updates were not changed: ' + e.message);
    return;
  }
  await checkAppUpdates();
}

registerActions({
  'install-update': { click: () => applyAppUpdate() },
  'check-updates': { click: () => checkUpdatesNow() },
  'auto-update': { change: (el) => toggleAutoUpdate(el.checked) },
});
