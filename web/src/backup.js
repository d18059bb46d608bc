// Backup view: export the whole store as a JSON file, restore it from one, and
// the daily backups kept beside the data file (listed, and restored by name).

function backupFileName() {
  return `copperquill_backup_${localDateText()}.json`;
}

function offerDownload(text, fileName, type) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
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

async function loadDailyBackups() {
  const body = document.getElementById('daily-backups-body');
  if (!body) return;
  let answer;
  try {
    answer = await apiRequest('/api/backups');
  } catch (e) {
    body.innerHTML = `<tr><td colspan="4" class="empty-cell">Daily backups could not be listed: ${escapeHtml(e.message)}</td></tr>`;
    return;
  }
  const rows = (answer.backups || []).map((b) => `<tr>
      <td>${escapeHtml(formatDate(b.date))}</td>
      <td class="mono">${escapeHtml(b.name)}</td>
      <td class="text-right">${escapeHtml(formatFileSize(b.size))}</td>
      <td class="text-right"><button type="button" class="btn btn-light" data-backup="${escapeHtml(b.name)}" onclick="restoreDailyBackup(this.dataset.backup)"><i class="fa-solid fa-upload"></i> Restore</button></td>
    </tr>`);
  body.innerHTML = rows.length ? rows.join('') : '<tr><td colspan="4" class="empty-cell">No daily backups yet.</td></tr>';
}

// Everything the page shows is read again after a restore.
async function reloadAfterRestore() {
  newCompanyDraft = null;
  await loadCompanies();
  await loadAllData();
  runScreenHook('loadHistory');
  runScreenHook('checkSyncStatus');
}

async function restoreDailyBackup(name) {
  if (!confirm(`Are you sure you want to restore data from the daily backup "${name}"? This will overwrite existing local records.`)) return;
  try {
    await apiRequest('/api/backups/restore', { name });
    alert('Database restored successfully!');
    await reloadAfterRestore();
    await loadDailyBackups();
  } catch (e) {
    alert('Restore failed: ' + e.message);
  }
}

async function handleRestoreBackup(event) {
  const input = event && event.target ? event.target : document.getElementById('restore-file-input');
  const file = input && input.files ? input.files[0] : null;
  if (!file) return;
  if (!confirm(`Are you sure you want to restore data from "${file.name}"? This will overwrite existing local records.`)) {
    input.value = '';
    return;
  }
  // Cleared at once (the chosen file stays readable) so the same file can be chosen again.
  input.value = '';
  try {
    const text = await file.text();
    JSON.parse(text); // syntax check only; the server decodes the store itself
    const res = await postJson('/api/restore', text);
    const answer = await res.json().catch(() => ({}));
    if (res.ok) {
      alert('Database restored successfully!');
      await reloadAfterRestore();
    } else {
      alert('Restore failed: ' + (answer.error || 'Unknown error'));
    }
  } catch (e) {
    alert('Invalid backup file: ' + e.message);
  }
}
