// Backup view: export the whole store as a JSON file, and restore it from one.

function backupFileName() {
  return `copperquill_backup_${utcDateText()}.json`;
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
      newCompanyDraft = null;
      await loadCompanies();
      documentsList = [];
      await loadAllData();
      runScreenHook('loadHistory');
      runScreenHook('checkSyncStatus');
    } else {
      alert('Restore failed: ' + (answer.error || 'Unknown error'));
    }
  } catch (e) {
    alert('Invalid backup file: ' + e.message);
  }
}
