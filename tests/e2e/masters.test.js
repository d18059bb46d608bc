// Master-data and inventory screens as a user drives them: parties, products,
// services and transporters through their dialogs, searches, deletes, the
// refusals the dialogs must report, and stock adjustments with their ledger.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForDialog, waitUntil, isVisible, waitForPageIdle, callInPage, routeNow } = require('./harness');
const { screenshot, openFromSidebar, tableCells, waitForRows, inr } = require('./screens');

const env = useServerAndBrowser();
let app;

const posts = (path) => app.requests.filter((r) => r.method === 'POST' && new URL(r.url).pathname === path);

async function nextDialog(action) {
  const before = app.dialogs.length;
  await action();
  return waitForDialog(app, before + 1);
}

test('customers: add through the dialog, the state entry kept whole, edit, search and delete', async () => {
  app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await openFromSidebar(page, 'Customers (Debtors)', 'Customers Master (Debtors)');
  await waitForText(page, '#customers-table-body',
    'No customers found. Click "Add New Customer" to register one.');

  // A name of blanks only is refused before anything is sent.
  await page.click('text=Add New Customer');
  await waitForText(page, '#cust-modal-title', 'Add New Customer');
  await page.fill('#modal_cust_name', '   ');
  assert.equal(await nextDialog(() => page.click('text=Save Customer')), 'Customer name is required.');
  assert.equal(posts('/api/customers').length, 0);

  await page.fill('#modal_cust_name', '  Surat Textiles  ');
  await page.fill('#modal_cust_gstin', '24AAACS1234F1ZY');
  await page.selectOption('#modal_cust_state', 'Gujarat ( 24 )');
  await page.fill('#modal_cust_phone', '9876543210');
  await page.fill('#modal_cust_email', 'buy@surattex.in');
  await page.fill('#modal_cust_address', 'Ring Road, Surat');
  await page.click('text=Save Customer');
  await waitForRows(page, '#customers-table-body', 1);
  assert.equal(await isVisible(page, '#customer-modal'), false);
  assert.deepEqual((await tableCells(page, '#customers-table-body'))[0].slice(0, 5),
    ['Surat Textiles', '24AAACS1234F1ZY', 'Gujarat ( 24 )', '9876543210', 'buy@surattex.in']);
  const [stored] = await api(env.server.baseUrl, 'GET', '/api/customers');
  assert.equal(stored.name, 'Surat Textiles');
  assert.equal(stored.state_name, 'Gujarat ( 24 )');
  assert.equal(stored.state_code, '');
  assert.equal(stored.pan, '');
  assert.equal(stored.address, 'Ring Road, Surat');

  // A second customer starts in the company's state, not in the last one chosen.
  await page.click('text=Add New Customer');
  assert.equal(await page.inputValue('#modal_cust_name'), '');
  const home = (await api(env.server.baseUrl, 'GET', '/api/profile')).state_name;
  assert.equal(await page.inputValue('#modal_cust_state'), home
    ? await callInPage(page, 'states.js', 'findStateEntry', home) : 'Andaman and Nicobar ( 35 )');
  await page.selectOption('#modal_cust_state', 'Gujarat ( 24 )');
  await page.fill('#modal_cust_name', 'Cash Buyer');
  await page.click('text=Save Customer');
  await waitForRows(page, '#customers-table-body', 2);
  assert.deepEqual((await tableCells(page, '#customers-table-body'))[1].slice(0, 5),
    ['Cash Buyer', 'Unregistered', 'Gujarat ( 24 )', '-', '-']);

  // Editing opens the stored values, with the same state entry selected.
  await page.click('#customers-table-body tr:nth-child(1) button[title="Edit"]');
  await waitForText(page, '#cust-modal-title', 'Edit Customer');
  assert.equal(await page.inputValue('#modal_cust_state'), 'Gujarat ( 24 )');
  assert.equal(await page.inputValue('#modal_cust_gstin'), '24AAACS1234F1ZY');
  await page.fill('#modal_cust_phone', '9000000000');
  await page.click('text=Save Customer');
  await waitForText(page, '#customers-table-body tr:nth-child(1) td:nth-child(4)', '9000000000');
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/customers')).length, 2, 'replaced, not added');

  // Search by a lower-cased part of the GSTIN, then one that matches nothing.
  await page.fill('#cust-search', 'aaacs');
  await waitForRows(page, '#customers-table-body', 1);
  await page.fill('#cust-search', 'nobody');
  await waitForText(page, '#customers-table-body', 'No customers found. Click "Add New Customer" to register one.');
  await page.fill('#cust-search', '');
  await waitForRows(page, '#customers-table-body', 2);
  await screenshot(page, 'customers.png');

  assert.equal(await nextDialog(() => page.click('#customers-table-body tr:nth-child(2) button[title="Delete"]')),
    'Are you sure you want to delete this customer?');
  await waitForRows(page, '#customers-table-body', 1);
  await waitForText(page, '#stat-customers', '1');
});

test('every master dialog reports a refused save and stays open with what was typed', async () => {
  const { page } = app;
  const cases = [
    ['Customers (Debtors)', 'Customers Master (Debtors)', 'Add New Customer', '#modal_cust_name', 'Save Customer', '/api/customers', 'customer', '#customer-modal'],
    ['Suppliers (Creditors)', 'Suppliers Master (Creditors)', 'Add New Supplier', '#modal_sup_name', 'Save Supplier', '/api/suppliers', 'supplier', '#supplier-modal'],
    ['Products & Services', 'Products & Services Master', 'Add New Product', '#modal_prod_name', 'Save Product', '/api/products', 'product', '#product-modal'],
    ['Transporters Master', 'Transporters Master', 'Add Transporter', '#modal_trans_name', 'Save Transporter', '/api/transporters', 'transporter', '#transporter-modal'],
  ];
  for (const [nav, title, addLabel, nameField, saveLabel, path, noun, modal] of cases) {
    await openFromSidebar(page, nav, title);
    const before = await api(env.server.baseUrl, 'GET', path);
    await routeNow(page, `**${path}`, (route) => (route.request().method() === 'POST'
      ? route.fulfill({ status: 500, contentType: 'application/json', body: '{"error":"Disk is full"}' })
      : route.continue()));
    await page.click(`button:has-text("${addLabel}")`);
    await page.fill(nameField, `Refused ${noun}`);
    assert.equal(await nextDialog(() => page.click(`text=${saveLabel}`)), `Failed to save ${noun}: Disk is full`);
    assert.equal(await isVisible(page, modal), true, `${noun} dialog stays open`);
    assert.equal(await page.inputValue(nameField), `Refused ${noun}`);
    await page.unroute(`**${path}`);
    await page.keyboard.press('Escape');
    assert.equal(await isVisible(page, modal), false);
    assert.deepEqual(await api(env.server.baseUrl, 'GET', path), before, `no ${noun} stored`);
  }
});

test('suppliers and transporters: add, search and delete', async () => {
  const { page } = app;
  await openFromSidebar(page, 'Suppliers (Creditors)', 'Suppliers Master (Creditors)');
  await waitForText(page, '#suppliers-table-body',
    'No suppliers found. Click "Add New Supplier" to create your vendor directory.');
  await page.click('button:has-text("Add New Supplier")');
  await waitForText(page, '#sup-modal-title', 'Add New Supplier');
  await page.fill('#modal_sup_name', 'Metro Steel Suppliers');
  await page.fill('#modal_sup_gstin', '27AAACM9999K1ZJ');
  await page.selectOption('#modal_sup_state', 'Maharashtra ( 27 )');
  await page.fill('#modal_sup_address', 'MIDC Bhosari');
  await page.click('text=Save Supplier');
  await waitForRows(page, '#suppliers-table-body', 1);
  const [supplier] = await api(env.server.baseUrl, 'GET', '/api/suppliers');
  assert.deepEqual([supplier.name, supplier.gstin, supplier.state_name, supplier.address],
    ['Metro Steel Suppliers', '27AAACM9999K1ZJ', 'Maharashtra ( 27 )', 'MIDC Bhosari']);
  await screenshot(page, 'suppliers.png');

  await openFromSidebar(page, 'Transporters Master', 'Transporters Master');
  await waitForText(page, '#transporters-table-body',
    'No transporters found. Click "Add Transporter" to register one.');
  for (const [name, id, vehicle] of [['VRL Logistics', '29AABCV1234L1Z5', 'KA01AB1234'], ['Local Tempo', '', 'MH12XY9876']]) {
    await page.click('button:has-text("Add Transporter")');
    await waitForText(page, '#trans-modal-title', 'Add Transporter');
    await page.fill('#modal_trans_name', name);
    await page.fill('#modal_trans_id_field', id);
    await page.fill('#modal_trans_vehicle', vehicle);
    await page.click('text=Save Transporter');
    await page.waitForSelector('#transporter-modal', { state: 'hidden' });
  }
  const rows = await waitForRows(page, '#transporters-table-body', 2);
  assert.deepEqual(rows.map((r) => r.slice(0, 4)),
    [['VRL Logistics', '29AABCV1234L1Z5', 'KA01AB1234', '-'], ['Local Tempo', '-', 'MH12XY9876', '-']]);
  await waitForText(page, '#stat-transporters', '2');
  await page.fill('#trans-search', 'mh12');
  assert.deepEqual((await waitForRows(page, '#transporters-table-body', 1))[0][0], 'Local Tempo');
  await page.fill('#trans-search', '');
  await screenshot(page, 'transporters.png');

  assert.equal(await nextDialog(() => page.click('#transporters-table-body tr:nth-child(2) button[title="Delete"]')),
    'Are you sure you want to delete this transporter?');
  await waitForRows(page, '#transporters-table-body', 1);
  await waitForText(page, '#stat-transporters', '1');
});

test('products: goods and a service, the number rules of the dialog, and the inventory figures', async () => {
  const { page } = app;
  await openFromSidebar(page, 'Products & Services', 'Products & Services Master');

  await page.click('button:has-text("Add New Product")');
  await waitForText(page, '#prod-modal-title', 'Add New Product');
  // The defaults of a new product.
  assert.deepEqual(await Promise.all(['#modal_prod_type', '#modal_prod_uom', '#modal_prod_price', '#modal_prod_tax',
    '#modal_prod_stock', '#modal_prod_threshold'].map((s) => page.inputValue(s))),
  ['goods', 'PCS', '0.00', '18', '0', '5']);
  await page.fill('#modal_prod_name', 'Steel Bracket');
  await page.fill('#modal_prod_sku', 'SB-10');
  await page.fill('#modal_prod_hsn', '7326');
  await page.selectOption('#modal_prod_uom', 'NOS');
  await page.fill('#modal_prod_price', '');
  await page.fill('#modal_prod_purchase_price', '40');
  await page.selectOption('#modal_prod_tax', '12');
  await page.fill('#modal_prod_stock', '3');
  await page.fill('#modal_prod_threshold', '0');
  await page.click('text=Save Product');
  await waitForRows(page, '#products-table-body', 1);

  const goods = [
    // name, sku, hsn, unit, price, cost, rate, stock, threshold
    ['Copper Wire', 'CW-1', '8544', 'MTR', '50', '0', '18', '10', '4'],
    ['Empty Drum', '', '', 'PCS', '120', '90', '5', '0', '5'],
  ];
  for (const [name, sku, hsn, uom, price, cost, rate, stock, threshold] of goods) {
    await page.click('button:has-text("Add New Product")');
    await page.fill('#modal_prod_name', name);
    await page.fill('#modal_prod_sku', sku);
    await page.fill('#modal_prod_hsn', hsn);
    await page.selectOption('#modal_prod_uom', uom);
    await page.fill('#modal_prod_price', price);
    await page.fill('#modal_prod_purchase_price', cost);
    await page.selectOption('#modal_prod_tax', rate);
    await page.fill('#modal_prod_stock', stock);
    await page.fill('#modal_prod_threshold', threshold);
    await page.click('text=Save Product');
  }
  await page.click('button:has-text("Add New Product")');
  await page.fill('#modal_prod_name', 'Installation Service');
  await page.selectOption('#modal_prod_type', 'service');
  await page.fill('#modal_prod_hsn', '998729');
  await page.fill('#modal_prod_price', '750');
  await page.click('text=Save Product');
  const rows = await waitForRows(page, '#products-table-body', 4);
  await screenshot(page, 'products.png');

  const stored = await api(env.server.baseUrl, 'GET', '/api/products');
  const bracket = stored.find((p) => p.name === 'Steel Bracket');
  assert.equal(bracket.price, 0, 'an empty price is stored as 0');
  assert.equal(bracket.low_stock_threshold, 5, 'a threshold of 0 is stored as 5');
  assert.equal(bracket.tax_rate, 12);
  assert.equal(bracket.current_stock, 3);
  assert.equal(stored.find((p) => p.name === 'Installation Service').item_type, 'service');

  assert.deepEqual(rows[0].slice(0, 9), ['Steel Bracket', 'SB-10', '7326', 'goods', 'NOS', '₹0.00', '₹40.00', '12%', '3']);
  assert.deepEqual(rows[3].slice(0, 9), ['Installation Service', '-', '998729', 'service', 'PCS', '₹750.00', '₹0.00', '18%', '-']);
  await page.fill('#prod-search', '8544');
  assert.equal((await waitForRows(page, '#products-table-body', 1))[0][0], 'Copper Wire');
  await page.fill('#prod-search', '');

  // Inventory: the service is left out; status by stock and threshold.
  await page.click('#products-view button:has-text("Inventory Stock")');
  await waitForText(page, '#page-title', 'Inventory Stock Manager');
  const inventory = await waitForRows(page, '#inventory-table-body', 3);
  assert.deepEqual(inventory.map((r) => [r[0], r[3], r[5], r[6]]), [
    ['Steel Bracket', '3', inr(3 * 40), 'Low Stock'],
    ['Copper Wire', '10', inr(10 * 50), 'In Stock'],
    ['Empty Drum', '0', inr(0), 'Out of Stock'],
  ]);
  const valuation = 3 * 40 + 10 * 50 + 0 * 90;
  await waitForText(page, '#inv-stat-items', '3');
  // Per unit, never one sum across units; the drum's unit holds nothing.
  await waitForText(page, '#inv-stat-units', '3 NOS · 10 MTR');
  const byUnit = await page.evaluate(async () => {
    const { stockByUnitText } = await import('/js/inventory.js');
    return [
    [],
    [{ uom: 'KGS', current_stock: 100 }, { uom: 'QTL', current_stock: 4 }, { uom: 'KGS', current_stock: 20 }],
    [{ uom: 'NOS', current_stock: 0 }, { uom: 'kgs', current_stock: 2.5 }, { uom: 'KGS', current_stock: 0.25 }],
    [{ uom: 'NOS', current_stock: 5 }, { uom: 'NOS', current_stock: -5 }],
    [{ uom: 'NOS', current_stock: 150000 }, { uom: 'MTR', current_stock: 0.1 }, { uom: 'MTR', current_stock: 0.2 }],
    [{ uom: '', current_stock: 2 }, { uom: 'NOS', current_stock: 3 }],
    ].map(stockByUnitText);
  });
  assert.deepEqual(byUnit, ['0', '120 KGS · 4 QTL', '2.75 KGS', '0', '1,50,000 NOS · 0.3 MTR', '2 · 3 NOS']);
  await waitForText(page, '#inv-stat-valuation', inr(valuation));
  await waitForText(page, '#inv-stat-lowstock', '1');

  const filters = [['lowstock', ['Steel Bracket']], ['outofstock', ['Empty Drum']], ['instock', ['Copper Wire']]];
  for (const [value, names] of filters) {
    await page.selectOption('#inv-filter-status', value);
    assert.deepEqual((await tableCells(page, '#inventory-table-body')).map((r) => r[0]), names, value);
  }
  await page.selectOption('#inv-filter-status', 'all');
  await page.fill('#inv-search', 'sb-');
  assert.deepEqual((await tableCells(page, '#inventory-table-body')).map((r) => r[0]), ['Steel Bracket']);
  await page.fill('#inv-search', 'no such item');
  await waitForText(page, '#inventory-table-body', 'No products match inventory filters.');
  await page.fill('#inv-search', '');
});

test('products: after creation the stock is read-only in the dialog and points to Adjust stock', async () => {
  const { page } = app;
  await openFromSidebar(page, 'Products & Services', 'Products & Services Master');
  await waitForRows(page, '#products-table-body', 4);
  await page.click('#products-table-body tr:nth-child(1) button[title="Edit"]');
  await waitForText(page, '#prod-modal-title', 'Edit Product');
  assert.equal(await page.inputValue('#modal_prod_stock'), '3');
  assert.equal(await page.$eval('#modal_prod_stock', (el) => el.readOnly), true);
  await waitForText(page, '#modal_prod_stock_label', 'Current Stock');
  assert.equal(await isVisible(page, '#modal_prod_stock_note'), true);
  await page.click('#modal_prod_adjust');
  await page.waitForSelector('#stock-adjust-modal', { state: 'visible' });
  assert.equal(await isVisible(page, '#product-modal'), false);
  const bracket = (await api(env.server.baseUrl, 'GET', '/api/products')).find((p) => p.name === 'Steel Bracket');
  assert.equal(await page.inputValue('#adjust_prod_id'), bracket.id);
  await page.click('#stock-adjust-modal button:has-text("Cancel")');
  await page.waitForSelector('#stock-adjust-modal', { state: 'hidden' });

  // A service has no stock to adjust; a new product's stock is its opening stock again.
  await page.click('#products-table-body tr:nth-child(4) button[title="Edit"]');
  assert.equal(await isVisible(page, '#modal_prod_stock_note'), false);
  await page.click('#product-modal button:has-text("Cancel")');
  await page.click('button:has-text("Add New Product")');
  await waitForText(page, '#modal_prod_stock_label', 'Opening Stock');
  assert.equal(await page.$eval('#modal_prod_stock', (el) => el.readOnly), false);
  await page.click('#product-modal button:has-text("Cancel")');
});

test('stock adjustments: refused quantities, an inward and an outward entry on top of the ledger', async () => {
  const { page } = app;
  await openFromSidebar(page, 'Inventory Stock (F7)', 'Inventory Stock Manager');
  // The products entered with stock start the ledger with their opening stock.
  let ledger = await waitForRows(page, '#stock-adjustments-body', 2);
  assert.deepEqual(ledger.map((r) => r.slice(1)), [
    ['Copper Wire', '+10', '10', 'Opening stock'],
    ['Steel Bracket', '+3', '3', 'Opening stock'],
  ]);
  const products = await api(env.server.baseUrl, 'GET', '/api/products');
  const bracket = products.find((p) => p.name === 'Steel Bracket');
  const wire = products.find((p) => p.name === 'Copper Wire');

  // The dialog lists goods only and starts on the product of the row.
  await page.click('#inventory-table-body tr:nth-child(2) button:has-text("Adjust")');
  await page.waitForSelector('#stock-adjust-modal', { state: 'visible' });
  assert.equal(await page.inputValue('#adjust_prod_id'), wire.id);
  assert.deepEqual(await page.$$eval('#adjust_prod_id option', (o) => o.map((x) => x.textContent)),
    ['Steel Bracket (Current: 3 NOS)', 'Copper Wire (Current: 10 MTR)', 'Empty Drum (Current: 0 PCS)']);

  for (const qty of ['0', '']) {
    await page.fill('#adjust_qty', qty);
    assert.equal(await nextDialog(() => page.click('text=Submit Adjustment')),
      'Please enter a valid non-zero adjustment quantity (+ to add, - to deduct).');
  }
  assert.equal(posts('/api/inventory/adjust').length, 0);

  await page.selectOption('#adjust_prod_id', bracket.id);
  await page.fill('#adjust_qty', '7');
  await page.selectOption('#adjust_reason', 'Direct Purchase / New Inward');
  assert.equal(await nextDialog(() => page.click('text=Submit Adjustment')), 'Stock adjustment saved successfully.');
  assert.equal(await isVisible(page, '#stock-adjust-modal'), false);
  ledger = await waitForRows(page, '#stock-adjustments-body', 3);
  assert.deepEqual(ledger[0].slice(1), ['Steel Bracket', '+7', String(3 + 7), 'Direct Purchase / New Inward']);
  assert.match(ledger[0][0], /^\d{2}-\d{2}-\d{4} \d{2}:\d{2}$/, 'day first, with the time');
  // 10 units is above the threshold of 5 now.
  assert.deepEqual((await tableCells(page, '#inventory-table-body'))[0].slice(3, 7),
    ['10', 'NOS', inr(10 * 40), 'In Stock']);
  await waitForText(page, '#inv-stat-lowstock', '0');

  await page.click('button:has-text("Adjust Stock (+ / -)")');
  assert.equal(await page.inputValue('#adjust_prod_id'), bracket.id, 'the first good when no row was chosen');
  await page.selectOption('#adjust_prod_id', wire.id);
  await page.fill('#adjust_qty', '-2.5');
  await page.selectOption('#adjust_reason', 'Damaged / Expired Goods');
  assert.equal(await nextDialog(() => page.click('text=Submit Adjustment')), 'Stock adjustment saved successfully.');
  ledger = await waitForRows(page, '#stock-adjustments-body', 4);
  assert.deepEqual(ledger.slice(0, 2).map((r) => r.slice(1)), [
    ['Copper Wire', '-2.5', String(10 - 2.5), 'Damaged / Expired Goods'],
    ['Steel Bracket', '+7', '10', 'Direct Purchase / New Inward'],
  ]);
  const negative = await page.$eval('#stock-adjustments-body tr:nth-child(1) td:nth-child(3) span', (e) => e.className);
  assert.equal(negative, 'qty-out');
  await waitForText(page, '#inv-stat-valuation', inr(10 * 40 + 7.5 * 50));
  await screenshot(page, 'inventory.png');

  // A product deleted meanwhile: the server refuses, the dialog stays open.
  await page.click('button:has-text("Adjust Stock (+ / -)")');
  await page.selectOption('#adjust_prod_id', wire.id);
  await api(env.server.baseUrl, 'DELETE', `/api/products/${wire.id}`);
  await page.fill('#adjust_qty', '1');
  const before = app.dialogs.length;
  await page.click('text=Submit Adjustment');
  await waitUntil(() => posts('/api/inventory/adjust').length === 3, () => 'the third adjustment request');
  await waitForPageIdle(page);
  assert.equal(await isVisible(page, '#stock-adjust-modal'), true);
  assert.equal(app.dialogs.length, before);
  await page.keyboard.press('Escape');

  assert.deepEqual(app.pageErrors, []);
  assert.deepEqual(app.consoleErrors.filter((e) => !/status of 500|status of 404/.test(e)), []);
  await app.context.close();
});

test('stock ledger: one page of the newest movements at a time', async () => {
  // The ledger grows with every invoice; the screen holds one page of it.
  const products = await api(env.server.baseUrl, 'GET', '/api/products');
  const bracket = products.find((p) => p.name === 'Steel Bracket');
  for (let i = 1; i <= 101; i++) {
    await api(env.server.baseUrl, 'POST', '/api/inventory/adjust',
      { product_id: bracket.id, qty_change: 1, reason: `Count ${i}` });
  }
  const total = (await api(env.server.baseUrl, 'GET', '/api/inventory/adjustments')).length;
  assert.ok(total > 101);
  const grouped = (n) => n.toLocaleString('en-IN');

  const ledgerApp = await openApp(env.browser, env.server.baseUrl);
  const { page } = ledgerApp;
  await openFromSidebar(page, 'Inventory Stock (F7)', 'Inventory Stock Manager');
  let ledger = await waitForRows(page, '#stock-adjustments-body', 100);
  assert.equal(ledger.length, 100);
  assert.equal(ledger[0][4], 'Count 101');
  await waitForText(page, '#ledger-page-info', `1–100 of ${grouped(total)}`);
  assert.equal(await page.isDisabled('#ledger-prev'), true);
  const requested = ledgerApp.requests.map((r) => r.url).filter((u) => u.includes('/api/inventory/adjustments'));
  assert.ok(requested.length && requested.every((u) => /[?&]limit=100(&|$)/.test(u)), requested.join(' '));

  await page.click('#ledger-next');
  await waitForText(page, '#ledger-page-info', `101–${grouped(total)} of ${grouped(total)}`);
  ledger = await tableCells(page, '#stock-adjustments-body');
  assert.equal(ledger.length, total - 100);
  assert.equal(ledger[0][4], 'Count 1');
  assert.equal(await page.isDisabled('#ledger-next'), true);
  await page.click('#ledger-prev');
  await waitForText(page, '#ledger-page-info', `1–100 of ${grouped(total)}`);
  assert.deepEqual(ledgerApp.pageErrors, []);
  await ledgerApp.context.close();
});

test('stock ledger of one product: chosen from its row or the list, paged within that product', async () => {
  const seal = await api(env.server.baseUrl, 'POST', '/api/products', {
    id: '', name: 'Rubber Seal', sku: 'RS-1', hsn_sac: '4016', uom: 'NOS', price: 5, tax_rate: 18, description: '',
    current_stock: 4,
  });
  await api(env.server.baseUrl, 'POST', '/api/inventory/adjust', { product_id: seal.id, qty_change: -1, reason: 'Seal used' });
  const all = await api(env.server.baseUrl, 'GET', '/api/inventory/adjustments');
  const bracket = (await api(env.server.baseUrl, 'GET', '/api/products')).find((p) => p.name === 'Steel Bracket');
  const bracketCount = all.filter((e) => e.product_id === bracket.id).length;
  assert.ok(bracketCount > 100 && bracketCount < all.length, 'the bracket alone fills more than a page');
  const grouped = (n) => n.toLocaleString('en-IN');

  const ledgerApp = await openApp(env.browser, env.server.baseUrl);
  const { page } = ledgerApp;
  await openFromSidebar(page, 'Inventory Stock (F7)', 'Inventory Stock Manager');
  await waitForText(page, '#ledger-page-info', `1–100 of ${grouped(all.length)}`);
  const sealRow = (await waitForRows(page, '#inventory-table-body', 3)).findIndex((r) => r[0] === 'Rubber Seal');
  await page.click(`#inventory-table-body tr:nth-child(${sealRow + 1}) button:has-text("Ledger")`);
  await waitForText(page, '#ledger-page-info', '1–2 of 2');
  assert.equal(await page.inputValue('#ledger-product'), seal.id, 'the row chose its product');
  assert.deepEqual((await tableCells(page, '#stock-adjustments-body')).map((r) => r.slice(1)), [
    ['Rubber Seal', '-1', '3', 'Seal used'],
    ['Rubber Seal', '+4', '4', 'Opening stock'],
  ]);

  await page.selectOption('#ledger-product', bracket.id);
  await waitForText(page, '#ledger-page-info', `1–100 of ${grouped(bracketCount)}`);
  await page.click('#ledger-next');
  await waitForText(page, '#ledger-page-info', `101–${grouped(bracketCount)} of ${grouped(bracketCount)}`);
  const rest = await tableCells(page, '#stock-adjustments-body');
  assert.equal(rest.length, bracketCount - 100);
  assert.ok(rest.every((r) => r[1] === 'Steel Bracket'), 'only the chosen product on its later page');
  assert.equal(await page.isDisabled('#ledger-next'), true);

  await page.selectOption('#ledger-product', '');
  await waitForText(page, '#ledger-page-info', `1–100 of ${grouped(all.length)}`);
  const requested = ledgerApp.requests.map((r) => new URL(r.url)).filter((u) => u.pathname === '/api/inventory/adjustments');
  assert.ok(requested.some((u) => u.searchParams.get('product_id') === bracket.id && u.searchParams.get('offset') === '100'),
    'the server pages the filtered ledger');
  assert.deepEqual(ledgerApp.pageErrors, []);
  await ledgerApp.context.close();
});

test('deleting a party whose id holds URL characters deletes that party only', async () => {
  const base = { gstin: '', pan: '', email: '', phone: '', address: '', state_name: 'Maharashtra', state_code: '27' };
  // New ids follow the id rule; ids like these come from stores written
  // before it, so they are put in through a restore.
  const store = await api(env.server.baseUrl, 'GET', '/api/backup');
  for (const [id, name] of [['victim', 'Kept Party'], ['victim?x', 'Odd Party'], ['a/b#c', 'Slashed Party']])
    store.customers.push({ ...base, id, name });
  await api(env.server.baseUrl, 'POST', '/api/restore', store);
  const ids = async () => (await api(env.server.baseUrl, 'GET', '/api/customers')).map((c) => c.id).sort();
  const before = await ids();
  const partyApp = await openApp(env.browser, env.server.baseUrl);
  const { page } = partyApp;
  await openFromSidebar(page, 'Customers (Debtors)', 'Customers Master (Debtors)');
  for (const name of ['Odd Party', 'Slashed Party']) {
    await page.waitForFunction((n) => document.querySelector('#customers-table-body').textContent.includes(n), name);
    const before = partyApp.dialogs.length;
    await page.click(`#customers-table-body tr:has-text("${name}") button[title="Delete"]`);
    await waitForDialog(partyApp, before + 1);
    await page.waitForFunction((n) => !document.querySelector('#customers-table-body').textContent.includes(n), name);
  }
  assert.deepEqual(await ids(), before.filter((id) => id !== 'victim?x' && id !== 'a/b#c'));
  assert.ok((await ids()).includes('victim'));
  await partyApp.context.close();
});
