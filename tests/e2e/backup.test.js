// Backup view: export the whole store as a file, change data, restore the
// file and see the old data back; files that are not backups are refused.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForDialog } = require('./harness');
const { seedMasterData } = require('./fixtures');
const { screenshot, openFromSidebar, waitForRows, localToday } = require('./screens');

const env = useServerAndBrowser(async () => { await seedMasterData(env.server.baseUrl); });
let app;
let backupFile;

const restoreRequests = () => app.requests.filter((r) => new URL(r.url).pathname === '/api/restore');

async function chooseRestoreFile(page, file) {
  const before = app.dialogs.length;
  await page.setInputFiles('#restore-file-input', file);
  return before;
}

test('export: the whole store as indented JSON in a dated file', async () => {
  app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await openFromSidebar(page, 'Backup & Sync', 'Backup & Data Management');
  await screenshot(page, 'backup.png');
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('text=Export JSON Backup')]);
  assert.equal(download.suggestedFilename(), `copperquill_backup_${localToday()}.json`);
  backupFile = path.join(fs.mkdtempSync(path.join(os.tmpdir(), 'copperquill-backup-')), download.suggestedFilename());
  await download.saveAs(backupFile);
  const text = fs.readFileSync(backupFile, 'utf8');
  assert.ok(text.startsWith('{\n  "'), 'indented by two spaces');
  assert.deepEqual(JSON.parse(text), await api(env.server.baseUrl, 'GET', '/api/backup'));
  assert.deepEqual(JSON.parse(text).customers.map((c) => c.name), ['Walk-in Retail', 'Bangalore Tools Pvt Ltd']);
});

test('restore: changed data goes back to the backup', async () => {
  const { page } = app;
  const customers = await api(env.server.baseUrl, 'GET', '/api/customers');
  await api(env.server.baseUrl, 'DELETE', `/api/customers/${customers[0].id}`);
  await api(env.server.baseUrl, 'POST', '/api/customers', {
    id: '', name: 'Added After Backup', gstin: '', pan: '', email: '', phone: '', address: '', state_name: '', state_code: '',
  });
  await openFromSidebar(page, 'Customers (Debtors)', 'Customers Master (Debtors)');
  assert.deepEqual((await waitForRows(page, '#customers-table-body', 2)).map((r) => r[0]),
    ['Bangalore Tools Pvt Ltd', 'Added After Backup']);

  await openFromSidebar(page, 'Backup & Sync', 'Backup & Data Management');
  const before = await chooseRestoreFile(page, backupFile);
  assert.equal(await waitForDialog(app, before + 1),
    `Restore the data of "${path.basename(backupFile)}"? This replaces all your current data (every company, party, product, document and the stock ledger) with the data of that file.\n\n` +
    'The data replaced is kept first: "Undo restore" on this screen brings it back.');
  assert.equal(await waitForDialog(app, before + 2), 'Database restored successfully!');
  assert.equal(restoreRequests()[0].body, fs.readFileSync(backupFile, 'utf8'), 'the file is sent as it is');
  assert.equal(await page.inputValue('#restore-file-input'), '');

  await openFromSidebar(page, 'Customers (Debtors)', 'Customers Master (Debtors)');
  assert.deepEqual((await waitForRows(page, '#customers-table-body', 2)).map((r) => r[0]),
    ['Walk-in Retail', 'Bangalore Tools Pvt Ltd']);
  await waitForText(page, '#stat-customers', '2');
});

test('undo restore: the data a restore replaced is listed first and comes back', async () => {
  const { page } = app;
  await openFromSidebar(page, 'Backup & Sync', 'Backup & Data Management');
  const listed = (await api(env.server.baseUrl, 'GET', '/api/backups')).backups;
  assert.equal(listed[0].kind, 'before_restore');
  const rows = await waitForRows(page, '#daily-backups-body', listed.length);
  assert.match(rows[0][0], new RegExp(`^Before restore at ${listed[0].time}`));
  assert.equal(rows[0][1], listed[0].name);
  assert.equal(rows[0][3], 'Undo restore');

  const before = app.dialogs.length;
  await page.click(`#daily-backups-body button[data-backup="${listed[0].name}"]`);
  assert.equal(await waitForDialog(app, before + 1),
    `Undo the restore made at ${listed[0].time}? This puts back the data as it was just before that restore; the changes made since the restore will be replaced.\n\n` +
    'The data replaced is kept first: "Undo restore" on this screen brings it back.');
  assert.equal(await waitForDialog(app, before + 2), 'Database restored successfully!');
  assert.deepEqual((await api(env.server.baseUrl, 'GET', '/api/customers')).map((c) => c.name),
    ['Bangalore Tools Pvt Ltd', 'Added After Backup']);
  // The undo kept what it replaced in turn, listed first.
  await waitForRows(page, '#daily-backups-body', listed.length + 1);
  assert.deepEqual(app.pageErrors, []);
});

test('restore refuses files that are not backups', async () => {
  const { page } = app;
  await openFromSidebar(page, 'Backup & Sync', 'Backup & Data Management');
  const sentBefore = restoreRequests().length;

  // Not JSON at all: refused in the page, nothing is sent.
  let before = await chooseRestoreFile(page, { name: 'broken.json', mimeType: 'application/json', buffer: Buffer.from('{"customers": [') });
  const parseMessage = await page.evaluate(() => { try { JSON.parse('{"customers": ['); } catch (e) { return e.message; } return ''; });
  assert.equal(await waitForDialog(app, before + 2), 'Invalid backup file: ' + parseMessage);
  assert.equal(restoreRequests().length, sentBefore);
  assert.equal(await page.inputValue('#restore-file-input'), '');

  // JSON, but not a store: the server refuses it and says why.
  before = await chooseRestoreFile(page, { name: 'other.json', mimeType: 'application/json', buffer: Buffer.from('{"customers": 5}') });
  const refusal = await waitForDialog(app, before + 2);
  assert.match(refusal, /^Restore failed: Invalid backup JSON: /);
  assert.equal(restoreRequests().length, sentBefore + 1);
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/customers')).length, 2, 'the store is unchanged');
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});
