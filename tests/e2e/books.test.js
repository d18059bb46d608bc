// Money owed and paid as a shop owner meets it: two invoices on credit, the
// outstanding list by age (F3), "Receive payment" on an invoice, a receipt
// that settles a party's open bills oldest first, a credit note made from an
// invoice, and the party's statement of account, printed and shared.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForValue, waitForSaved, printPdf, pdfText, callInPage } = require('./harness');
const { seedMasterData } = require('./fixtures');
const { tableCells, waitForRows, inr } = require('./screens');

let seed;
const env = useServerAndBrowser(async () => {
  seed = await seedMasterData(env.server.baseUrl);
});

// A local date `days` from today, yyyy-mm-dd.
function dayFromToday(days) {
  const d = new Date();
  d.setDate(d.getDate() + days);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
}

// An issued sale invoice of `qty` widgets (500 + 18 % each) for a party.
async function invoiceFor(party, qty, date, due) {
  const doc = {
    id: '', doc_type: 'sale_invoice', invoice_number: '', date, due_date: due, customer_id: party.id,
    customer_name: party.name, customer_address: '', customer_phone: party.phone, customer_gstin: party.gstin,
    customer_state: 'Maharashtra ( 27 )', customer_state_code: '', place_of_supply: 'Maharashtra ( 27 )',
    reverse_charge: false, delivery_mode: '', dispatch_through: '', transport_id: '', vehicle_no: '',
    trans_doc_no: '', trans_doc_date: '', distance_km: 0, bank_details: '', terms_conditions: '', notes: '',
    payment_type: '', payment_received: 0, status: 'Issued',
    items: [{ id: 'item-1', description: 'Widget', hsn_sac: '8471', qty, uom: 'NOS', price: 500, discount: 0,
      discount_type: 'flat', tax_rate: 18, taxable_value: 0, total: 0 }],
    total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0, round_off: 0, grand_total: 0,
    amount_in_words: '', created_at: '', updated_at: '',
  };
  return api(env.server.baseUrl, 'POST', '/api/documents', doc);
}

test('outstanding by age, receiving payments against bills, a credit note and the party ledger', async () => {
  // Walk-in owes two bills: one 45 days past due, one not yet due.
  const old = await invoiceFor(seed.walkIn, 2, dayFromToday(-60), dayFromToday(-45));    // 1180
  const recent = await invoiceFor(seed.walkIn, 1, dayFromToday(-5), dayFromToday(10));   // 590
  const other = await invoiceFor(seed.bangalore, 4, dayFromToday(-100), dayFromToday(-95));  // 2360

  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.evaluate(() => { window.open = (url) => { window.openedUrls = (window.openedUrls || []).concat(url); }; });

  // F3: receivables per party, by age, biggest first.
  await page.keyboard.press('F3');
  await waitForText(page, '#page-title', 'Outstanding Receivables & Payables');
  let rows = await waitForRows(page, '#outstanding-table-body', 2);
  assert.match(rows[0][0], /^Bangalore Tools Pvt Ltd/);
  assert.deepEqual(rows[0].slice(2, 7), [inr(0), inr(0), inr(0), inr(2360), inr(2360)]);
  assert.match(rows[1][0], /^Walk-in Retail/);
  assert.match(rows[1][0], /2 open bills, up to 45 days overdue/);
  assert.deepEqual(rows[1].slice(2, 7), [inr(590), inr(1180), inr(0), inr(0), inr(1770)]);
  await waitForText(page, '#out-total', inr(4130));
  assert.deepEqual((await tableCells(page, '#outstanding-table-foot'))[0].slice(0, 6),
    ['Total', inr(590), inr(1180), inr(0), inr(2360), inr(4130)]);

  // "Receive payment" on the old invoice: a receipt for its balance, settling it.
  await page.keyboard.press('F6');
  await waitForText(page, '#page-title', 'Document Register');
  const oldRow = `#history-table-body tr:has-text("${old.invoice_number}")`;
  await page.waitForSelector(`${oldRow} :text("Overdue")`);
  await page.click(`${oldRow} button[title="Receive payment"]`);
  await waitForText(page, '#doc-form-heading', 'New Inward Payment');
  await page.waitForFunction(() => document.querySelectorAll('#pay-bills-body .pay-settle').length === 2);
  await waitForValue(page, '#pay_amount', '1180.00');
  await waitForValue(page, '#pay_settle_0', '1180.00');
  assert.equal(await page.inputValue('#pay_settle_1'), '');
  await page.click('#create-doc-view .editor-head-actions button:has-text("Save & Issue")');
  assert.match(await waitForSaved(page), /^Inward Payment RCP-\d{4}-0001 saved$/);
  await page.keyboard.press('F6');
  await page.waitForSelector(`${oldRow} :text("Paid")`);

  // A receipt typed from the menu settles the party's open bills oldest first.
  const older = await invoiceFor(seed.walkIn, 1, dayFromToday(-20), dayFromToday(-10));  // 590
  await callInPage(page, 'editor/open.js', 'startNewDocument', 'inward_payment');
  await waitForText(page, '#doc-form-heading', 'New Inward Payment');
  await page.selectOption('#party_select', seed.walkIn.id);
  await page.waitForFunction(() => document.querySelectorAll('#pay-bills-body .pay-settle').length === 2);
  await page.fill('#pay_amount', '800');
  assert.equal(await page.inputValue('#pay_settle_0'), '590.00');  // the older bill first
  assert.equal(await page.inputValue('#pay_settle_1'), '210.00');
  // The user may set it otherwise; what is left goes on account.
  await page.fill('#pay_settle_1', '100');
  await waitForText(page, '#pay-bills-left', `On account: ${inr(110)}`);
  await page.click('#create-doc-view .editor-head-actions button:has-text("Save & Issue")');
  assert.match(await waitForSaved(page), /^Inward Payment RCP-\d{4}-0002 saved$/);
  const olderNow = await api(env.server.baseUrl, 'GET', '/api/documents/' + older.id);
  assert.equal(olderNow.payment_status, 'Paid');
  const recentNow = await api(env.server.baseUrl, 'GET', '/api/documents/' + recent.id);
  assert.deepEqual([recentNow.amount_paid, recentNow.balance_due, recentNow.payment_status], [100, 490, 'Partly paid']);

  // "Credit note" on Bangalore's invoice: its lines and number are filled in.
  await page.keyboard.press('F6');
  const otherRow = `#history-table-body tr:has-text("${other.invoice_number}")`;
  await page.click(`${otherRow} button[title="Credit note"]`);
  await waitForText(page, '#doc-form-heading', 'New Credit Note');
  await waitForValue(page, '#ref_doc_no', other.invoice_number);
  await waitForValue(page, '#ref_doc_date', other.date);
  await waitForValue(page, '#items-table-body tr:nth-child(1) .line-desc', 'Widget');
  await page.fill('#items-table-body tr:nth-child(1) .line-qty', '1');
  await waitForText(page, '#calc-grandtotal', '₹590.00');
  await page.click('#create-doc-view .editor-head-actions button:has-text("Save & Issue")');
  assert.match(await waitForSaved(page), /^Credit Note CN-\d{4}-0001 saved$/);
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/documents/' + other.id)).balance_due, 1770);

  // The statement of account from the outstanding list.
  await page.keyboard.press('F3');
  rows = await waitForRows(page, '#outstanding-table-body', 2);
  assert.deepEqual(rows.map((r) => r[6]), [inr(1770), inr(380)]);  // Walk-in: 490 less 110 on account
  await page.click('#outstanding-table-body tr:nth-child(2) button[title="Ledger"]');
  await waitForText(page, '#page-title', 'Party Ledger (Statement of Account)');
  await waitForText(page, '#ledger-party-name', 'Walk-in Retail');
  // Opening, three invoices by date, the two receipts, closing.
  const ledger = await waitForRows(page, '#ledger-table-body', 7);
  assert.deepEqual(ledger[0], ['Opening balance', inr(0)]);
  assert.deepEqual(ledger.map((r) => r[r.length - 1]),
    [inr(0), inr(1180), inr(1770), inr(2360), inr(1180), inr(380), inr(380)]);
  assert.match(ledger[4][2], /^RCP-/);
  assert.deepEqual(ledger[4].slice(3, 5), ['', inr(1180)]);  // a receipt is a credit
  await waitForText(page, '#ledger-closing', inr(380));

  await page.click('#ledger-view button:has-text("Share on WhatsApp")');
  const shared = await page.evaluate(() => window.openedUrls.pop());
  assert.ok(shared.startsWith('https://wa.me/919000000001?text='), shared);
  assert.match(decodeURIComponent(shared.split('text=')[1]), /Balance due: ₹380\.00/);

  await page.evaluate(() => { document.body.dataset.printReport = 'ledger-view'; });
  const pdf = pdfText(await printPdf(page));
  assert.match(pdf, /Statement of Account — Walk-in Retail/);
  assert.match(pdf, /Closing balance ₹380\.00/);
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});
