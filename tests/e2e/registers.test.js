// Registers as a user sees them after billing: two sale invoices (one to a
// registered party in another state, one to an unregistered local party) and
// a credit note issued through the editor, then the register's filter and
// search, the day book of the day, the GSTR-1 summary, the dashboard and the
// printed reports. The report rules at their edges are checked on small
// document lists placed in the page.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForDialog, pdfText } = require('./harness');
const { seedMasterData } = require('./fixtures');
const { screenshot, tableCells, waitForRows, inr, plainInr, utcToday } = require('./screens');

let seed;
const env = useServerAndBrowser(async () => {
  seed = await seedMasterData(env.server.baseUrl);
});
let app;
const issued = [];

const row = (i) => `#items-table-body tr:nth-child(${i})`;
const round2 = (x) => Math.round(x * 100) / 100;

// A line as the test computes it: taxable value and its tax at the rate.
function line(qty, price, rate) {
  const taxable = round2(qty * price);
  return { qty, taxable, tax: round2(taxable * rate / 100), rate };
}

// Fills and issues one document in the editor; returns its number.
async function issueDocument(page, { open, partyId, lines, grandTotal }) {
  await open();
  await waitForText(page, '#page-title', 'Copper Quill (Voucher Entry)');
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
  const number = await page.inputValue('#doc_invoice_number');
  await page.selectOption('#party_select', partyId);
  for (let i = 0; i < lines.length; i++) {
    const l = lines[i];
    if (i > 0) await page.click('text=Add Line Item');
    await page.fill(`${row(i + 1)} .line-desc`, l.desc);
    if (l.hsn) await page.fill(`${row(i + 1)} .line-hsn`, l.hsn);
    if (l.price !== undefined) await page.fill(`${row(i + 1)} .line-price`, String(l.price));
    if (l.rate !== undefined) await page.selectOption(`${row(i + 1)} .line-rate`, String(l.rate));
    await page.fill(`${row(i + 1)} .line-qty`, String(l.qty));
  }
  await waitForText(page, '#calc-grandtotal', plainInr(grandTotal));
  const before = app.dialogs.length;
  await page.click('#create-doc-view .editor-head-actions button:has-text("Save & Issue")');
  assert.equal(await waitForDialog(app, before + 1), `Document ${number} saved successfully!`);
  await waitForText(page, '#page-title', 'Document Register');
  return number;
}

// The three documents of the day and their figures, computed here.
const widget2 = line(2, 500, 18);
const cable10 = line(10, 42.5, 12);
const widget1 = line(1, 500, 18);
const install = line(1, 250, 18);
const b2b = { taxable: widget2.taxable + cable10.taxable, tax: widget2.tax + cable10.tax };
const b2c = { taxable: widget1.taxable + install.taxable, tax: widget1.tax + install.tax };
const cdn = { taxable: widget1.taxable, tax: widget1.tax };
const totals = {
  b2bInvoice: b2b.taxable + b2b.tax,
  b2cInvoice: b2c.taxable + b2c.tax,
  creditNote: cdn.taxable + cdn.tax,
};

test('issuing two invoices and a credit note, then finding them in the register', async () => {
  app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await waitForText(page, '#active-company-name', 'Shree Ganesh Traders');

  issued.push(await issueDocument(page, {
    open: () => page.keyboard.press('F8'),
    partyId: seed.bangalore.id,
    lines: [{ desc: 'Widget', qty: 2 }, { desc: 'Copper Cable', qty: 10 }],
    grandTotal: totals.b2bInvoice,
  }));
  issued.push(await issueDocument(page, {
    open: () => page.keyboard.press('F8'),
    partyId: seed.walkIn.id,
    lines: [{ desc: 'Widget', qty: 1 }, { desc: 'Installation service', hsn: '998729', price: 250, rate: 18, qty: 1 }],
    grandTotal: totals.b2cInvoice,
  }));
  issued.push(await issueDocument(page, {
    open: () => page.click('.module-pill:has-text("Credit Note")'),
    partyId: seed.walkIn.id,
    lines: [{ desc: 'Widget', qty: 1 }],
    grandTotal: totals.creditNote,
  }));

  const rows = await waitForRows(page, '#history-table-body', 3);
  assert.deepEqual(rows.map((r) => r.slice(0, 8)), [
    [issued[0], 'Sale Invoice', await page.evaluate((d) => formatDate(d), utcToday()), 'Bangalore Tools Pvt Ltd',
      inr(b2b.taxable), inr(totals.b2bInvoice), 'Issued', 'Local'],
    [issued[1], 'Sale Invoice', rows[0][2], 'Walk-in Retail', inr(b2c.taxable), inr(totals.b2cInvoice), 'Issued', 'Local'],
    [issued[2], 'Credit Note', rows[0][2], 'Walk-in Retail', inr(cdn.taxable), inr(totals.creditNote), 'Issued', 'Local'],
  ]);
  assert.equal(await page.getAttribute('#history-table-body tr:nth-child(1) td:nth-child(7) .badge', 'class'),
    'badge badge-issued');

  // Type filter, then search by part of a number in lower case and by party.
  await page.selectOption('#history-type-filter', 'credit_note');
  assert.deepEqual((await waitForRows(page, '#history-table-body', 1))[0][0], issued[2]);
  await page.selectOption('#history-type-filter', '');
  await page.fill('#history-search', issued[1].toLowerCase());
  assert.deepEqual((await waitForRows(page, '#history-table-body', 1))[0][0], issued[1]);
  await page.fill('#history-search', 'WALK-IN');
  assert.deepEqual((await waitForRows(page, '#history-table-body', 2)).map((r) => r[0]), [issued[1], issued[2]]);
  await page.selectOption('#history-type-filter', 'sale_invoice');
  assert.deepEqual((await waitForRows(page, '#history-table-body', 1)).map((r) => r[0]), [issued[1]]);
  await page.fill('#history-search', 'nothing like this');
  await waitForText(page, '#history-table-body', 'No documents match your search criteria.');
  await page.fill('#history-search', '');
  await page.selectOption('#history-type-filter', '');
  await waitForRows(page, '#history-table-body', 3);
  await screenshot(page, 'register.png');

  // The dashboard's History link opens the register filtered to its type.
  await page.click('.sidebar .nav-item:has-text("Business Overview")');
  await page.click('.module-card:has(.module-name:text-is("Credit Note")) .module-history');
  await waitForText(page, '#page-title', 'Document Register');
  assert.equal(await page.inputValue('#history-type-filter'), 'credit_note');
  assert.deepEqual((await waitForRows(page, '#history-table-body', 1))[0][0], issued[2]);
  await page.selectOption('#history-type-filter', '');
});

test('the day book of the day: cards, debit and credit columns, daily totals, print-out', async () => {
  const { page } = app;
  await page.keyboard.press('F4');
  await waitForText(page, '#page-title', 'Day Book & Daily Ledger');
  assert.equal(await page.inputValue('#daybook-date'), utcToday());
  const rows = await waitForRows(page, '#daybook-table-body', 3);
  assert.deepEqual(rows.map((r) => r.slice(0, 7)), [
    ['1', issued[0], 'Sale Invoice', 'Bangalore Tools Pvt Ltd', '-', inr(totals.b2bInvoice), 'Issued'],
    ['2', issued[1], 'Sale Invoice', 'Walk-in Retail', '-', inr(totals.b2cInvoice), 'Issued'],
    ['3', issued[2], 'Credit Note', 'Walk-in Retail', inr(totals.creditNote), '-', 'Issued'],
  ]);
  const sales = totals.b2bInvoice + totals.b2cInvoice;
  await waitForText(page, '#db-stat-sales', inr(sales));
  assert.equal(await page.textContent('#db-stat-sales-count'), '2 voucher(s)');
  assert.equal(await page.textContent('#db-stat-purchases'), inr(0));
  assert.equal(await page.textContent('#db-stat-receipts-count'), '0 voucher(s)');
  assert.deepEqual((await tableCells(page, '#daybook-table-foot'))[0].slice(0, 3),
    ['Daily Total:', inr(totals.creditNote), inr(sales)]);
  await screenshot(page, 'daybook.png');

  await page.selectOption('#daybook-filter-type', 'credit_note');
  assert.deepEqual((await waitForRows(page, '#daybook-table-body', 1))[0][1], issued[2]);
  await page.selectOption('#daybook-filter-type', '');

  // Print puts the report itself on paper, not an empty sheet.
  await page.evaluate(() => { window.print = () => { window.printedReport = document.body.dataset.printReport; }; });
  await page.click('#daybook-view button:has-text("Print")');
  assert.equal(await page.evaluate(() => window.printedReport), 'daybook-view');
  // (Card titles and badges are printed in capitals.)
  const text = pdfText(await page.pdf({ format: 'A4', printBackground: true })).toLowerCase();
  for (const expected of ['Day Book & Daily Ledger', 'Total Payments Made', issued[0], issued[2], 'Daily Total:',
    inr(sales), inr(totals.creditNote)]) {
    assert.ok(text.includes(expected.toLowerCase()), `the print-out holds ${expected}`);
  }
  assert.ok(!text.includes('backup & sync'), 'the sidebar is not printed');
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  assert.equal(await page.evaluate(() => document.body.dataset.printReport), undefined);
});

test('the GSTR-1 summary of the three documents: cards, slabs and HSN rows', async () => {
  const { page } = app;
  await page.keyboard.press('F2');
  await waitForText(page, '#page-title', 'GSTR-1 Outward Supplies Audit');
  assert.equal(await page.inputValue('#gstr1-period-select'), 'current_month');
  await page.selectOption('#gstr1-period-select', 'all');

  await waitForText(page, '#gstr1-b2b-taxable', inr(b2b.taxable));
  assert.equal(await page.textContent('#gstr1-b2b-tax'), `Tax: ${inr(b2b.tax)} | Count: 1`);
  assert.equal(await page.textContent('#gstr1-b2c-taxable'), inr(b2c.taxable));
  assert.equal(await page.textContent('#gstr1-b2c-tax'), `Tax: ${inr(b2c.tax)} | Count: 1`);
  assert.equal(await page.textContent('#gstr1-cdn-taxable'), inr(cdn.taxable));
  assert.equal(await page.textContent('#gstr1-cdn-tax'), `Tax: ${inr(cdn.tax)} | Count: 1`);
  // The credit note raises the liability cards and lowers the tables.
  assert.equal(await page.textContent('#gstr1-total-tax'), inr(b2b.tax + b2c.tax + cdn.tax));
  assert.equal(await page.textContent('#gstr1-total-taxable'), 'Taxable: ' + inr(b2b.taxable + b2c.taxable + cdn.taxable));

  // Bangalore is inter-state (IGST); Walk-in is local (CGST + SGST, halves).
  const slab18 = widget2.taxable + widget1.taxable + install.taxable - widget1.taxable;
  const localTax18 = (widget1.tax + install.tax - widget1.tax) / 2;
  assert.deepEqual(await tableCells(page, '#gstr1-slab-tbody'), [
    ['GST @ 0% Slab', inr(0), inr(0), inr(0), inr(0), inr(0)],
    ['GST @ 3% Slab', inr(0), inr(0), inr(0), inr(0), inr(0)],
    ['GST @ 5% Slab', inr(0), inr(0), inr(0), inr(0), inr(0)],
    ['GST @ 12% Slab', inr(cable10.taxable), inr(cable10.tax), inr(0), inr(0), inr(cable10.tax)],
    ['GST @ 18% Slab', inr(slab18), inr(widget2.tax), inr(localTax18), inr(localTax18), inr(widget2.tax + 2 * localTax18)],
    ['GST @ 28% Slab', inr(0), inr(0), inr(0), inr(0), inr(0)],
  ]);
  assert.deepEqual(await tableCells(page, '#gstr1-hsn-tbody'), [
    ['1', '8471', 'Widget', 'NOS', String(2 + 1 + 1), inr(widget2.taxable), '18%', inr(widget2.tax)],
    ['2', '8544', 'Copper Cable', 'MTR', '10', inr(cable10.taxable), '12%', inr(cable10.tax)],
    ['3', '998729', 'Installation service', 'PCS', '1', inr(install.taxable), '18%', inr(install.tax)],
  ]);
  await screenshot(page, 'gstr1.png');

  // The documents are dated today (UTC); the month filter uses the local calendar.
  const now = new Date();
  const localMonth = `${now.getFullYear()}-${String(now.getMonth() + 1).padStart(2, '0')}`;
  if (utcToday().startsWith(localMonth)) {
    await page.selectOption('#gstr1-period-select', 'current_month');
    await waitForText(page, '#gstr1-b2b-taxable', inr(b2b.taxable));
    await page.selectOption('#gstr1-period-select', 'prev_month');
    await waitForText(page, '#gstr1-hsn-tbody', 'No outward supplies recorded for prev_month.');
    assert.equal(await page.textContent('#gstr1-total-tax'), inr(0));
  }

  await page.selectOption('#gstr1-period-select', 'all');
  await page.evaluate(() => { window.print = () => { window.printedReport = document.body.dataset.printReport; }; });
  await page.click('button:has-text("Print GSTR-1")');
  assert.equal(await page.evaluate(() => window.printedReport), 'gstr1-view');
  const text = pdfText(await page.pdf({ format: 'A4' })).toLowerCase();
  for (const expected of ['GSTR-1 Outward Supplies Summary', 'Table 4: B2B Invoices', 'GST @ 18% Slab', '998729',
    inr(b2b.taxable)]) {
    assert.ok(text.includes(expected.toLowerCase()), `the print-out holds ${expected}`);
  }
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
});

test('the dashboard shows the figures and the latest documents first; a cancel updates it', async () => {
  const { page } = app;
  await page.click('.sidebar .nav-item:has-text("Business Overview")');
  await waitForText(page, '#stat-invoices', '3');
  assert.equal(await page.textContent('#stat-customers'), '2');
  assert.equal(await page.textContent('#stat-companies'), '1');
  assert.equal(await page.isVisible('#missing-profile-alert'), false, 'the seeded profile is complete');
  const recent = await waitForRows(page, '#recent-invoices-body', 3);
  assert.deepEqual(recent.map((r) => [r[0], r[2], r[3], r[4], r[5]]), [
    [issued[2], 'Walk-in Retail', inr(totals.creditNote), 'Issued', 'Local'],
    [issued[1], 'Walk-in Retail', inr(totals.b2cInvoice), 'Issued', 'Local'],
    [issued[0], 'Bangalore Tools Pvt Ltd', inr(totals.b2bInvoice), 'Issued', 'Local'],
  ]);
  await screenshot(page, 'dashboard.png');

  // An issued document is cancelled, not erased: it stays in the register and
  // on the dashboard with its number, marked Cancelled.
  await page.keyboard.press('F6');
  const before = app.dialogs.length;
  await page.click('#history-table-body tr:nth-child(3) button[title="Cancel"]');
  assert.equal(await waitForDialog(app, before + 1),
    'Cancel this document? It stays in the register as Cancelled and its stock is returned.');
  await waitForText(page, '#history-table-body tr:nth-child(3) .badge-cancelled', 'Cancelled');
  assert.equal(await page.textContent('#history-table-body tr:nth-child(3) td.doc-number'), issued[2]);
  await page.click('.sidebar .nav-item:has-text("Business Overview")');
  await waitForText(page, '#recent-invoices-body tr:nth-child(1) .badge-cancelled', 'Cancelled');
  assert.equal(await page.textContent('#stat-invoices'), '3');
});

// ---------------------------------------------------------------- report rules on small lists

function doc(fields, items = []) {
  return {
    id: 'doc-' + Math.random().toString(36).slice(2), invoice_number: fields.invoice_number || 'X',
    doc_type: 'sale_invoice', date: '2025-03-10', customer_name: '', customer_gstin: '', status: 'Issued',
    total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, grand_total: 0, synced: false, items, ...fields,
  };
}

async function placeDocuments(page, list) {
  await page.evaluate((l) => { documentsList = l; }, list);
}

test('day book rules: which card, which column, what the footer adds, and an empty day', async () => {
  const { page } = app;
  const day = [
    doc({ invoice_number: 'S-1', grand_total: 1180, customer_name: 'Asha' }),
    doc({ invoice_number: 'Q-1', doc_type: 'quotation', grand_total: 500 }),
    doc({ invoice_number: 'S-2', grand_total: 100, status: 'Cancelled' }),
    doc({ invoice_number: 'P-1', doc_type: 'purchase_invoice', grand_total: 2000 }),
    doc({ invoice_number: 'R-1', doc_type: 'inward_payment', grand_total: 300 }),
    doc({ invoice_number: 'V-1', doc_type: 'outward_payment', grand_total: 250 }),
    doc({ invoice_number: 'C-1', doc_type: 'credit_note', grand_total: 118 }),
    doc({ invoice_number: 'D-1', doc_type: 'debit_note', grand_total: 59 }),
    doc({ invoice_number: 'S-3', grand_total: 999, date: '2025-03-11' }),
  ];
  await placeDocuments(page, day);
  await page.keyboard.press('F4');
  await page.fill('#daybook-date', '2025-03-10');
  await page.dispatchEvent('#daybook-date', 'change');
  const rows = await waitForRows(page, '#daybook-table-body', 8);
  assert.deepEqual(rows.map((r) => [r[1], r[3], r[4], r[5], r[6]]), [
    ['S-1', 'Asha', '-', inr(1180), 'Issued'],
    ['Q-1', 'Cash / Counter Sale', '-', inr(500), 'Issued'],
    ['S-2', 'Cash / Counter Sale', '-', inr(100), 'Cancelled'],
    ['P-1', 'Cash / Counter Sale', inr(2000), '-', 'Issued'],
    ['R-1', 'Cash / Counter Sale', inr(300), '-', 'Issued'],
    ['V-1', 'Cash / Counter Sale', '-', inr(250), 'Issued'],
    ['C-1', 'Cash / Counter Sale', inr(118), '-', 'Issued'],
    ['D-1', 'Cash / Counter Sale', '-', inr(59), 'Issued'],
  ]);
  const cards = [
    ['sales', 1180 + 100, 2], ['purchases', 2000, 1], ['receipts', 300, 1], ['payments', 250, 1],
  ];
  for (const [name, sum, count] of cards) {
    assert.equal(await page.textContent(`#db-stat-${name}`), inr(sum), name);
    assert.equal(await page.textContent(`#db-stat-${name}-count`), `${count} voucher(s)`, name);
  }
  // The quotation shows in the credit column but is not added to the footer.
  assert.deepEqual((await tableCells(page, '#daybook-table-foot'))[0].slice(0, 3),
    ['Daily Total:', inr(2000 + 300 + 118), inr(1180 + 100 + 250 + 59)]);

  await page.fill('#daybook-date', '2025-03-12');
  await page.dispatchEvent('#daybook-date', 'change');
  await waitForText(page, '#daybook-table-body',
    'No vouchers recorded for 2025-03-12. Press [F8] to create a Sale Invoice or [F9] for a Purchase Bill.');
  assert.deepEqual(await tableCells(page, '#daybook-table-foot'), []);
  assert.equal(await page.textContent('#db-stat-sales'), inr(0));
  assert.equal(await page.textContent('#db-stat-payments-count'), '0 voucher(s)');

  await page.click('#daybook-view button:has-text("Today")');
  assert.equal(await page.inputValue('#daybook-date'), utcToday());
});

test('GSTR-1 rules: short GSTINs are B2C, odd rates go to 18 %, notes, cancelled invoices, HSN order', async () => {
  const { page } = app;
  const now = new Date();
  const prev = new Date(now.getFullYear(), now.getMonth() - 1, 15);
  const prevDate = `${prev.getFullYear()}-${String(prev.getMonth() + 1).padStart(2, '0')}-15`;
  const item = (hsn, rate, taxable, tax, qty, extra = {}) => ({
    hsn_sac: hsn, tax_rate: rate, taxable_value: taxable, qty, description: '', uom: '',
    cgst_amount: extra.igst ? 0 : tax / 2, sgst_amount: extra.igst ? 0 : tax / 2, igst_amount: extra.igst ? tax : 0, ...extra,
  });
  const list = [
    doc({ customer_gstin: '27ABCDE', total_taxable: 100, total_cgst: 9, total_sgst: 9, date: prevDate },
      [item('9983', 18, 100, 18, 1, { description: 'Consulting', uom: 'HRS' })]),
    doc({ customer_gstin: ' 29AABCB1234C1Z5 ', status: 'Cancelled', total_taxable: 200, total_igst: 80, date: prevDate },
      [item('8471', 40, 200, 80, 2, { igst: true, description: 'Laptop', uom: 'NOS' })]),
    doc({ doc_type: 'credit_note', total_taxable: 100, total_cgst: 9, total_sgst: 9, date: prevDate },
      [item('9983', 18, 100, 18, 1, { description: 'Returned hours' })]),
    doc({ doc_type: 'debit_note', total_taxable: 60, total_igst: 2.5, date: prevDate },
      [item('', 5, 50, 2.5, 3, { igst: true }), item(' 0401 ', 0, 10, 0, 1, { igst: true, description: 'Butter' })]),
    doc({ doc_type: 'quotation', total_taxable: 5000, total_igst: 900, date: prevDate },
      [item('1234', 18, 5000, 900, 1, { igst: true })]),
  ];
  await placeDocuments(page, list);
  await page.keyboard.press('F2');
  await page.selectOption('#gstr1-period-select', 'current_month');
  await waitForText(page, '#gstr1-hsn-tbody', 'No outward supplies recorded for current_month.');
  await page.selectOption('#gstr1-period-select', 'prev_month');
  await waitForText(page, '#gstr1-b2b-taxable', inr(200));

  assert.equal(await page.textContent('#gstr1-b2b-tax'), `Tax: ${inr(80)} | Count: 1`);
  assert.equal(await page.textContent('#gstr1-b2c-taxable'), inr(100));
  assert.equal(await page.textContent('#gstr1-b2c-tax'), `Tax: ${inr(18)} | Count: 1`);
  assert.equal(await page.textContent('#gstr1-cdn-taxable'), inr(100 + 60));
  assert.equal(await page.textContent('#gstr1-cdn-tax'), `Tax: ${inr(18 + 2.5)} | Count: 2`);
  assert.equal(await page.textContent('#gstr1-total-tax'), inr(80 + 18 + 18 + 2.5));
  assert.equal(await page.textContent('#gstr1-total-taxable'), 'Taxable: ' + inr(200 + 100 + 160));

  const slabs = await tableCells(page, '#gstr1-slab-tbody');
  assert.deepEqual(slabs[0], ['GST @ 0% Slab', inr(10), inr(0), inr(0), inr(0), inr(0)]);
  assert.deepEqual(slabs[2], ['GST @ 5% Slab', inr(50), inr(2.5), inr(0), inr(0), inr(2.5)]);
  // 100 (B2C) + 200 (rate 40, put at 18) - 100 (credit note).
  assert.deepEqual(slabs[4], ['GST @ 18% Slab', inr(100 + 200 - 100), inr(80), inr(0), inr(0), inr(80)]);

  assert.deepEqual(await tableCells(page, '#gstr1-hsn-tbody'), [
    ['1', '8471', 'Laptop', 'NOS', '2', inr(200), '18%', inr(80)],
    ['2', '9983', 'Consulting', 'HRS', '2', inr(0), '18%', inr(0)],
    ['3', 'OTHER', 'Goods / Services', 'PCS', '3', inr(50), '5%', inr(2.5)],
    ['4', '0401', 'Butter', 'PCS', '1', inr(10), '0%', inr(0)],
  ]);

  // (An empty list would be fetched again from the server.)
  await placeDocuments(page, [list[4]]);
  await page.selectOption('#gstr1-period-select', 'all');
  await waitForText(page, '#gstr1-hsn-tbody', 'No outward supplies recorded for this financial year.');
});

test('documents other screens show are written as text, and nothing went wrong on the page', async () => {
  const { page } = app;
  await placeDocuments(page, [doc({ invoice_number: '<b>X</b>', customer_name: '<img src=x onerror=alert(1)>', doc_type: 'quotation' })]);
  await page.evaluate(() => filterHistoryTable());
  assert.deepEqual((await tableCells(page, '#history-table-body'))[0].slice(0, 4),
    ['<b>X</b>', 'Quotation', '10 Mar 2025', '<img src=x onerror=alert(1)>']);
  assert.equal(await page.$$eval('#history-table-body img, #history-table-body b', (e) => e.length), 0);
  assert.deepEqual(app.pageErrors, []);
  assert.deepEqual(app.consoleErrors, []);
  await app.context.close();
});
