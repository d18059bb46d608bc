// Importing masters from a sheet as a user does it: a CSV of products with a
// bad row and a column the match misses, the preview with each row's problem,
// the match changed by hand, the bad row left out, the import, and "Undo
// import" on the Backup screen; a workbook of customers whose duplicate is
// skipped.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForDialog } = require('./harness');
const { openFromSidebar, tableCells, waitForRows } = require('./screens');

const env = useServerAndBrowser();
let app;

// Waits until the dialog shows a preview drawn after `serial`; answers its serial.
async function waitForPreview(page, serial = 0) {
  await page.waitForFunction((after) => Number(document.getElementById('import-modal').dataset.previewShown || 0) > after,
    serial, { timeout: 10000 });
  return Number(await page.getAttribute('#import-modal', 'data-preview-shown'));
}

const PRODUCTS_CSV = [
  'Item Name,HSN Code,UQC,GST %,Opening Qty,Opening Value,Rack',
  'Stapler,8472,Nos,18,4,1000,A1',
  'Glue Stick,3506,boxx,18,,,A2',
  'Ruler,9017,Nos,12,10,150,B3',
].join('\r\n') + '\r\n';

test('products from a CSV: preview, problems, the match changed, left out, imported and undone', async () => {
  app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await openFromSidebar(page, 'Products & Services', 'Products & Services Master');
  await page.click('#products-view button[data-action="open-import"]');
  await page.waitForSelector('#import-modal', { state: 'visible' });
  assert.equal(await page.textContent('#import-title'), 'Import Items');

  await page.setInputFiles('#import-file', { name: 'stock.csv', mimeType: 'text/csv', buffer: Buffer.from(PRODUCTS_CSV) });
  let serial = await waitForPreview(page);
  // The match by heading; "Rack" is not matched.
  const fields = await page.$$eval('#import-mapping select', (s) => s.map((x) => x.value));
  assert.deepEqual(fields, ['name', 'hsn_sac', 'uom', 'tax_rate', 'opening_stock', 'opening_stock_value', '']);
  let rows = await tableCells(page, '#import-rows-body');
  assert.equal(rows.length, 3);
  assert.deepEqual(rows[0].slice(0, 3), ['2', 'New', 'Stapler']);
  assert.deepEqual(rows[1].slice(0, 2), ['3', 'Problem']);
  assert.match(rows[1][rows[1].length - 1], /Unit "boxx" is not a GST unit \(UQC\)/);
  assert.match(await page.textContent('#import-summary'), /3 rows\s+2 new\s+0 to update\s+0 skipped\s+1 with problems/);
  assert.equal(await page.isDisabled('#import-commit'), true);

  // The rack column goes into the description; the bad row is left out.
  await page.selectOption('#import-mapping select[data-column="6"]', 'description');
  serial = await waitForPreview(page, serial);
  await page.check('#import-leave-out');
  await waitForPreview(page, serial);
  rows = await tableCells(page, '#import-rows-body');
  assert.equal(rows[1][1], 'Left out');
  assert.equal(await page.isDisabled('#import-commit'), false);
  assert.equal((await page.textContent('#import-commit')).trim(), 'Import 2 rows');
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/products')).length, 0, 'nothing saved by a preview');

  const before = app.dialogs.length;
  await page.click('#import-commit');
  assert.match(await waitForDialog(app, before + 1), /^Imported 2 new and 0 updated items; 1 left out\./);
  const listed = await waitForRows(page, '#products-table-body', 2);
  assert.deepEqual(listed.map((r) => r[0]).sort(), ['Ruler', 'Stapler']);
  const stored = await api(env.server.baseUrl, 'GET', '/api/products');
  const stapler = stored.find((p) => p.name === 'Stapler');
  assert.equal(stapler.description, 'A1');
  assert.equal(stapler.current_stock, 4);
  assert.equal(stapler.purchase_price, 250);
  const ledger = await api(env.server.baseUrl, 'GET', `/api/inventory/adjustments?product_id=${stapler.id}`);
  assert.equal(ledger[0].reason, 'Opening stock');

  // "Undo import" beside the backups brings back the books as they were.
  await openFromSidebar(page, 'Backup & Sync', 'Backup & Data Management');
  const backups = (await api(env.server.baseUrl, 'GET', '/api/backups')).backups;
  assert.equal(backups[0].kind, 'before_import');
  const backupRows = await waitForRows(page, '#daily-backups-body', backups.length);
  assert.match(backupRows[0][0], new RegExp(`^Before import at ${backups[0].time}`));
  assert.equal(backupRows[0][3], 'Undo import');
  const asked = app.dialogs.length;
  await page.click(`#daily-backups-body button[data-backup="${backups[0].name}"]`);
  assert.match(await waitForDialog(app, asked + 1), new RegExp(`^Undo the import made at ${backups[0].time}\\?`));
  await waitForDialog(app, asked + 2);
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/products')).length, 0);
});

test('customers from a workbook: the stored one is skipped, or updated when asked', async () => {
  const { page } = app;
  await api(env.server.baseUrl, 'POST', '/api/customers', { id: '', name: 'Shah Traders', gstin: '', pan: '', email: '', phone: '', address: '', state_name: 'Maharashtra ( 27 )', state_code: '' });
  // The template of the program itself, filled in: the server's own workbook writer makes it.
  const res = await fetch(`${env.server.baseUrl}/api/export/masters?kind=customers&format=xlsx`);
  const workbook = Buffer.from(await res.arrayBuffer());
  await openFromSidebar(page, 'Customers (Debtors)', 'Customers Master (Debtors)');
  await waitForRows(page, '#customers-table-body', 1);
  await page.click('#customers-view button[data-action="open-import"]');
  await page.setInputFiles('#import-file', { name: 'customers.xlsx', mimeType: 'application/vnd.openxmlformats-officedocument.spreadsheetml.sheet', buffer: workbook });
  const serial = await waitForPreview(page);
  let rows = await tableCells(page, '#import-rows-body');
  assert.deepEqual(rows[0].slice(0, 3), ['2', 'Skip: already kept', 'Shah Traders']);
  assert.match(rows[0][rows[0].length - 1], /Matches a stored record by name/);
  assert.equal(await page.isDisabled('#import-commit'), true);
  await page.selectOption('#import-duplicates', 'update');
  await waitForPreview(page, serial);
  rows = await tableCells(page, '#import-rows-body');
  assert.equal(rows[0][1], 'Update');
  assert.equal((await page.textContent('#import-commit')).trim(), 'Import 1 row');
});
