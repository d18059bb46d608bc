// GST books as the page shows them: a month's GSTR-1 marked filed on its
// screen (and the editor's refusal, under the date, of an invoice dated in
// it), unmarked with a reason; a supplier's credit note entered against the
// supplier's bill picked from its open bills.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForValue, waitForSaved, callInPage, waitUntil, waitForAsk, isVisible } = require('./harness');
const { seedMasterData } = require('./fixtures');

let seed;
const env = useServerAndBrowser(async () => {
  seed = await seedMasterData(env.server.baseUrl);
});

const pad = (n) => String(n).padStart(2, '0');
const now = new Date();
const today = `${now.getFullYear()}-${pad(now.getMonth() + 1)}-${pad(now.getDate())}`;
const thisMonth = today.slice(0, 7);
const row = (i) => `#items-table-body tr:nth-child(${i})`;

// A purchase bill of `qty` widgets at 100 + 18 % from the Gujarat supplier, under its own number.
function billFrom(supplier, number, qty) {
  return {
    id: '', doc_type: 'purchase_invoice', invoice_number: number, date: today, due_date: '', customer_id: supplier.id,
    customer_name: supplier.name, customer_address: '', customer_phone: '', customer_gstin: '',
    customer_state: 'Gujarat ( 24 )', customer_state_code: '', place_of_supply: 'Maharashtra ( 27 )',
    reverse_charge: false, delivery_mode: '', dispatch_through: '', transport_id: '', vehicle_no: '',
    trans_doc_no: '', trans_doc_date: '', distance_km: 0, bank_details: '', terms_conditions: '', notes: '',
    payment_type: '', payment_received: 0, status: 'Issued',
    items: [{ id: 'item-1', description: 'Widget', hsn_sac: '8471', qty, uom: 'NOS', price: 100, discount: 0,
      discount_type: 'flat', tax_rate: 18, taxable_value: 0, total: 0 }],
    total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0, round_off: 0, grand_total: 0,
    amount_in_words: '', created_at: '', updated_at: '',
  };
}

test('a month marked filed on the GSTR-1 screen refuses an invoice dated in it, until it is unmarked', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.keyboard.press('F2');
  await waitForText(page, '#page-title', 'GSTR-1 Outward Supplies Audit');
  await page.waitForSelector('#gstr1-filed [data-action="mark-filed"]');
  assert.match(await page.textContent('#gstr1-filed .filed-text'), /is not marked filed/);
  // The month the screen opens on (the one being filed).
  const shown = (await page.inputValue('#gstr1-period-select')).replace(/^m-/, '');
  assert.match(shown, /^\d{4}-\d{2}$/);
  await page.fill('#gstr1-filed-ack', 'AA270126123456X');
  await page.click('#gstr1-filed [data-action="mark-filed"]');
  await page.waitForSelector('#gstr1-filed[data-filed="yes"]');
  assert.match(await page.textContent('#gstr1-filed .filed-text'), /is marked filed · ARN AA270126123456X/);
  const marks = await api(env.server.baseUrl, 'GET', '/api/returns/filed');
  assert.deepEqual(marks.filed_returns.map((m) => [m.return_type, m.period, m.ack_no]),
    [['GSTR-1', shown, 'AA270126123456X']]);

  // A sale invoice of that month is refused, the refusal under the date.
  await callInPage(page, 'editor/open.js', 'startNewDocument', 'sale_invoice');
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
  await page.selectOption('#party_select', seed.walkIn.id);
  await page.fill(`${row(1)} .line-desc`, 'Widget');
  await page.fill('#doc_date', `${shown}-05`);
  await page.keyboard.press('Alt+S');
  await page.waitForSelector('#doc_date.is-invalid');
  const refusal = await page.textContent('#doc_date ~ .field-error');
  assert.match(refusal, /'s GSTR-1 is marked filed: a Sale Invoice cannot be issued with a date in it/);
  await waitUntil(() => app.dialogs.length > 0, () => 'the refusal told');

  // Unmarking asks for a reason, then the month is open again.
  await page.keyboard.press('F2');
  await waitForAsk(page);
  await page.click('#ask-yes');  // the refused invoice is left
  await waitForText(page, '#page-title', 'GSTR-1 Outward Supplies Audit');
  await page.waitForSelector('#gstr1-filed [data-action="unmark-filed"]');
  await page.click('#gstr1-filed [data-action="unmark-filed"]');
  await waitForText(page, '#gstr1-filed-error', 'Say why the month is unmarked: the reason is kept with it');
  await page.fill('#gstr1-filed-reason', 'Revised return');
  await page.click('#gstr1-filed [data-action="unmark-filed"]');
  await page.waitForSelector('#gstr1-filed[data-filed="no"]');
  const after = await api(env.server.baseUrl, 'GET', '/api/returns/filed');
  assert.equal(after.filed_returns[0].unmark_reason, 'Revised return');
  await app.context.close();
});

test('a supplier credit note picks the supplier\'s bill, lowers its balance and returns the goods', async () => {
  const bill = await api(env.server.baseUrl, 'POST', '/api/documents', billFrom(seed.supplier, 'MS-501', 5));
  assert.equal(bill.total_igst, 90);  // a Gujarat supplier's bill arriving in Maharashtra
  const stockBefore = (await api(env.server.baseUrl, 'GET', '/api/products')).find((p) => p.name === 'Widget').current_stock;

  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await callInPage(page, 'editor/open.js', 'startNewDocument', 'supplier_credit_note');
  await waitForText(page, '#doc-form-heading', 'New Supplier Credit Note');
  assert.equal(await page.textContent('#lbl-doc-number'), "Supplier's Note Number");
  await page.selectOption('#party_select', seed.supplier.id);
  await page.waitForFunction(() => Array.from(document.querySelectorAll('#ref_bill_select option'))
    .some((o) => o.textContent.startsWith('MS-501')));
  await page.selectOption('#ref_bill_select', { index: 1 });
  await waitForValue(page, '#ref_doc_no', 'MS-501');
  assert.equal(await page.inputValue('#ref_doc_date'), today);
  await page.fill('#doc_invoice_number', 'MS-CN-9');
  await page.selectOption('#doc_reason', 'Purchase Return');
  await page.fill(`${row(1)} .line-desc`, 'Widget');
  await page.fill(`${row(1)} .line-qty`, '2');
  await page.fill(`${row(1)} .line-price`, '100');
  // A line of a supplier's paper may carry blocked credit; a sale's may not.
  assert.equal(await isVisible(page, `${row(1)} .line-blocked`), true);
  await waitForText(page, '#calc-igst', '₹36.00');
  await page.keyboard.press('Alt+S');
  assert.equal(await waitForSaved(page), 'Supplier Credit Note MS-CN-9 saved');

  const owed = await api(env.server.baseUrl, 'GET', `/api/outstanding?side=payable&supplier_id=${seed.supplier.id}`);
  const open = owed.parties[0].documents.find((d) => d.invoice_number === 'MS-501');
  assert.equal(open.balance_due, 590 - 236);
  const stockAfter = (await api(env.server.baseUrl, 'GET', '/api/products')).find((p) => p.name === 'Widget').current_stock;
  assert.equal(stockAfter, stockBefore - 2);

  await callInPage(page, 'editor/open.js', 'startNewDocument', 'sale_invoice');
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
  assert.equal(await isVisible(page, `${row(1)} .line-blocked`), false);
  await app.context.close();
});

test('an invoice of a filed month changed now shows in this month\'s amendment table', async () => {
  const last = new Date(now.getFullYear(), now.getMonth() - 1, 10);
  const lastMonth = `${last.getFullYear()}-${pad(last.getMonth() + 1)}`;
  const sale = billFrom(seed.bangalore, 'AM-1', 2);
  Object.assign(sale, { doc_type: 'sale_invoice', date: `${lastMonth}-10`, customer_gstin: seed.bangalore.gstin,
    customer_state: '', place_of_supply: 'Karnataka ( 29 )' });
  const stored = await api(env.server.baseUrl, 'POST', '/api/documents', sale);
  await api(env.server.baseUrl, 'POST', '/api/returns/filed', { return_type: 'GSTR-1', period: lastMonth });
  stored.items[0].qty = 3;
  const amended = await api(env.server.baseUrl, 'POST', '/api/documents', stored);
  assert.equal(amended.amendments.length, 1);
  assert.equal(amended.amendments[0].made_in, thisMonth);

  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.keyboard.press('F2');
  await waitForText(page, '#page-title', 'GSTR-1 Outward Supplies Audit');
  // This month, whichever month the screen opens on.
  await page.selectOption('#gstr1-period-select', 'custom');
  await page.fill('#gstr1-from', `${thisMonth}-01`);
  await page.fill('#gstr1-to', today);
  await page.dispatchEvent('#gstr1-to', 'change');
  const card = page.locator('#gstr1-tables .card', { hasText: 'Table 9A: Amended B2B Invoices' });
  await card.waitFor();
  const cells = await card.locator('tbody tr td').allTextContents();
  assert.equal(cells[0], seed.bangalore.gstin);
  assert.equal(cells[2], 'AM-1');  // the number first filed
  assert.equal(cells[4], 'AM-1');  // and as it now stands, three widgets at 100
  assert.ok(cells.includes('300.00') || cells.some((c) => /300\.00/.test(c)), cells.join(' | '));
  await app.context.close();
});
