// Entry at a busy counter: the party found by typing, lines walked with Tab
// and added with Alt+N, purchase prices and supplier numbers on purchases,
// stock beside each goods line, and the editor and shell saying where one is.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForDialog } = require('./harness');
const { seedMasterData, DOCUMENT_KEYS } = require('./fixtures');

let seed;

const env = useServerAndBrowser(async () => {
  seed = await seedMasterData(env.server.baseUrl);
});

const row = (i) => `#items-table-body tr:nth-child(${i})`;
const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  const tr = el && el.closest('tr[data-line-index]');
  return { id: el.id, cls: el.className.split(' ').find((c) => c.startsWith('line-')) || '', line: tr ? Number(tr.dataset.lineIndex) + 1 : 0 };
});

async function newDocument(page, key = 'F8') {
  await page.keyboard.press(key);
  await waitForText(page, '#page-title', 'Copper Quill (Voucher Entry)');
}

const suggestions = (page) => page.$$eval('#party-suggestions .party-option', (opts) =>
  opts.filter((o) => o.offsetParent !== null).map((o) => o.querySelector('.party-option-name').textContent));

test('the party field searches names, GSTINs and phones as one types; Enter picks', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);

  const cases = [
    ['bang', ['Bangalore Tools Pvt Ltd']],
    ['29aabc', ['Bangalore Tools Pvt Ltd']],
    ['80000', ['Bangalore Tools Pvt Ltd']],
    ['90000', ['Walk-in Retail']],
    ['r', ['Walk-in Retail', 'Bangalore Tools Pvt Ltd']],
    ['Metro Steel', []], // a supplier is not offered on a sale
    ['90', []], // too few digits to search phones, and no name or GSTIN holds them
  ];
  for (const [typed, names] of cases) {
    await page.fill('#party_name', typed);
    assert.deepEqual(await suggestions(page), names, typed);
  }

  // Arrow down to the second match, Enter takes it and moves on to the first line.
  await page.fill('#party_name', 'r');
  await page.press('#party_name', 'ArrowDown');
  await page.press('#party_name', 'Enter');
  assert.equal(await page.inputValue('#party_name'), 'Bangalore Tools Pvt Ltd');
  assert.equal(await page.inputValue('#party_select'), seed.bangalore.id);
  assert.equal(await page.inputValue('#party_gstin'), '29AABCB1234C1Z5');
  assert.equal(await page.inputValue('#place_of_supply'), 'Karnataka ( 29 )');
  assert.deepEqual(await suggestions(page), []);
  assert.deepEqual(await focused(page), { id: '', cls: 'line-desc', line: 1 });

  // Escape closes the list and leaves the editor open.
  await page.fill('#party_name', 'walk');
  await page.press('#party_name', 'Escape');
  assert.deepEqual(await suggestions(page), []);
  assert.equal(await page.textContent('#page-title'), 'Copper Quill (Voucher Entry)');

  // A purchase offers suppliers.
  await newDocument(page, 'F9');
  await page.fill('#party_name', 'metro');
  assert.deepEqual(await suggestions(page), ['Metro Steel Suppliers']);
  await page.press('#party_name', 'Enter');
  assert.equal(await page.inputValue('#party_select'), seed.supplier.id);
  await app.context.close();
});

test('Tab walks product, quantity, price, discount, next line; Alt+N adds a line', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);

  await page.click(`${row(1)} .line-desc`);
  await page.keyboard.type('Widget');
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(page), { id: '', cls: 'line-qty', line: 1 });
  await page.keyboard.type('3');
  assert.equal(await page.inputValue(`${row(1)} .line-qty`), '3');
  assert.equal(await page.inputValue(`${row(1)} .line-hsn`), '8471', 'the quantity stays out of the HSN field');
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(page), { id: '', cls: 'line-price', line: 1 });
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(page), { id: '', cls: 'line-discount', line: 1 });
  await page.keyboard.type('5');
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(page), { id: '', cls: 'line-desc', line: 2 }, 'a new line after the last one');
  assert.equal(await page.$$eval('#items-table-body tr', (r) => r.length), 2);
  const first = await page.evaluate(() => currentLineItems[0]);
  assert.deepEqual([first.description, first.qty, first.price, first.discount], ['Widget', 3, 500, 5]);

  // Shift+Tab walks back; Tab on an empty last line leaves the table alone.
  await page.keyboard.press('Shift+Tab');
  assert.deepEqual(await focused(page), { id: '', cls: 'line-discount', line: 1 });
  for (let i = 0; i < 5; i += 1) await page.keyboard.press('Tab'); // to line 2's discount, then on
  assert.equal(await page.$$eval('#items-table-body tr', (r) => r.length), 2, 'no line added after an empty one');

  await page.keyboard.press('Alt+N');
  assert.equal(await page.$$eval('#items-table-body tr', (r) => r.length), 3);
  assert.deepEqual(await focused(page), { id: '', cls: 'line-desc', line: 3 });

  // Not on a payment, which has no lines.
  await page.evaluate(() => startNewDocument('inward_payment'));
  await page.keyboard.press('Alt+N');
  assert.equal(await page.evaluate(() => currentLineItems.length), 1);
  await app.context.close();
});

test('purchases take the purchase price and the supplier bill number, which starts empty', async () => {
  const product = await api(env.server.baseUrl, 'POST', '/api/products', {
    id: '', name: 'Steel Rod', item_type: 'goods', sku: '', hsn_sac: '7214', uom: 'KGS', price: 72, purchase_price: 61.5,
    tax_rate: 18, current_stock: 40, low_stock_threshold: 5, description: '',
  });
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page, 'F9');
  await page.waitForTimeout(300); // no number preview is coming
  assert.equal(await page.inputValue('#doc_invoice_number'), '');
  assert.equal(await page.textContent('#lbl-doc-number'), 'Supplier Bill Number');
  await page.fill(`${row(1)} .line-desc`, product.name);
  assert.equal(await page.inputValue(`${row(1)} .line-price`), '61.5');

  await page.fill('#party_name', 'Metro Steel Suppliers');
  await page.keyboard.press('Alt+S');
  assert.equal(await waitForDialog(app, 1), "Please enter the supplier's bill number.");

  // The same product on a sale is at its sale price.
  await newDocument(page);
  await page.fill(`${row(1)} .line-desc`, product.name);
  assert.equal(await page.inputValue(`${row(1)} .line-price`), '72');
  await app.context.close();
});

test('goods lines show the stock left and warn, without blocking, when a sale takes more', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);
  const hints = () => page.$$eval('#items-table-body .line-stock', (els) =>
    els.map((e) => ({ text: e.textContent, short: e.classList.contains('line-stock-short') })));
  const stock = (await api(env.server.baseUrl, 'GET', '/api/products')).find((p) => p.name === 'Widget').current_stock;

  await page.fill(`${row(1)} .line-desc`, 'Widget');
  await page.fill(`${row(1)} .line-qty`, String(stock));
  await page.keyboard.press('Alt+N');
  await page.fill(`${row(2)} .line-desc`, 'Installation service');
  assert.deepEqual(await hints(), [{ text: `Stock: ${stock} NOS`, short: false }, { text: '', short: false }]);

  // Two lines of one product count together.
  await page.keyboard.press('Alt+N');
  await page.fill(`${row(3)} .line-desc`, 'widget');
  const short = { text: `Stock: ${stock} NOS (less than this sale takes)`, short: true };
  assert.deepEqual(await hints(), [short, { text: '', short: false }, short]);

  // A purchase brings stock in: no warning.
  await page.selectOption('#doc_type', 'purchase_invoice');
  assert.deepEqual((await hints()).map((h) => h.short), [false, false, false]);
  await page.selectOption('#doc_type', 'sale_invoice');

  await page.fill('#party_name', 'Cash Sale');
  await page.keyboard.press('Alt+S');
  assert.match(await waitForDialog(app, 1), /^Document .+ saved successfully!$/, 'the warning does not block');
  await app.context.close();
});

test('the editor names the document it edits, and the sidebar follows the view', async () => {
  const doc = Object.fromEntries(DOCUMENT_KEYS.map((k) => [k, '']));
  Object.assign(doc, {
    doc_type: 'sale_invoice', date: '2026-04-10', customer_name: 'Walk-in Retail', reverse_charge: false,
    distance_km: 0, payment_received: 0, status: 'Issued', customer_id: null, settlements: [],
    items: [{ id: 'item-1', description: 'Survey', hsn_sac: '', qty: 1, uom: 'NOS', price: 100, discount: 0,
      discount_type: 'flat', tax_rate: 18, taxable_value: 0, total: 0 }],
    total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0, round_off: 0, grand_total: 0,
  });
  const saved = await api(env.server.baseUrl, 'POST', '/api/documents', doc);

  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const active = () => page.$$eval('.nav-item.active, .module-pill.active', (els) => els.map((e) => e.textContent.trim()));

  assert.deepEqual(await active(), ['Business Overview', 'Dashboard']);
  await page.evaluate((id) => editDocument(id), saved.id);
  await waitForText(page, '#doc-form-heading', `Edit Sale Invoice ${saved.invoice_number}`);
  assert.deepEqual(await active(), ['Sale Invoice (F8)', 'Sale Invoice']);
  await page.selectOption('#doc_type', 'proforma');
  assert.equal(await page.textContent('#doc-form-heading'), `Edit Proforma ${saved.invoice_number}`);
  assert.deepEqual(await active(), ['Proforma']);

  const cases = [
    ['F9', ['Purchase Bill (F9)', 'Purchase Bill'], 'New Purchase Invoice'],
    ['F6', ['Document Register (F6)'], null],
    ['F7', ['Inventory Stock (F7)', 'Inventory Stock'], null],
  ];
  for (const [key, expected, heading] of cases) {
    await page.keyboard.press(key);
    assert.deepEqual(await active(), expected, key);
    if (heading) assert.equal(await page.textContent('#doc-form-heading'), heading);
  }
  await page.evaluate(() => startNewDocument('debit_note'));
  assert.deepEqual(await active(), ['Credit / Debit Notes', 'Debit Note']);
  await app.context.close();
});

test('at 1280 px the active company stays in the top bar; texts name this platform', async () => {
  const app = await openApp(env.browser, env.server.baseUrl, { viewport: { width: 1280, height: 800 } });
  const { page } = app;
  await waitForText(page, '#active-company-name', 'Shree Ganesh Traders');
  const shown = await page.evaluate(() => {
    const name = document.getElementById('active-company-name');
    const box = name.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return {
      inside: box.left >= 0 && box.right <= window.innerWidth && box.width > 0,
      whole: name.scrollWidth <= name.clientWidth + 1,
      uncovered: !!hit && name.closest('.company-selector').contains(hit),
    };
  });
  assert.deepEqual(shown, { inside: true, whole: true, uncovered: true });

  await page.waitForFunction(() => document.title === 'Copperquill — GST Billing Software for Linux');
  assert.match(await page.textContent('.sidebar-edition'), /^Linux Edition( v\d+\.\d+\.\d+)?$/);
  const texts = await page.evaluate(() => document.body.textContent + document.title);
  assert.doesNotMatch(texts, /Windows/);
  await app.context.close();
});
