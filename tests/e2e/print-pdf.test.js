// Each kind of printed document, stored through the server, opened in the
// print dialog and printed to PDF; the PDF's text (whitespace collapsed, so
// line wraps do not matter) must carry what the kind requires.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { useServerAndBrowser, api, openApp, printPdf, callInPage } = require('./harness');
const { seedMasterData, DOCUMENT_KEYS } = require('./fixtures');

let app;
let master;

const env = useServerAndBrowser(async () => {
  master = await seedMasterData(env.server.baseUrl);
  app = await openApp(env.browser, env.server.baseUrl);
  await callInPage(app.page, 'company.js', 'loadCompanies');
});

// Widget: 2 x 500 less 10 % = 900 at 18 %; Copper Cable: 3 x 42.50 less ₹7.50 = 120 at 12 %.
function lines() {
  const line = (id, description, hsn, qty, uom, price, discount, discountType, rate) => ({
    id, description, hsn_sac: hsn, qty, uom, price, discount, discount_type: discountType, tax_rate: rate,
    taxable_value: 0, total: 0,
  });
  return [
    line('item-1', 'Widget', '8471', 2, 'NOS', 500, 10, 'percentage', 18),
    line('item-2', 'Copper Cable', '8544', 3, 'MTR', 42.5, 7.5, 'flat', 12),
  ];
}

async function store(overrides) {
  const doc = Object.fromEntries(DOCUMENT_KEYS.map((k) => [k, '']));
  doc.settlements = [];
  doc.payments = [];
  doc.amount_tendered = 0;
  Object.assign(doc, {
    customer_id: master.walkIn.id, customer_name: 'Walk-in Retail', customer_address: 'Shop 3, FC Road, Pune',
    customer_phone: '9000000001', place_of_supply: 'Maharashtra ( 27 )', reverse_charge: false, distance_km: 0,
    payment_received: 0, status: 'Issued', doc_type: 'sale_invoice', date: '2026-04-10', due_date: '2026-04-25',
    bank_details: 'State Bank of India | A/C: 30012345678 | IFSC: SBIN0001234', items: lines(),
    total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0, round_off: 0, grand_total: 0,
    ...overrides,
  });
  return api(env.server.baseUrl, 'POST', '/api/documents', doc);
}

// Opens a stored document in the print dialog, picks the copy label, and
// answers the PDF's text with whitespace collapsed.
async function printed(id, copy) {
  const { page } = app;
  await callInPage(page, 'print.js', 'viewPrintDocument', id);
  await page.waitForSelector('#print-modal', { state: 'visible' });
  if (copy) await page.selectOption('#print-copy-label', copy);
  await page.waitForFunction(() => [...document.querySelectorAll('#printable-invoice .inv-upi-qr, #printable-invoice .inv-einvoice-qr')]
    .every((qr) => qr.complete && qr.naturalWidth > 0));
  const pdf = await printPdf(page, { format: 'A4' });
  await callInPage(page, 'print.js', 'closePrintModal');
  return { pdf, text: rowText(pdf) };
}

// The PDF's text row by row (pdftotext -layout keeps a table row on one
// line, where reading order may give a table column by column), white space
// collapsed so that wraps and column gaps do not matter.
function rowText(pdf) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'copperquill-pdf-'));
  try {
    fs.writeFileSync(path.join(dir, 'sheet.pdf'), pdf);
    return execFileSync('pdftotext', ['-layout', '-enc', 'UTF-8', path.join(dir, 'sheet.pdf'), '-'], { encoding: 'utf8' })
      .replace(/\s+/g, ' ');
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

function includesAll(text, wanted, label) {
  for (const w of wanted) assert.ok(text.includes(w), `${label}: "${w}" not in: ${text}`);
}

function includesNone(text, unwanted, label) {
  for (const w of unwanted) assert.ok(!text.includes(w), `${label}: "${w}" printed in: ${text}`);
}

// The QR codes zbarimg finds on the PDF's first page.
function qrCodesOn(pdf) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'copperquill-qr-'));
  try {
    fs.writeFileSync(path.join(dir, 'sheet.pdf'), pdf);
    execFileSync('pdftoppm', ['-r', '200', '-f', '1', '-l', '1', '-gray', path.join(dir, 'sheet.pdf'), path.join(dir, 'page')]);
    const image = fs.readdirSync(dir).find((f) => f.startsWith('page'));
    try {
      return execFileSync('zbarimg', ['--raw', '-q', path.join(dir, image)], { encoding: 'utf8' }).trim().split('\n');
    } catch (e) {
      return []; // zbarimg ends with status 4 when it finds nothing
    }
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('intra-state tax invoice: lines with discounts, tax summary by rate, reverse charge, UPI QR', async () => {
  const doc = await store({});
  const { pdf, text } = await printed(doc.id);
  includesAll(text, [
    'TAX INVOICE', 'Original for Recipient', 'Shree Ganesh Traders', `Doc No: ${doc.invoice_number}`,
    'Date: 10-04-2026', 'Due Date: 25-04-2026', 'Place of Supply: Maharashtra ( 27 )',
    'Tax payable on reverse charge: No',
    // # description HSN qty unit rate discount taxable GST% total
    '1 Widget 8471 2 NOS 500.00 100.00 900.00 18% 1,062.00',
    '2 Copper Cable 8544 3 MTR 42.50 7.50 120.00 12% 134.40',
    // rate, taxable, CGST rate+amount, SGST rate+amount, IGST rate+amount, total tax
    '12% 120.00 6% 7.20 6% 7.20 - - 14.40',
    '18% 900.00 9% 81.00 9% 81.00 - - 162.00',
    'Total 1,020.00 88.20 88.20 0.00 176.40',
    'Central GST (CGST): ₹88.20', 'State GST (SGST): ₹88.20', 'Round Off: −₹0.40', 'Grand Total: ₹1,196.00',
    'Rupees One Thousand One Hundred Ninety Six Only', 'Scan to pay with any UPI app',
  ], 'intra-state');
  includesNone(text, ['IGST): ', 'DRAFT', 'CANCELLED'], 'intra-state');
  const due = doc.grand_total.toFixed(2);
  assert.deepEqual(qrCodesOn(pdf), [
    `upi://pay?pa=ganeshtraders@sbi&pn=Shree%20Ganesh%20Traders&am=${due}&cu=INR&tn=${encodeURIComponent(doc.invoice_number)}`,
  ]);
});

test('inter-state tax invoice prints IGST by rate and the chosen copy label', async () => {
  const doc = await store({
    customer_id: master.bangalore.id, customer_name: 'Bangalore Tools Pvt Ltd', customer_gstin: '29AABCB1234C1ZA',
    place_of_supply: 'Karnataka ( 29 )',
  });
  const { text } = await printed(doc.id, 'Duplicate for Transporter');
  includesAll(text, [
    'Duplicate for Transporter', 'GSTIN: 29AABCB1234C1ZA', 'Place of Supply: Karnataka ( 29 )',
    '12% 120.00 - - - - 12% 14.40 14.40', '18% 900.00 - - - - 18% 162.00 162.00',
    'Integrated GST (IGST): ₹176.40', 'Tax payable on reverse charge: No',
  ], 'inter-state');
  includesNone(text, ['Original for Recipient', 'Central GST'], 'inter-state');
});

test('a reverse-charge invoice says tax is payable on reverse charge', async () => {
  const doc = await store({ reverse_charge: true });
  const { text } = await printed(doc.id, 'Triplicate for Supplier');
  includesAll(text, ['Tax payable on reverse charge: Yes', 'Triplicate for Supplier'], 'reverse charge');
});

test('a credit note prints the original invoice, its date and the reason', async () => {
  const doc = await store({ doc_type: 'credit_note', ref_doc_no: 'INV-0007', ref_doc_date: '2026-04-02', reason: 'Sales Return' });
  const { text } = await printed(doc.id);
  includesAll(text, [
    'CREDIT NOTE', 'Original Invoice No: INV-0007', 'Original Invoice Date: 02-04-2026', 'Reason: Sales Return',
    'Tax payable on reverse charge: No',
  ], 'credit note');
  includesNone(text, ['Scan to pay'], 'credit note');
});

test('a payment prints as a receipt without invoice-only parts', async () => {
  const doc = await store({
    doc_type: 'inward_payment', items: [], payment_received: 25000, payment_mode: 'Cheque', payment_type: 'Cheque',
    cheque_utr_no: '004512', ref_doc_no: 'INV-0042', terms_conditions: 'Goods once sold will not be taken back.',
  });
  const { text } = await printed(doc.id);
  includesAll(text, [
    'PAYMENT RECEIPT', 'Received From: Walk-in Retail', 'Amount Received: ₹25,000.00', 'Payment Mode: Cheque',
    'Cheque / UTR No: 004512', 'Against Invoice: INV-0042', 'Rupees Twenty Five Thousand Only',
  ], 'receipt');
  includesNone(text, ['Due Date', 'Place of Supply', 'Terms & Conditions', 'Goods once sold', 'reverse charge',
    'Scan to pay', 'HSN'], 'receipt');
});

test('drafts and cancelled documents carry a watermark and no payment QR', async () => {
  const draft = await store({ status: 'Draft' });
  const cancelled = await store({ status: 'Cancelled' });
  const cases = [[draft, 'DRAFT', 'CANCELLED'], [cancelled, 'CANCELLED', 'DRAFT']];
  for (const [doc, mark, other] of cases) {
    const { pdf, text } = await printed(doc.id);
    includesAll(text, [mark, 'TAX INVOICE'], mark);
    includesNone(text, [other, 'Scan to pay'], mark);
    assert.deepEqual(qrCodesOn(pdf), [], mark);
  }
});

// What a sale's lines supply decides its title, and the lines that bear no
// GST say which they are; a non-GST line stays out of the tax summary.
test('bills of supply: untaxed lines only, and beside taxable ones', async () => {
  const line = (id, description, hsn, price, rate, kind) => ({
    id, description, hsn_sac: hsn, qty: 1, uom: 'NOS', price, discount: 0, discount_type: 'flat', tax_rate: rate,
    supply_kind: kind, taxable_value: 0, total: 0,
  });
  const cases = [
    {
      name: 'bill of supply',
      items: [line('l1', 'Fresh Vegetables', '0709', 1200, 0, 'exempt'), line('l2', 'Petrol', '2710', 800, 0, 'non_gst')],
      title: 'BILL OF SUPPLY',
      wanted: ['Fresh Vegetables (Exempt)', 'Petrol (Non-GST supply)', '1,200.00 Exempt 1,200.00',
        '800.00 Non-GST 800.00', '0% 1,200.00', 'Grand Total: ₹2,000.00'],
      unwanted: ['TAX INVOICE', 'INVOICE-CUM-BILL', '0% 2,000.00'],
    },
    {
      name: 'invoice-cum-bill of supply',
      items: [line('l1', 'Widget', '8471', 1000, 18, ''), line('l2', 'Unbranded Rice', '1006', 500, 0, '')],
      title: 'INVOICE-CUM-BILL OF SUPPLY',
      wanted: ['Unbranded Rice (Nil rated)', '500.00 Nil 500.00', '18% 1,000.00 9% 90.00 9% 90.00',
        'Grand Total: ₹1,680.00'],
      unwanted: ['TAX INVOICE', 'Widget ('],
    },
  ];
  for (const c of cases) {
    const doc = await store({ items: c.items });
    const { text } = await printed(doc.id);
    includesAll(text, [c.title, ...c.wanted], c.name);
    includesNone(text, c.unwanted, c.name);
  }
});

// An export prints the endorsement of its kind, the destination, shipping
// bill and foreign value, and IGST heads (at 0 under bond, never CGST/SGST).
test('exports: endorsement, shipping bill and IGST heads even at 0', async () => {
  const exportDoc = (exportType, extra = {}) => store({
    customer_id: null, customer_name: 'Gulf Stores LLC', customer_address: 'Deira, Dubai', customer_gstin: '',
    place_of_supply: 'Other Countries ( 96 )', export_type: exportType, shipping_bill_no: '4567890',
    shipping_bill_date: '2026-04-12', port_code: 'INNSA1', export_country: 'United Arab Emirates', ...extra,
  });
  const cases = [
    {
      name: 'under bond',
      doc: await exportDoc('WOPAY', { export_currency: 'AED', foreign_value: 4400.5 }),
      wanted: ['SUPPLY MEANT FOR EXPORT UNDER BOND OR LETTER OF UNDERTAKING WITHOUT PAYMENT OF INTEGRATED TAX',
        'Country of Destination: United Arab Emirates', 'Shipping Bill No: 4567890', 'Shipping Bill Date: 12-04-2026',
        'Port Code: INNSA1', 'Invoice Value in Foreign Currency: AED 4,400.50', 'Integrated GST (IGST): ₹0.00',
        'Total 1,020.00 0.00 0.00 0.00 0.00', 'Grand Total: ₹1,020.00'],
      unwanted: ['ON PAYMENT OF INTEGRATED TAX', 'Central GST', 'State GST'],
    },
    {
      name: 'with IGST',
      doc: await exportDoc('WPAY'),
      wanted: ['SUPPLY MEANT FOR EXPORT ON PAYMENT OF INTEGRATED TAX', 'Shipping Bill No: 4567890',
        'Integrated GST (IGST): ₹176.40'],
      unwanted: ['UNDER BOND', 'Central GST', 'Foreign Currency'],
    },
  ];
  for (const c of cases) {
    const { text } = await printed(c.doc.id);
    includesAll(text, ['TAX INVOICE', ...c.wanted], c.name);
    includesNone(text, c.unwanted, c.name);
  }
});

test('delivery and dispatch addresses, and an unregistered buyer of ₹50,000 or more', async () => {
  await api(env.server.baseUrl, 'POST', '/api/companies', { ...master.company, city: 'Pune', pin_code: '411037' });
  await callInPage(app.page, 'company.js', 'loadCompanies');
  const shipped = await store({
    ship_to: { name: 'Nashik Depot', gstin: '27AAPFU0939F1ZV', address: 'Plot 4, Ambad MIDC', city: 'Nashik',
      pin_code: '422010', state_code: '27' },
    dispatch_from: { name: 'Vapi Warehouse', gstin: '', address: 'Gala 12, GIDC', city: 'Vapi',
      pin_code: '396195', state_code: '24' },
  });
  const { text } = await printed(shipped.id);
  // Captions print in capitals.
  includesAll(text, ['Pune - 411037', 'SHIP TO (ADDRESS OF DELIVERY):', 'Nashik Depot', 'Plot 4, Ambad MIDC', 'Nashik - 422010',
    'GSTIN: 27AAPFU0939F1ZV', 'DISPATCH FROM:', 'Vapi Warehouse', 'Gala 12, GIDC', 'Vapi - 396195',
    'State: Gujarat (24)'], 'addresses');

  const large = await store({
    customer_state: 'Goa ( 30 )', place_of_supply: 'Goa ( 30 )',
    items: [{ id: 'l1', description: 'Laptop', hsn_sac: '8471', qty: 1, uom: 'NOS', price: 50000, discount: 0,
      discount_type: 'flat', tax_rate: 18, taxable_value: 0, total: 0 }],
  });
  const big = await printed(large.id);
  includesAll(big.text, ['Shop 3, FC Road, Pune', 'State: Goa (30)', 'GSTIN: Unregistered / Consumer',
    'SHIP TO (ADDRESS OF DELIVERY): Same as the recipient\'s address above'], 'unregistered at 50,000');
  const small = await printed((await store({ customer_state: 'Goa ( 30 )', place_of_supply: 'Goa ( 30 )' })).id);
  includesNone(small.text, ['SHIP TO', 'DISPATCH FROM'], 'a small sale to the same buyer');
});

test('cess on a line prints on the line, in the tax summary and in the totals', async () => {
  const doc = await store({
    items: [{ id: 'l1', description: 'Aerated Drink', hsn_sac: '2202', qty: 10, uom: 'NOS', price: 300, discount: 0,
      discount_type: 'flat', tax_rate: 28, cess_rate: 12, taxable_value: 0, total: 0 }],
  });
  const { text } = await printed(doc.id);
  includesAll(text, ['Cess: 360.00', 'Cess (₹)', '28% 3,000.00 14% 420.00 14% 420.00 - - 360.00 1,200.00',
    'Compensation Cess: ₹360.00', 'Total GST Tax: ₹1,200.00', 'Grand Total: ₹4,200.00'], 'cess');
});

// A token of the portal's form (header.payload.signature, base64url); the
// program keeps and draws it as returned.
function token(claims) {
  const part = (text) => Buffer.from(text).toString('base64url');
  return `${part('{"alg":"RS256","typ":"JWT"}')}.${part(JSON.stringify(claims))}.${part('test-signature')}`;
}

test('an e-invoice prints its IRN, acknowledgement and the QR of the signed text, and the e-way bill', async () => {
  const profile = await api(env.server.baseUrl, 'GET', '/api/profile');
  const doc = await store({
    customer_id: master.bangalore.id, customer_name: master.bangalore.name, customer_gstin: master.bangalore.gstin,
    place_of_supply: 'Karnataka ( 29 )', distance_km: 150,
  });
  const irn = 'a'.repeat(32) + 'b'.repeat(32);
  const dmy = doc.date.split('-').reverse().join('/');
  const signedQr = token({ data: JSON.stringify({ SellerGstin: profile.gstin, DocNo: doc.invoice_number, DocTyp: 'INV', DocDt: dmy, Irn: irn }) });
  const answer = await api(env.server.baseUrl, 'POST', '/api/einvoices/answer',
    [{ AckNo: 112610000012345, AckDt: '2026-04-10 11:05:00', Irn: irn, SignedQRCode: signedQr, Status: 'ACT' }]);
  assert.equal(answer.stored, 1, JSON.stringify(answer));
  await api(env.server.baseUrl, 'POST', `/api/documents/${doc.id}/eway-bill`,
    { answer: 'E-Way Bill No: 381001234567 Generated Date: 10/04/2026 11:20:00 AM' });

  const { pdf, text } = await printed(doc.id);
  includesAll(text, [`IRN: ${irn}`, 'Ack No: 112610000012345', 'Ack Date: 2026-04-10 11:05:00',
    'E-Way Bill No: 381001234567', 'E-Way Bill Valid Until: 2026-04-11 23:59'], 'e-invoice');
  assert.ok(qrCodesOn(pdf).includes(signedQr), 'the signed QR text is drawn as returned');
});
