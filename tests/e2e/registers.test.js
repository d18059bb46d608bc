// Registers as a user sees them after billing: two sale invoices (one to a
// registered party in another state, one to an unregistered local party) and
// a credit note issued through the editor, then the register's filter and
// search, the day book of the day, the dashboard and the printed day book.
// The GSTR-1 screen and the day book's rules have their own file (gstr1.test.js).
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, openApp, waitForText, waitForDialog, waitForSaved, printPdf, pdfText, callInPage } = require('./harness');
const { seedMasterData } = require('./fixtures');
const { screenshot, tableCells, waitForRows, inr, localToday } = require('./screens');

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
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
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
  await waitForText(page, '#calc-grandtotal', inr(grandTotal));
  await page.click('#create-doc-view .editor-head-actions button:has-text("Save & Issue")');
  assert.match(await waitForSaved(page), new RegExp(`^(Sale Invoice|Credit Note) ${number} saved$`));
  await page.keyboard.press('F6');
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

  // Newest first: one date, so the last issued comes first.
  const rows = await waitForRows(page, '#history-table-body', 3);
  assert.deepEqual(rows.map((r) => r.slice(0, 8)), [
    [issued[2], 'Credit Note', await callInPage(page, 'format.js', 'formatDate', localToday()), 'Walk-in Retail',
      inr(cdn.taxable), inr(totals.creditNote), 'Issued', 'Local'],
    [issued[1], 'Sale Invoice', rows[0][2], 'Walk-in Retail', inr(b2c.taxable), inr(totals.b2cInvoice), 'Issued Unpaid', 'Local'],
    [issued[0], 'Sale Invoice', rows[0][2], 'Bangalore Tools Pvt Ltd', inr(b2b.taxable), inr(totals.b2bInvoice), 'Issued Unpaid', 'Local'],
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
  assert.deepEqual((await waitForRows(page, '#history-table-body', 2)).map((r) => r[0]), [issued[2], issued[1]]);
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
  assert.equal(await page.inputValue('#daybook-date'), localToday());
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
  const text = pdfText(await printPdf(page, { format: 'A4', printBackground: true })).toLowerCase();
  for (const expected of ['Day Book & Daily Ledger', 'Total Payments Made', issued[0], issued[2], 'Daily Total:',
    inr(sales), inr(totals.creditNote)]) {
    assert.ok(text.includes(expected.toLowerCase()), `the print-out holds ${expected}`);
  }
  assert.ok(!text.includes('backup & sync'), 'the sidebar is not printed');
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));
  assert.equal(await page.evaluate(() => document.body.dataset.printReport), undefined);
});

test('the dashboard shows the figures and the latest documents first; a cancel updates it', async () => {
  const { page } = app;
  await page.click('.sidebar .nav-item:has-text("Business Overview")');
  // The two sale invoices: the credit note is no invoice.
  await waitForText(page, '#stat-invoices', '2');
  assert.equal(await page.textContent('#stat-customers'), '2');
  assert.equal(await page.textContent('#stat-companies'), '1');
  assert.equal(await page.isVisible('#missing-profile-alert'), false, 'the seeded profile is complete');
  const recent = await waitForRows(page, '#recent-invoices-body', 3);
  // Newest date first; documents of one day may come in either order.
  const byNumber = (a, b) => a[0].localeCompare(b[0]);
  assert.deepEqual(recent.map((r) => [r[0], r[2], r[3], r[4], r[5]]).sort(byNumber), [
    [issued[2], 'Walk-in Retail', inr(totals.creditNote), 'Issued', 'Local'],
    [issued[1], 'Walk-in Retail', inr(totals.b2cInvoice), 'Issued', 'Local'],
    [issued[0], 'Bangalore Tools Pvt Ltd', inr(totals.b2bInvoice), 'Issued', 'Local'],
  ].sort(byNumber));
  await screenshot(page, 'dashboard.png');

  // An issued document is cancelled, not erased: it stays in the register and
  // on the dashboard with its number, marked Cancelled.
  await page.keyboard.press('F6');
  const before = app.dialogs.length;
  const row = `#history-table-body tr:has(td.doc-number:text-is("${issued[2]}"))`;
  await page.click(`${row} button[title="Cancel"]`);
  assert.equal(await waitForDialog(app, before + 1),
    'Cancel this document? It stays in the register as Cancelled and its stock is returned.');
  assert.equal((await page.locator(`${row} .badge-cancelled`).textContent()).trim(), 'Cancelled');
  await page.click('.sidebar .nav-item:has-text("Business Overview")');
  const recentRow = page.locator(`#recent-invoices-body tr:has(td:text-is("${issued[2]}"))`);
  assert.equal((await recentRow.locator('.badge-cancelled').textContent()).trim(), 'Cancelled');
  assert.equal(await page.textContent('#stat-invoices'), '2');
});

// ---------------------------------------------------------------- documents written as text

function doc(fields, items = []) {
  return {
    id: 'doc-' + Math.random().toString(36).slice(2), invoice_number: fields.invoice_number || 'X',
    doc_type: 'sale_invoice', date: '2025-03-10', customer_name: '', customer_gstin: '', status: 'Issued',
    total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, grand_total: 0, synced: false, items, ...fields,
  };
}

test('documents other screens show are written as text, and nothing went wrong on the page', async () => {
  const { page } = app;
  const hostile = doc({ invoice_number: '<b>X</b>', customer_name: '<img src=x onerror=alert(1)>', doc_type: 'quotation' });
  await callInPage(page, 'register.js', 'renderHistoryPage', { total: 1, totals: {}, items: [hostile] });
  assert.deepEqual((await tableCells(page, '#history-table-body'))[0].slice(0, 4),
    ['<b>X</b>', 'Quotation', '10-03-2025', '<img src=x onerror=alert(1)>']);
  assert.equal(await page.$$eval('#history-table-body img, #history-table-body b', (e) => e.length), 0);
  assert.deepEqual(app.pageErrors, []);
  assert.deepEqual(app.consoleErrors, []);
  await app.context.close();
});
