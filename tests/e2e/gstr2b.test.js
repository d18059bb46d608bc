// The GSTR-2B screen as an accountant uses it: the month's portal file taken
// in, each bill's status with the counts, a suggestion confirmed and undone,
// the same file again changing nothing, and a reminder offered for a bill 2B
// lacks.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForDialog, callInPage, waitForText } = require('./harness');
const { openFromSidebar, tableCells, waitForRows, loadMark } = require('./screens');
const { DOCUMENT_KEYS } = require('./fixtures');

const env = useServerAndBrowser();
let app;

const SUPPLIER = '27AAPFU0939F1ZV';

// A purchase bill of one line as the editor would send it.
function purchase(number, date, price) {
  const doc = Object.fromEntries(DOCUMENT_KEYS.map((k) => [k, '']));
  Object.assign(doc, {
    doc_type: 'purchase_invoice', invoice_number: number, date, customer_name: 'Alpha Traders', customer_gstin: SUPPLIER,
    customer_phone: '9820012345', customer_state: 'Maharashtra ( 27 )', customer_state_code: '27',
    place_of_supply: 'Maharashtra ( 27 )', reverse_charge: false, distance_km: 0, payment_received: 0, status: 'Issued',
    settlements: [], payments: [], amount_tendered: 0, round_off: 0, total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0, grand_total: 0,
    items: [{ id: `item-${number}`, description: 'Paper', hsn_sac: '4802', qty: 1, uom: 'NOS', price, discount: 0,
      discount_type: 'flat', tax_rate: 18, taxable_value: 0, total: 0 }],
  });
  return doc;
}

function entry(bill, number, dt) {
  return { inum: number, typ: 'R', dt, val: bill.grand_total, pos: '27', rev: 'N', itcavl: 'Y', rsn: '',
    txval: bill.total_taxable, igst: bill.total_igst, cgst: bill.total_cgst, sgst: bill.total_sgst, cess: 0 };
}

test('a month of GSTR-2B: statuses, a suggestion confirmed and undone, the file again, a reminder', async () => {
  const base = env.server.baseUrl;
  const p1 = await api(base, 'POST', '/api/documents', purchase('P-1', '2026-04-02', 1000));
  const p2 = await api(base, 'POST', '/api/documents', purchase('P-2', '2026-04-20', 500));
  await api(base, 'POST', '/api/documents', purchase('P-3', '2026-04-25', 300));
  const file = JSON.stringify({ data: { gstin: '', rtnprd: '042026', gendt: '14-05-2026', docdata: {
    b2b: [{ ctin: SUPPLIER, trdnm: 'Alpha Traders', inv: [entry(p1, 'p-001', '02-04-2026'), entry(p2, 'X-9', '21-04-2026'),
      { ...entry(p1, 'Q-5', '10-04-2026'), txval: 50, cgst: 4.5, sgst: 4.5, igst: 0 }] }],
  } } });

  app = await openApp(env.browser, base);
  const { page } = app;
  await openFromSidebar(page, 'GSTR-2B Reconciliation', 'GSTR-2B Reconciliation');
  await page.fill('#gstr2b-period', '2026-04');
  await page.dispatchEvent('#gstr2b-period', 'change');
  await waitForRows(page, '#gstr2b-rows', 3);  // every bill only in the books before any 2B

  const before = app.dialogs.length;
  let mark = await loadMark(page);
  await page.setInputFiles('#gstr2b-files', { name: 'returns_R2B_042026.json', mimeType: 'application/json', buffer: Buffer.from(file) });
  assert.equal(await waitForDialog(app, before + 1), 'GSTR-2B of 2026-04: 3 new documents, 3 in the month\'s statement.');
  let rows = await waitForRows(page, '#gstr2b-rows', 4, { after: mark });
  const status = (n) => rows.find((r) => r[2].startsWith(n))[0];
  assert.equal(status('p-001'), 'Matched');
  assert.equal(status('X-9'), 'Suggested');
  assert.equal(status('Q-5'), 'Only in 2B');
  assert.equal(rows.find((r) => r[6].startsWith('P-3'))[0], 'Only in books');
  assert.match(await page.textContent('#gstr2b-counts [data-status="matched"]'), /Matched\s*1/);
  assert.match(rows.find((r) => r[2].startsWith('X-9'))[9], /Date \+1 days/);

  // The suggestion confirmed: matched by hand, then undone.
  mark = await loadMark(page);
  await page.click('#gstr2b-rows tr[data-status="suggested"] button:has-text("Confirm")');
  rows = await waitForRows(page, '#gstr2b-rows', 4, { after: mark });
  assert.equal(status('X-9'), 'Matched');
  mark = await loadMark(page);
  await page.click('#gstr2b-rows button:has-text("Undo")');
  rows = await waitForRows(page, '#gstr2b-rows', 4, { after: mark });
  assert.equal(status('X-9'), 'Suggested');

  // The same file again changes nothing.
  const asked = app.dialogs.length;
  await page.setInputFiles('#gstr2b-files', { name: 'again.json', mimeType: 'application/json', buffer: Buffer.from(file) });
  assert.equal(await waitForDialog(app, asked + 1), 'This GSTR-2B of 2026-04 was imported before: nothing changed.');
  assert.equal((await api(base, 'GET', '/api/gstr2b?period=2026-04')).rows.length, 4);

  // The bill 2B lacks: a reminder to its supplier.
  const p3row = '#gstr2b-rows tr[data-status="only_in_books"]';
  assert.equal(await page.isVisible(`${p3row} button:has-text("Remind")`), true);
  const bill = (await api(base, 'GET', '/api/gstr2b?period=2026-04')).rows.find((r) => r.status === 'only_in_books').bill;
  const text = await callInPage(page, 'share.js', 'supplierReminderText', bill, 'Shree Traders');
  assert.match(text, /^Dear Alpha Traders,\nYour invoice P-3 dated 25-04-2026 for ₹354\.00 \(taxable ₹300\.00\) does not appear in our GSTR-2B\./);
  assert.deepEqual((await tableCells(page, '#gstr2b-itc tbody')).length, 3);

  // GSTR-3B table 4 as the books have it, then as 2B allows it (only P-1 is matched).
  await openFromSidebar(page, 'GSTR-3B Return', 'GSTR-3B Summary Return');
  await page.fill('#gstr3b-period', '2026-04');
  await page.dispatchEvent('#gstr3b-period', 'change');
  const money = (v) => callInPage(page, 'format.js', 'formatMoney', Math.round(v * 100) / 100);
  const books = [p1, p2, (await api(base, 'GET', '/api/gstr2b?period=2026-04')).rows.find((r) => r.status === 'only_in_books').bill]
    .reduce((n, b) => n + (b.total_tax !== undefined ? b.total_tax : b.igst + b.cgst + b.sgst), 0);
  await waitForText(page, '#gstr3b-itc', await money(books));
  await page.selectOption('#gstr3b-itc-source', '2b');
  await waitForText(page, '#gstr3b-itc', await money(p1.total_tax));
});
