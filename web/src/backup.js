// Backup view: export the whole store as a JSON file, restore it from one, and
// the daily backups kept beside the data file (listed, and restored by name).
import { registerActions } from './actions.js';
import { apiAnswer, apiRequest, cutShort } from './api.js';
import { loadCompanies } from './company.js';
import { escapeHtml } from './dom.js';
import { offerDownload } from './downloads.js';
import { formatDate, localDateText } from './format.js';
import { beginLoad } from './loads.js';
import { loadHistory } from './register.js';
import { loadAllData } from './reload.js';
import { setNewCompanyDraft } from './state.js';
import { checkSyncStatus } from './sync.js';
import { registerView } from './views.js';

export function backupFileName() {
  return `copperquill_backup_${localDateText()}.json`;
}


async function downloadBackup() {
  try {
    const backup = await apiRequest('/api/backup');
    offerDownload(JSON.stringify(backup, null, 2), backupFileName(), 'application/json');
  } catch (e) {
    alert('Failed to export backup: ' + e.message);
  }
}

function formatFileSize(bytes) {
  if (bytes >= 1024 * 1024) return `${(bytes / (1024 * 1024)).toFixed(1)} MB`;
  if (bytes >= 1024) return `${(bytes / 1024).toFixed(1)} KB`;
  return `${bytes} bytes`;
}

// A row of the backups table. The copies of data a restore or an import
// replaced come first (the server lists them first) and offer to undo it.
const UNDO_KINDS = {
  before_restore: { label: 'Before restore', button: 'Undo restore', action: 'undo-restore' },
  before_import: { label: 'Before import', button: 'Undo import', action: 'undo-import' },
};

function backupRow(b) {
  const undo = UNDO_KINDS[b.kind];
  const when = undo ? `${undo.label} at ${b.time}` : formatDate(b.date);
  const dateCell = undo ? `${escapeHtml(when)}<div class="muted-line">${escapeHtml(formatDate(b.date))}</div>` : escapeHtml(when);
  const button = undo
    ? `<button type="button" class="btn btn-primary" data-backup="${escapeHtml(b.name)}" data-time="${escapeHtml(b.time)}" data-action="${undo.action}"><i class="fa-solid fa-rotate-left"></i> ${undo.button}</button>`
    : `<button type="button" class="btn btn-light" data-backup="${escapeHtml(b.name)}" data-saved="${escapeHtml(b.saved_at || '')}" data-action="restore-backup"><i class="fa-solid fa-upload"></i> Restore</button>`;
  return `<tr${undo ? ' class="restore-undo-row"' : ''}>
      <td>${dateCell}</td>
      <td class="mono">${escapeHtml(b.name)}</td>
      <td class="text-right">${escapeHtml(formatFileSize(b.size))}</td>
      <td class="text-right">${button}</td>
    </tr>`;
}

async function loadDailyBackups() {
  const body = document.getElementById('daily-backups-body');
  if (!body) return;
  const load = beginLoad('backups', ['daily-backups-body']);
  let answer;
  try {
    answer = await apiRequest('/api/backups');
  } catch (e) {
    if (cutShort(e) || !load.latest()) return;
    body.innerHTML = `<tr><td colspan="4" class="empty-cell">Daily backups could not be listed: ${escapeHtml(e.message)}</td></tr>`;
    return;
  }
  if (!load.latest()) return;
  const rows = (answer.backups || []).map(backupRow);
  body.innerHTML = rows.length ? rows.join('') : '<tr><td colspan="4" class="empty-cell">No daily backups yet.</td></tr>';
  load.shown();
}

// Everything the page shows is read again after a restore.
export async function reloadAfterRestore() {
  setNewCompanyDraft(null);
  await loadCompanies();
  await loadAllData();
  loadHistory();
  checkSyncStatus();
}

// What a restore replaces, in the confirmation's words. Whatever is replaced
// is kept and can be brought back with "Undo restore".
const RESTORE_KEPT_NOTE = 'The data replaced is kept first: "Undo restore" on this screen brings it back.';

async function restoreNamedBackup(name, question) {
  if (!confirm(`${question}\n\n${RESTORE_KEPT_NOTE}`)) return;
  try {
    await apiRequest('/api/backups/restore', { name });
    alert('Database restored successfully!');
    await reloadAfterRestore();
    await loadDailyBackups();
  } catch (e) {
    alert('Restore failed: ' + e.message);
  }
}

function restoreDailyBackup(name, savedAt) {
  const since = savedAt ? `the changes made since ${savedAt}` : 'the changes made since that backup';
  return restoreNamedBackup(name,
    `Restore the daily backup "${name}"? This replaces all your current data: ${since} will be replaced by the data of that backup.`);
}

function undoRestore(name, time) {
  return restoreNamedBackup(name,
    `Undo the restore made at ${time}? This puts back the data as it was just before that restore; the changes made since the restore will be replaced.`);
}

function undoImport(name, time) {
  return restoreNamedBackup(name,
    `Undo the import made at ${time}? This puts back the data as it was just before that import; the changes made since the import will be replaced.`);
}

async function handleRestoreBackup(event) {
  const input = event && event.target ? event.target : document.getElementById('restore-file-input');
  const file = input && input.files ? input.files[0] : null;
  if (!file) return;
  if (!confirm(`Restore the data of "${file.name}"? This replaces all your current data (every company, party, product, document and the stock ledger) with the data of that file.\n\n${RESTORE_KEPT_NOTE}`)) {
    input.value = '';
    return;
  }
  // Cleared at once (the chosen file stays readable) so the same file can be chosen again.
  input.value = '';
  try {
    const text = await file.text();
    JSON.parse(text); // syntax check only; the server decodes the store itself
    const res = await apiAnswer('/api/restore', { text });
    const answer = res.data;
    if (res.ok) {
      alert('Database restored successfully!');
      await reloadAfterRestore();
      await loadDailyBackups();
    } else {
      alert('Restore failed: ' + (answer.error || 'Unknown error'));
    }
  } catch (e) {
    if (!cutShort(e)) alert('Invalid backup file: ' + e.message);
  }
}

registerView('backup-view', { title: 'Backup & Data Management', load: loadDailyBackups });

registerActions({
  'download-backup': { click: () => downloadBackup() },
  'choose-restore-file': { click: () => document.getElementById('restore-file-input').click() },
  'restore-file': { change: (el, event) => handleRestoreBackup(event) },
  'restore-backup': { click: (el) => restoreDailyBackup(el.dataset.backup, el.dataset.saved) },
  'undo-restore': { click: (el) => undoRestore(el.dataset.backup, el.dataset.time) },
  'undo-import': { click: (el) => undoImport(el.dataset.backup, el.dataset.time) },
});
