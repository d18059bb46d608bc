// Documents over their life as a user meets them: cancel and delete in the
// register, the Cancelled badge and watermark, refusals shown next to their
// field, a taken number replaced by the next free one, the unsaved-work
// prompt and the financial year in the top bar.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForDialog, waitForSaved, waitForAsk, askShown, isVisible, startInPage } = require('./harness');
const { seedMasterData } = require('./fixtures');

let seed;
const env = useServerAndBrowser(async () => {
  seed = await seedMasterData(env.server.baseUrl);
});

const row = (i) => `#items-table-body tr:nth-child(${i})`;

function localDate() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

function financialYear() {
  const d = new Date();
  const start = d.getMonth() >= 3 ? d.getFullYear() : d.getFullYear() - 1;
  return `${start}-${String((start + 1) % 100).padStart(2, '0')}`;
}

function sale(status, qty, extra = {}) {
  return {
    id: '', doc_type: 'sale_invoice', invoice_number: '', date: localDate(), due_date: '', customer_id: null,
    customer_name: 'Walk-in Retail', customer_address: '', customer_phone: '', customer_gstin: '',
    customer_state: 'Maharashtra ( 27 )', customer_state_code: '', place_of_supply: 'Maharashtra ( 27 )',
    reverse_charge: false, delivery_mode: '', dispatch_through: '', transport_id: '', vehicle_no: '',
    trans_doc_no: '', trans_doc_date: '', distance_km: 0, bank_details: '', terms_conditions: '', notes: '',
    payment_type: '', payment_received: 0, ref_doc_no: '', ref_doc_date: '', reason: '', payment_mode: '',
    cheque_utr_no: '', status,
    items: [{ id: 'l1', description: 'Widget', hsn_sac: '8471', qty, uom: 'NOS', price: 500, discount: 0,
      discount_type: 'flat', tax_rate: 18, taxable_value: 0, total: 0 }],
    total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0, round_off: 0, grand_total: 0,
    amount_in_words: '', created_at: '', updated_at: '', ...extra,
  };
}

async function widgetStock() {
  const products = await api(env.server.baseUrl, 'GET', '/api/products');
  return products.find((p) => p.id === seed.widget.id).current_stock;
}

// The register row of a document number, as a plain CSS selector.
async function registerRow(page, number) {
  const handle = await page.waitForFunction((n) => {
    const rows = Array.from(document.querySelectorAll('#history-table-body tr'));
    const i = rows.findIndex((r) => r.querySelector('td.doc-number')?.textContent === n);
    return i >= 0 ? i + 1 : null;
  }, number);
  return `#history-table-body tr:nth-child(${await handle.jsonValue()})`;
}

test('the register cancels issued documents and deletes drafts, each after a confirmation', async () => {
  const base = env.server.baseUrl;
  const start = await widgetStock();
  const issued = await api(base, 'POST', '/api/documents', sale('Issued', 2));
  const draft = await api(base, 'POST', '/api/documents', sale('Draft', 1));
  assert.equal(await widgetStock(), start - 2);

  const app = await openApp(env.browser, base);
  const { page } = app;
  await page.keyboard.press('F6');
  const issuedRow = await registerRow(page, issued.invoice_number);
  // A draft takes no number from the series: its row says "Draft" there.
  assert.equal(draft.invoice_number, '');
  const draftRow = await registerRow(page, 'Draft');
  assert.equal(await page.locator(`${issuedRow} button[title="Cancel"]`).count(), 1);
  assert.equal(await page.locator(`${issuedRow} button[title="Delete"]`).count(), 0);
  assert.equal(await page.locator(`${draftRow} button[title="Delete"]`).count(), 1);
  assert.equal(await page.locator(`${draftRow} button[title="Cancel"]`).count(), 0);

  await page.click(`${issuedRow} button[title="Cancel"]`);
  assert.equal(await waitForDialog(app, 1),
    'Cancel this document? It stays in the register as Cancelled and its stock is returned.');
  await waitForText(page, `${issuedRow} .badge-cancelled`, 'Cancelled');
  assert.equal(await page.locator(`${issuedRow} button[title="Cancel"]`).count(), 0);
  assert.equal(await widgetStock(), start);
  const stored = await api(base, 'GET', '/api/documents/' + issued.id);
  assert.equal(stored.status, 'Cancelled');
  assert.equal(stored.invoice_number, issued.invoice_number);

  // Printed, a cancelled document carries the watermark; an issued one does not.
  await page.click(`${issuedRow} button[title="Print"]`);
  await waitForText(page, '#printable-invoice .inv-watermark', 'CANCELLED');
  await page.keyboard.press('Escape');

  const rows = await page.locator('#history-table-body tr').count();
  await page.click(`${draftRow} button[title="Delete"]`);
  assert.equal(await waitForDialog(app, 2), 'Are you sure you want to delete this document?');
  await page.waitForFunction((n) => document.querySelectorAll('#history-table-body tr').length === n, rows - 1);
  await assert.rejects(api(base, 'GET', '/api/documents/' + draft.id), /404/);
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});

test('refusals are shown next to the field they name', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.keyboard.press('F8');
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
  await page.fill('#party_name', 'Walk-in Retail');
  await page.fill(`${row(1)} .line-desc`, 'Widget');
  await page.click('text=Add Line Item');
  await page.fill(`${row(2)} .line-desc`, 'Bolt');
  await page.fill(`${row(2)} .line-qty`, '-2');
  // The live calculation already names the line and the field.
  await waitForText(page, `${row(2)} .field-error`, 'Line 2: qty must not be negative');
  assert.ok(await page.$eval(`${row(2)} .line-qty`, (el) => el.classList.contains('is-invalid')));
  assert.equal(await page.locator(`${row(1)} .field-error`).count(), 0);

  // Saving is refused the same way, and nothing is stored.
  const before = (await api(env.server.baseUrl, 'GET', '/api/documents')).length;
  await page.click('#create-doc-view .editor-head-actions button:has-text("Save & Issue")');
  assert.equal(await waitForAsk(page), 'Line 2 (Bolt) has no price. Issue anyway?');
  await page.click('#ask-yes');
  assert.equal(await waitForDialog(app, 1), 'Failed to save document: Line 2: qty must not be negative');
  await waitForText(page, `${row(2)} .field-error`, 'Line 2: qty must not be negative');
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/documents')).length, before);

  // Corrected, the message goes away with the next calculation.
  await page.fill(`${row(2)} .line-qty`, '2');
  await page.waitForSelector(`${row(2)} .field-error`, { state: 'detached' });

  // A product form shows its refusal under the price.
  await startInPage(page, 'views.js', 'showView', 'products-view');
  await page.click('#ask-yes');
  await page.click('text=Add New Product');
  await page.fill('#modal_prod_name', 'Bad Price');
  await page.fill('#modal_prod_price', '-5');
  await page.click('#product-modal button:has-text("Save")');
  await waitForText(page, '#product-modal .field-error', 'price must not be negative');
  assert.ok(await isVisible(page, '#product-modal'));
  await app.context.close();
});

test('a number already used is refused and the next free one is offered', async () => {
  const base = env.server.baseUrl;
  const taken = await api(base, 'POST', '/api/documents', sale('Issued', 1));
  const app = await openApp(env.browser, base);
  const { page } = app;
  await page.keyboard.press('F8');
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
  const preview = await page.inputValue('#doc_invoice_number');
  assert.notEqual(preview, taken.invoice_number);
  await page.fill('#doc_invoice_number', taken.invoice_number);
  await page.fill('#party_name', 'Walk-in Retail');
  await page.fill(`${row(1)} .line-desc`, 'Widget');
  await page.click('#create-doc-view .editor-head-actions button:has-text("Save & Issue")');
  const refusal = `Number ${taken.invoice_number} is already used by another Sale Invoice`;
  assert.equal(await waitForDialog(app, 1), 'Failed to save document: ' + refusal);
  await waitForText(page, '#doc_invoice_number + .field-error',
    `${refusal}. The next free number, ${preview}, is filled in.`);
  assert.equal(await page.inputValue('#doc_invoice_number'), preview);

  await page.click('#create-doc-view .editor-head-actions button:has-text("Save & Issue")');
  assert.equal(await waitForSaved(page), `Sale Invoice ${preview} saved`);
  await app.context.close();
});

test('unsaved work is not thrown away without asking; dates and the year are local', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await waitForText(page, '.fy-badge', 'FY ' + financialYear());

  // An untouched new document leaves without a question.
  await page.keyboard.press('F8');
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
  assert.equal(await page.inputValue('#doc_date'), localDate());
  await page.keyboard.press('Escape');
  await waitForText(page, '#page-title', 'Business Overview');
  assert.deepEqual(app.dialogs, []);

  // With a change, Esc, an F-key and the sidebar ask in the page's own box;
  // keeping the work stays put.
  await page.keyboard.press('F8');
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
  await page.fill('#party_name', 'Someone');
  const asked = [];
  for (const leave of [() => page.keyboard.press('Escape'), () => page.keyboard.press('F6'),
    () => page.click('.nav-item[data-view="dashboard-view"]'), () => page.keyboard.press('F9')]) {
    await leave();
    asked.push(await waitForAsk(page));
    await page.click('#ask-no');
  }
  assert.deepEqual(asked, Array(4).fill('Discard the unsaved Sale Invoice?'));
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
  assert.equal(await page.inputValue('#party_name'), 'Someone');
  assert.equal(await page.inputValue('#doc_type'), 'sale_invoice');

  // Discarding leaves, and the work is gone.
  await page.keyboard.press('F4');
  await waitForAsk(page);
  await page.click('#ask-yes');
  await waitForText(page, '#page-title', 'Day Book & Daily Ledger');
  assert.equal(await page.inputValue('#daybook-date'), localDate());
  await page.keyboard.press('F8');
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
  assert.equal(await askShown(page), null);
  assert.equal(await page.inputValue('#party_name'), '');
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});

// The window's reload keys would throw the bill away as closing would: they
// ask in the same box, and only "Discard" loads the page again.
test('the reload keys ask before a bill being made is lost', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.keyboard.press('F8');
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
  await page.fill('#party_name', 'Someone');
  for (const key of ['F5', 'Control+F5', 'Control+r', 'Control+Shift+R']) {
    await page.keyboard.press(key);
    assert.equal(await waitForAsk(page), 'Discard the unsaved Sale Invoice?', key);
    await page.click('#ask-no');
  }
  assert.equal(await page.inputValue('#party_name'), 'Someone');

  await page.keyboard.press('F5');
  await waitForAsk(page);
  const reloaded = page.waitForEvent('load');
  await page.click('#ask-yes');
  await reloaded;
  await waitForText(page, '#page-title', 'Business Overview');
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});
