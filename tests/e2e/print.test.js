// The print layout: sheet variants built from document fixtures, the images
// it accepts, opening stored documents, and what the print style sheet puts
// on paper.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForDialog, isVisible, printPdf, pdfText } = require('./harness');

let app;

const PROFILE = {
  company_name: 'Shree Ganesh Traders', business_address: '14 Market Yard, Pune', company_phone: '9822012345',
  company_email: 'accounts@ganeshtraders.in', gstin: '27AAPFU0939F1ZV', pan: 'AAPFU0939F',
  state_name: 'Maharashtra', state_code: '27', logo: '', signature: '',
};

// A 1 x 1 transparent PNG.
const PNG = 'data:image/png;base64,iVBORw0KGgoAAAANSUhEUgAAAAEAAAABCAQAAAC1HAwCAAAAC0lEQVR42mNkYAAAAAYAAjCB0C8AAAAASUVORK5CYII=';

function invoice(overrides = {}) {
  return {
    doc_type: 'sale_invoice', invoice_number: 'INV-0042', date: '2026-04-10', due_date: '', ref_doc_no: '',
    reason: '', vehicle_no: '', customer_name: 'Walk-in Retail', customer_address: 'FC Road, Pune',
    customer_phone: '', customer_gstin: '', place_of_supply: 'Maharashtra ( 27 )',
    items: [
      { description: 'Widget', hsn_sac: '8471', qty: 2, uom: 'NOS', price: 500, taxable_value: 900, tax_rate: 18, total: 1062 },
      { description: 'Loose parts', hsn_sac: '', qty: 1.5, uom: 'KGS', price: 10, taxable_value: 15, tax_rate: 5, total: 15.75 },
    ],
    bank_details: '', amount_in_words: 'Rupees One Thousand Seventy Eight Only', total_taxable: 915,
    total_cgst: 81.38, total_sgst: 81.37, total_igst: 0, total_tax: 162.75, round_off: 0.25, grand_total: 1078,
    terms_conditions: '', notes: '', payment_type: 'Bank Transfer', cheque_utr_no: '',
    ...overrides,
  };
}

// Renders a document with the given profile and answers what the sheet shows.
function render(doc, profile = PROFILE) {
  return app.page.evaluate(([d, p]) => {
    currentProfile = p;
    renderPrintInvoice(d);
    openModal('print-modal'); // innerText follows the rendered layout only while shown
    const sheet = document.getElementById('printable-invoice');
    const shown = {
      text: sheet.innerText,
      title: sheet.querySelector('.inv-title').firstChild.textContent.trim(),
      caption: sheet.querySelector('.inv-caption').textContent,
      meta: Array.from(sheet.querySelectorAll('.inv-meta-row')).map((r) => r.firstChild.textContent),
      summary: Array.from(sheet.querySelectorAll('.inv-sum-row')).map((r) => Array.from(r.children).map((c) => c.textContent).join(' ')),
      cells: Array.from(sheet.querySelectorAll('.inv-items tbody tr')).map((r) => Array.from(r.cells).map((c) => c.textContent.trim())),
      images: Array.from(sheet.querySelectorAll('img')).map((i) => ({ cls: i.className, src: i.getAttribute('src'), attrs: i.getAttributeNames() })),
      terms: sheet.querySelector('.inv-terms-text').innerText,
      signSpace: !!sheet.querySelector('.inv-sign-space'),
      itemsTable: !!sheet.querySelector('.inv-items'),
    };
    closeModal('print-modal');
    return shown;
  }, [doc, profile]);
}

const env = useServerAndBrowser(async () => {
  app = await openApp(env.browser, env.server.baseUrl);
});

test('titles and party captions by document type', async () => {
  const cases = [
    ['sale_invoice', 'TAX INVOICE', 'Billed To (Customer):'],
    ['purchase_invoice', 'PURCHASE BILL', 'Paid / Vendor To (Supplier):'],
    ['quotation', 'QUOTATION / ESTIMATE', 'Billed To (Customer):'],
    ['delivery_challan', 'DELIVERY CHALLAN', 'Billed To (Customer):'],
    ['proforma', 'PROFORMA INVOICE', 'Billed To (Customer):'],
    ['purchase_order', 'PURCHASE ORDER', 'Billed To (Customer):'],
    ['sale_order', 'SALE ORDER', 'Billed To (Customer):'],
    ['job_work', 'JOB WORK CHALLAN', 'Billed To (Customer):'],
    ['credit_note', 'CREDIT NOTE', 'Billed To (Customer):'],
    ['debit_note', 'DEBIT NOTE', 'Billed To (Customer):'],
    ['inward_payment', 'PAYMENT RECEIPT (VOUCHER)', 'Billed To (Customer):'],
    ['outward_payment', 'PAYMENT VOUCHER', 'Paid / Vendor To (Supplier):'],
    ['something_else', 'TAX INVOICE', 'Billed To (Customer):'],
  ];
  for (const [type, title, caption] of cases) {
    const shown = await render(invoice({ doc_type: type }));
    assert.equal(shown.title, title, type);
    assert.equal(shown.caption, caption, type);
  }
});

test('intra-state sheets print CGST and SGST, inter-state sheets only IGST', async () => {
  const intra = await render(invoice());
  assert.deepEqual(intra.summary, [
    'Total Taxable Amount: ₹915.00', 'Central GST (CGST): ₹81.38', 'State GST (SGST): ₹81.37',
    'Total GST Tax: ₹162.75', 'Round Off: ₹0.25', 'Grand Total: ₹1078.00',
  ]);
  const inter = await render(invoice({ total_cgst: 0, total_sgst: 0, total_igst: 162.75 }));
  assert.deepEqual(inter.summary, [
    'Total Taxable Amount: ₹915.00', 'Integrated GST (IGST): ₹162.75',
    'Total GST Tax: ₹162.75', 'Round Off: ₹0.25', 'Grand Total: ₹1078.00',
  ]);
  // All taxes zero still counts as intra-state.
  const zero = await render(invoice({ total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0 }));
  assert.ok(zero.summary.includes('Central GST (CGST): ₹0.00'));
});

test('the state half of the tax is UTGST in a union territory without a legislature', async () => {
  const label = (summary) => summary[2].split(':')[0];
  const cases = [
    ['Chandigarh ( 04 )', '04', 'Union Territory GST (UTGST)'],
    ['Ladakh ( 38 )', '38', 'Union Territory GST (UTGST)'],
    ['38-Ladakh', '', 'Union Territory GST (UTGST)'],  // the code of the place, with no company code
    ['', '35', 'Union Territory GST (UTGST)'],          // no place: the company's state
    ['Delhi ( 07 )', '07', 'State GST (SGST)'],        // a territory with a legislature
    ['Puducherry ( 34 )', '34', 'State GST (SGST)'],
  ];
  for (const [place, code, expected] of cases) {
    const shown = await render(invoice({ place_of_supply: place }), { ...PROFILE, state_code: code });
    assert.equal(label(shown.summary), expected, `${place} | ${code}`);
  }
});

test('a reverse-charge document says the tax is payable on reverse charge', async () => {
  const reverse = await render(invoice({ reverse_charge: true }));
  assert.match(reverse.text, /Tax payable on reverse charge: Yes/);
  const forward = await render(invoice({ reverse_charge: false }));
  assert.doesNotMatch(forward.text, /reverse charge/);
});

test('the items table and the fallbacks for empty texts', async () => {
  const shown = await render(invoice());
  assert.deepEqual(shown.cells, [
    ['1', 'Widget', '8471', '2', 'NOS', '500.00', '900.00', '18%', '1062.00'],
    ['2', 'Loose parts', '-', '1.5', 'KGS', '10.00', '15.00', '5%', '15.75'],
  ]);
  assert.match(shown.text, /GSTIN: Unregistered \/ Consumer/);
  assert.match(shown.text, /Phone: N\/A/);
  assert.match(shown.text, /Bank & Payment Details:\s*N\/A/);
  assert.equal(shown.terms, 'Goods once sold will not be returned.');

  const terms = await render(invoice({ terms_conditions: 'Goods once sold will not be taken back.\nInterest @ 18% after due date.\nSubject to Pune jurisdiction.' }));
  assert.deepEqual(terms.terms.split('\n'), ['Goods once sold will not be taken back.',
    'Interest @ 18% after due date.', 'Subject to Pune jurisdiction.']);

  const blank = await render(invoice(), { logo: '', signature: '' });
  assert.match(blank.text, /Business Name/);
  assert.match(blank.text, /For Business Name/);
});

test('the document block lists optional fields only when they are filled', async () => {
  const bare = await render(invoice());
  assert.deepEqual(bare.meta, ['Doc No:', 'Date:']);
  const full = await render(invoice({ due_date: '2026-04-25', ref_doc_no: 'INV-0007', reason: 'Sales Return', vehicle_no: 'MH12AB1234' }));
  assert.deepEqual(full.meta, ['Doc No:', 'Date:', 'Due Date:', 'Original Ref No:', 'Reason:', 'Vehicle No:']);
  assert.match(full.text, /Due Date:\s*25 Apr 2026/);
  assert.match(full.text, /Date:\s*10 Apr 2026/);
});

test('a payment prints its particulars with Indian grouping and no tax summary', async () => {
  const shown = await render(invoice({
    doc_type: 'inward_payment', items: [], grand_total: 123456.5, payment_type: 'Cheque',
    cheque_utr_no: '', ref_doc_no: '', notes: '',
  }));
  assert.equal(shown.itemsTable, false);
  assert.deepEqual(shown.summary, []);
  assert.match(shown.text, /Amount Received\/Paid:\s*₹1,23,456.50/);
  assert.match(shown.text, /Payment Mode:\s*Cheque/);
  assert.match(shown.text, /Cheque \/ UTR No:\s*N\/A/);
  assert.match(shown.text, /Linked Reference:\s*On Account/);
  assert.doesNotMatch(shown.text, /Remarks:/);

  const fallback = await render(invoice({ doc_type: 'outward_payment', items: [], grand_total: 5000, payment_type: '', notes: 'Advance' }));
  assert.match(fallback.text, /Payment Mode:\s*Bank Transfer/);
  assert.match(fallback.text, /Remarks: Advance/);
});

test('only data:image addresses become logo and signature images', async () => {
  const cases = [
    { name: 'no images', logo: '', signature: '', expect: [] },
    { name: 'both images', logo: PNG, signature: PNG, expect: ['inv-logo', 'inv-signature'] },
    { name: 'remote address', logo: 'https://images.example.com/logo.png', signature: '', expect: [] },
    { name: 'script address', logo: 'javascript:alert(1)', signature: 'data:text/html,<script>alert(1)</script>', expect: [] },
    { name: 'plain text', logo: 'logo.png', signature: '   ', expect: [] },
  ];
  for (const c of cases) {
    const shown = await render(invoice(), { ...PROFILE, logo: c.logo, signature: c.signature });
    assert.deepEqual(shown.images.map((i) => i.cls), c.expect, c.name);
    assert.equal(shown.signSpace, !c.expect.includes('inv-signature'), `${c.name}: blank signing space`);
  }

  // A data URL that tries to break out of the attribute stays one attribute.
  const sneaky = PNG + '" onerror="alert(1)';
  const shown = await render(invoice(), { ...PROFILE, logo: sneaky, signature: '' });
  assert.equal(shown.images.length, 1);
  assert.deepEqual(shown.images[0].attrs.sort(), ['alt', 'class', 'src']);
  assert.equal(shown.images[0].src, sneaky);
  assert.ok(!app.requests.some((r) => r.url.includes('images.example.com')), 'no remote image was fetched');
  assert.deepEqual(app.dialogs, []);
});

test('user texts are placed as text, never as markup', async () => {
  const shown = await app.page.evaluate((doc) => {
    currentProfile = { company_name: '<b>Bold & Co</b>' };
    renderPrintInvoice(doc);
    const sheet = document.getElementById('printable-invoice');
    return { bold: sheet.querySelectorAll('b').length, name: sheet.querySelector('.inv-company-name').textContent };
  }, invoice({ customer_name: '<img src=x onerror=alert(1)>', items: [{ description: '<i>x</i>', qty: 1, uom: 'PCS', price: 1, taxable_value: 1, tax_rate: 0, total: 1 }] }));
  assert.equal(shown.bold, 0);
  assert.equal(shown.name, '<b>Bold & Co</b>');
  assert.equal(await app.page.$$eval('#printable-invoice img', (imgs) => imgs.length), 0);
});

test('a stored document opens in the print dialog; a missing one is reported', async () => {
  const company = (await api(env.server.baseUrl, 'GET', '/api/companies')).companies[0];
  await api(env.server.baseUrl, 'POST', '/api/companies', { ...company, company_name: 'Stored Print Co' });
  const body = {
    id: '', doc_type: 'quotation', invoice_number: '', date: '2026-05-01', due_date: '', customer_id: null,
    customer_name: 'Quote Party', customer_address: '', customer_phone: '', customer_gstin: '',
    customer_state: '', customer_state_code: '', place_of_supply: 'Goa ( 30 )', reverse_charge: false,
    delivery_mode: '', dispatch_through: '', transport_id: '', vehicle_no: '', trans_doc_no: '', trans_doc_date: '',
    distance_km: 0, bank_details: '', terms_conditions: '', notes: '', payment_type: 'Bank Transfer',
    payment_received: 0, ref_doc_no: '', ref_doc_date: '', reason: '', payment_mode: '', cheque_utr_no: '',
    status: 'Issued', items: [{ id: 'item-1', description: 'Survey', hsn_sac: '9983', qty: 1, uom: 'NOS', price: 1000,
      discount: 0, discount_type: 'percentage', tax_rate: 18, taxable_value: 0, total: 0 }],
    total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0, round_off: 0, grand_total: 0,
    amount_in_words: '', created_at: '', updated_at: '',
  };
  const saved = await api(env.server.baseUrl, 'POST', '/api/documents', body);

  const { page } = app;
  await page.evaluate(() => loadCompanies());
  await page.evaluate((id) => viewPrintDocument(id), saved.id);
  await page.waitForSelector('#print-modal', { state: 'visible' });
  const text = await page.innerText('#printable-invoice');
  assert.match(text, /QUOTATION \/ ESTIMATE/);
  assert.match(text, new RegExp(`Doc No:\\s*${saved.invoice_number}`));
  assert.match(text, /Stored Print Co/, 'the company of the moment of printing');
  assert.match(text, /Survey/);
  await page.click('#print-modal .modal-close');
  assert.equal(await isVisible(page, '#print-modal'), false);

  const before = app.dialogs.length;
  await page.evaluate(() => viewPrintDocument('doc-does-not-exist'));
  assert.equal(await waitForDialog(app, before + 1), 'Failed to load document: Document not found');
  assert.equal(await isVisible(page, '#print-modal'), false);
});

test('printing from the dialog puts only the sheet on paper', async () => {
  const { page } = app;
  await page.evaluate((doc) => {
    currentProfile = { company_name: 'Paper Test Traders', gstin: '27AAPFU0939F1ZV' };
    renderPrintInvoice(doc);
    openModal('print-modal');
  }, invoice());
  await page.emulateMedia({ media: 'print' });
  const layout = await page.evaluate(() => {
    const box = document.getElementById('printable-invoice').getBoundingClientRect();
    const shown = (sel) => {
      const el = document.querySelector(sel);
      const style = getComputedStyle(el);
      return style.display !== 'none' && style.visibility !== 'hidden';
    };
    return {
      left: box.left, top: box.top, sheet: shown('.inv-frame'),
      sidebar: shown('.sidebar'), header: shown('#print-modal .modal-header'), footer: shown('#print-modal .modal-footer'),
      topbar: shown('.topbar'),
    };
  });
  await page.emulateMedia({ media: null });
  assert.deepEqual(layout, { left: 0, top: 0, sheet: true, sidebar: false, header: false, footer: false, topbar: false });

  const text = pdfText(await printPdf(page, { format: 'A4' }));
  assert.match(text, /Paper Test Traders/);
  assert.match(text, /Rupees One Thousand Seventy Eight Only/);
  assert.doesNotMatch(text, /Print Preview|Save as PDF|Copperquill|Business Overview/);
  await page.evaluate(() => closePrintModal());
});
