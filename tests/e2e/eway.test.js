// E-way bills from the register: the filter of documents that need one and
// have none, the portal file of the ticked documents with the problems the
// portal would reject named per document (the file written once they are
// left out), and the portal's answer pasted on a document.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { useServerAndBrowser, api, openApp, waitForText } = require('./harness');
const { seedMasterData, DOCUMENT_KEYS } = require('./fixtures');
const { tableCells, waitForRows, loadMark, openFromSidebar } = require('./screens');

let master;
const env = useServerAndBrowser(async () => {
  master = await seedMasterData(env.server.baseUrl);
});

async function store(overrides) {
  const doc = Object.fromEntries(DOCUMENT_KEYS.map((k) => [k, '']));
  doc.settlements = [];
  doc.payments = [];
  doc.amount_tendered = 0;
  Object.assign(doc, {
    customer_id: master.bangalore.id, customer_name: master.bangalore.name, customer_gstin: master.bangalore.gstin,
    place_of_supply: 'Karnataka ( 29 )', reverse_charge: false, distance_km: 0, payment_received: 0,
    status: 'Issued', doc_type: 'sale_invoice', date: '2026-04-10', delivery_mode: 'Transport / Road - Regular',
    vehicle_no: 'MH12AB1234',
    items: [{ id: 'item-1', description: 'Widget', hsn_sac: '8471', qty: 120, uom: 'NOS', price: 500, discount: 0,
      discount_type: 'flat', tax_rate: 18, taxable_value: 0, total: 0 }],
    total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0, round_off: 0, grand_total: 0,
    ...overrides,
  });
  return api(env.server.baseUrl, 'POST', '/api/documents', doc);
}

test('the register finds what needs an e-way bill, names what the portal would reject and records the answer', async () => {
  // The buyer and the company get PIN codes the portal takes.
  const profile = await api(env.server.baseUrl, 'GET', '/api/profile');
  await api(env.server.baseUrl, 'POST', '/api/companies', { ...profile, pin_code: '411001', city: 'Pune' });
  await api(env.server.baseUrl, 'POST', '/api/customers', { ...master.bangalore, pin_code: '560001', city: 'Bengaluru' });
  const good = await store({});
  const bad = await store({ vehicle_no: 'MH 12' });
  await store({ items: [{ id: 'item-1', description: 'Widget', hsn_sac: '8471', qty: 1, uom: 'NOS', price: 500,
    discount: 0, discount_type: 'flat', tax_rate: 18, taxable_value: 0, total: 0 }] });  // far below the limit

  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.keyboard.press('F6');
  await waitForText(page, '#page-title', 'Document Register');
  await waitForRows(page, '#history-table-body', 3);
  let mark = await loadMark(page);
  await page.selectOption('#history-eway-filter', 'due');
  await waitForRows(page, '#history-table-body', 2, { after: mark });
  const numbers = (await tableCells(page, '#history-table-body')).map((cells) => cells[0]);
  assert.deepEqual(numbers.sort(), [good.invoice_number, bad.invoice_number].sort());
  assert.ok((await page.textContent('#history-table-body')).includes('E-way bill due'));

  // Both ticked: the problem is named and the file waits.
  for (const id of [good.id, bad.id]) await page.check(`#history-table-body input[data-id="${id}"]`);
  await page.click('button:has-text("E-way bill file")');
  await page.waitForSelector('#eway-problems-modal', { state: 'visible' });
  const problems = (await tableCells(page, '#eway-problems-body')).map((cells) => cells.join(' | '));
  assert.equal(problems.length, 1, problems.join('\n'));
  assert.match(problems[0], new RegExp(`${bad.invoice_number} \\| Vehicle number MH 12 is not in a form`));
  // Left out, the file of the other one is saved.
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#eway-save-rest')]);
  const file = JSON.parse(fs.readFileSync(await download.path(), 'utf8'));
  assert.equal(file.version, '1.0.0621');
  assert.deepEqual(file.billLists.map((b) => b.docNo), [good.invoice_number]);
  assert.equal(file.billLists[0].vehicleNo, 'MH12AB1234');

  // The portal's answer pasted on the document.
  await page.click(`#history-table-body button[data-action="record-eway-bill"][data-id="${good.id}"]`);
  await page.waitForSelector('#eway-answer-modal', { state: 'visible' });
  await page.fill('#eway_answer', 'E-Way Bill No: 381001234567 Generated Date: 10/04/2026 11:20:00 AM Valid Upto: 11/04/2026 11:59:00 PM');
  mark = await loadMark(page);
  await page.click('button:has-text("Record e-way bill")');
  await waitForRows(page, '#history-table-body', 1, { after: mark });
  assert.ok((await page.textContent('#history-table-body')).includes(bad.invoice_number));
  const stored = await api(env.server.baseUrl, 'GET', `/api/documents/${good.id}`);
  assert.deepEqual([stored.eway_bill.number, stored.eway_bill.date, stored.eway_bill.valid_until],
    ['381001234567', '2026-04-10 11:20', '2026-04-11 23:59']);
});

test('e-invoicing: a lower-case prefix is told in the company setting, and the ticked invoices make the INV-01 file', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await openFromSidebar(page, 'Company Setup', 'Company & Multi-Company Settings');
  await page.fill('#set_invoice_prefix', 'inv-');
  assert.equal(await page.isVisible('#set_einvoice_warning'), false, 'no warning while e-invoicing does not apply');
  await page.check('#set_einvoice_applies');
  await waitForText(page, '#set_einvoice_warning', 'The invoice prefix has lower-case letters: the invoice registration portal takes document numbers in upper case only. Write the prefix in capitals.');
  await page.fill('#set_invoice_prefix', 'INV-');
  assert.equal(await page.isVisible('#set_einvoice_warning'), false, 'no warning for capitals');

  const profile = await api(env.server.baseUrl, 'GET', '/api/profile');
  await api(env.server.baseUrl, 'POST', '/api/companies',
    { ...profile, pin_code: '411001', city: 'Pune', einvoice_applies: true });
  // The customer as it is stored now (an earlier test saved it again since it was seeded).
  const bangalore = (await api(env.server.baseUrl, 'GET', '/api/customers')).find((c) => c.id === master.bangalore.id);
  await api(env.server.baseUrl, 'POST', '/api/customers', { ...bangalore, pin_code: '560001', city: 'Bengaluru' });
  const invoice = await store({ date: await page.evaluate(() => new Date().toLocaleDateString('en-CA')),
    items: [{ id: 'item-1', description: 'Widget', hsn_sac: '847130', qty: 2, uom: 'NOS', price: 500, discount: 0,
      discount_type: 'flat', tax_rate: 18, taxable_value: 0, total: 0 }] });
  await page.keyboard.press('F6');
  await waitForText(page, '#page-title', 'Document Register');
  await page.waitForSelector(`#history-table-body input[data-id="${invoice.id}"]`);
  await page.check(`#history-table-body input[data-id="${invoice.id}"]`);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('button:has-text("E-invoice file")')]);
  const file = JSON.parse(fs.readFileSync(await download.path(), 'utf8'));
  assert.equal(file.length, 1);
  assert.deepEqual([file[0].Version, file[0].DocDtls.No, file[0].TranDtls.SupTyp, file[0].BuyerDtls.Gstin],
    ['1.1', invoice.invoice_number, 'B2B', master.bangalore.gstin]);
});
