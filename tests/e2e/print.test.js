// The print layout: sheet variants built from document fixtures, the images
// it accepts, opening stored documents, and what the print style sheet puts
// on paper.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, callInPage, waitForDialog, isVisible, printPdf, pdfText } = require('./harness');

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
  return app.page.evaluate(async ([d, p]) => {
    const { setCurrentProfile } = await import('/js/state.js');
    const { renderPrintInvoice } = await import('/js/print.js');
    const { openModal, closeModal } = await import('/js/dialogs.js');
    setCurrentProfile(p);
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
      terms: sheet.querySelector('.inv-terms-text') ? sheet.querySelector('.inv-terms-text').innerText : null,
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
    ['inward_payment', 'PAYMENT RECEIPT (VOUCHER)', 'Received From:'],
    ['outward_payment', 'PAYMENT VOUCHER', 'Paid To:'],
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
    'Total GST Tax: ₹162.75', 'Round Off: ₹0.25', 'Grand Total: ₹1,078.00',
  ]);
  const inter = await render(invoice({ total_cgst: 0, total_sgst: 0, total_igst: 162.75 }));
  assert.deepEqual(inter.summary, [
    'Total Taxable Amount: ₹915.00', 'Integrated GST (IGST): ₹162.75',
    'Total GST Tax: ₹162.75', 'Round Off: ₹0.25', 'Grand Total: ₹1,078.00',
  ]);
  // All taxes zero still counts as intra-state.
  const zero = await render(invoice({ total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0 }));
  assert.ok(zero.summary.includes('Central GST (CGST): ₹0.00'));
});

test('signed round-off and GST unit codes', async () => {
  const negative = await render(invoice({ round_off: -0.12, grand_total: 1077.88 }));
  assert.ok(negative.summary.includes('Round Off: −₹0.12'), negative.summary.join(' | '));
  const tiny = await render(invoice({ round_off: -0.001 }));
  assert.ok(tiny.summary.includes('Round Off: ₹0.00'), 'no minus sign on a zero');

  const units = await render(invoice({ items: [
    { description: 'Wheat', qty: 2, uom: 'QNT', price: 2500, taxable_value: 5000, tax_rate: 0, total: 5000 },
    { description: 'Rice', qty: 1, uom: 'qtl', price: 3000, taxable_value: 3000, tax_rate: 0, total: 3000 },
  ] }));
  assert.deepEqual(units.cells.map((c) => c[4]), ['QTL', 'QTL']);
});

test('the UPI QR code is printed only where a customer pays from it', async () => {
  const upi = { ...PROFILE, upi_id: 'ganesh@sbi' };
  const cases = [
    ['stored sale invoice', invoice({ id: 'doc-1' }), upi, true],
    ['stored proforma', invoice({ id: 'doc-1', doc_type: 'proforma' }), upi, true],
    ['quotation', invoice({ id: 'doc-1', doc_type: 'quotation' }), upi, false],
    ['not stored yet', invoice({ id: '' }), upi, false],
    ['no UPI id', invoice({ id: 'doc-1' }), PROFILE, false],
    ['paid in full', invoice({ id: 'doc-1', payment_received: 1078 }), upi, false],
    ['cancelled', invoice({ id: 'doc-1', status: 'Cancelled' }), upi, false],
    ['draft', invoice({ id: 'doc-1', status: 'Draft' }), upi, false],
  ];
  for (const [name, doc, profile, shown] of cases) {
    const qr = await app.page.evaluate(async ([d, p]) => {
      const { setCurrentProfile } = await import('/js/state.js');
      const { renderPrintInvoice } = await import('/js/print.js');
      setCurrentProfile(p);
      renderPrintInvoice(d);
      const img = document.querySelector('#printable-invoice .inv-upi-qr');
      return img ? { src: img.getAttribute('src'), caption: img.nextElementSibling.textContent } : null;
    }, [doc, profile]);
    assert.deepEqual(qr, shown ? { src: '/api/documents/doc-1/upi-qr.svg', caption: 'Scan to pay with any UPI app' } : null, name);
  }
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
    const head = await app.page.$$eval('#printable-invoice .inv-tax-summary thead th', (ths) => ths.map((t) => t.textContent));
    assert.ok(head.includes(/\((\w+)\)/.exec(expected)[1]), `the tax summary by rate names it too: ${head}`);
  }
});

test('every tax invoice says whether tax is payable on reverse charge', async () => {
  const reverse = await render(invoice({ reverse_charge: true }));
  assert.match(reverse.text, /Tax payable on reverse charge:\s*Yes/);
  const forward = await render(invoice({ reverse_charge: false }));
  assert.match(forward.text, /Tax payable on reverse charge:\s*No/);
  const quote = await render(invoice({ doc_type: 'quotation', reverse_charge: true }));
  assert.doesNotMatch(quote.text, /reverse charge/);
});

test('the items table and the fallbacks for empty texts', async () => {
  const shown = await render(invoice());
  assert.deepEqual(shown.cells, [
    ['1', 'Widget', '8471', '2', 'NOS', '500.00', '100.00', '900.00', '18%', '1,062.00'],
    ['2', 'Loose parts', '-', '1.5', 'KGS', '10.00', '0.00', '15.00', '5%', '15.75'],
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
  assert.deepEqual(bare.meta, ['Doc No:', 'Date:', 'Tax payable on reverse charge:']);
  const full = await render(invoice({ due_date: '2026-04-25', ref_doc_no: 'PO-17', reason: 'ignored', vehicle_no: 'MH12AB1234' }));
  assert.deepEqual(full.meta, ['Doc No:', 'Date:', 'Due Date:', 'Reference No:', 'Vehicle No:', 'Tax payable on reverse charge:']);
  const note = await render(invoice({ doc_type: 'debit_note', ref_doc_no: 'INV-0007', ref_doc_date: '2026-04-02', reason: 'Post Sale Discount' }));
  assert.deepEqual(note.meta, ['Doc No:', 'Date:', 'Original Invoice No:', 'Original Invoice Date:', 'Reason:', 'Tax payable on reverse charge:']);
  const quote = await render(invoice({ doc_type: 'quotation' }));
  assert.deepEqual(quote.meta, ['Doc No:', 'Date:'], 'no reverse-charge line outside tax invoices');
  const receipt = await render(invoice({ doc_type: 'inward_payment', items: [], due_date: '2026-04-25', vehicle_no: 'MH12AB1234' }));
  assert.deepEqual(receipt.meta, ['Doc No:', 'Date:']);
  assert.match(full.text, /Due Date:\s*25-04-2026/);
  assert.match(full.text, /Date:\s*10-04-2026/);
});

test('a payment prints its particulars with Indian grouping and no tax summary', async () => {
  const shown = await render(invoice({
    doc_type: 'inward_payment', items: [], grand_total: 123456.5, payment_type: 'Cheque',
    cheque_utr_no: '', ref_doc_no: '', notes: '',
  }));
  assert.equal(shown.itemsTable, false);
  assert.deepEqual(shown.summary, []);
  assert.match(shown.text, /Amount Received:\s*₹1,23,456.50/);
  assert.match(shown.text, /Payment Mode:\s*Cheque/);
  assert.match(shown.text, /Cheque \/ UTR No:\s*N\/A/);
  assert.match(shown.text, /Against Invoice:\s*On Account/);
  assert.equal(shown.terms, null, 'a receipt has no goods terms');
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
  const shown = await app.page.evaluate(async (doc) => {
    const { setCurrentProfile } = await import('/js/state.js');
    const { renderPrintInvoice } = await import('/js/print.js');
    setCurrentProfile({ company_name: '<b>Bold & Co</b>' });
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
  await callInPage(page, 'company.js', 'loadCompanies');
  await callInPage(page, 'print.js', 'viewPrintDocument', saved.id);
  await page.waitForSelector('#print-modal', { state: 'visible' });
  const text = await page.innerText('#printable-invoice');
  assert.match(text, /QUOTATION \/ ESTIMATE/);
  assert.match(text, new RegExp(`Doc No:\\s*${saved.invoice_number}`));
  assert.match(text, /Stored Print Co/, 'the company of the moment of printing');
  assert.match(text, /Survey/);
  await page.click('#print-modal .modal-close');
  assert.equal(await isVisible(page, '#print-modal'), false);

  const before = app.dialogs.length;
  await callInPage(page, 'print.js', 'viewPrintDocument', 'doc-does-not-exist');
  assert.equal(await waitForDialog(app, before + 1), 'Failed to load document: Document not found');
  assert.equal(await isVisible(page, '#print-modal'), false);
});

test('printing from the dialog puts only the sheet on paper', async () => {
  const { page } = app;
  await page.evaluate(async (doc) => {
    const { setCurrentProfile } = await import('/js/state.js');
    const { renderPrintInvoice } = await import('/js/print.js');
    const { openModal } = await import('/js/dialogs.js');
    setCurrentProfile({ company_name: 'Paper Test Traders', gstin: '27AAPFU0939F1ZV' });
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
  await callInPage(page, 'print.js', 'closePrintModal');
});

test('Save as PDF, WhatsApp and e-mail go through the desktop window when there is one', async () => {
  const { page } = app;
  const posted = await page.evaluate(async (doc) => {
    const { setCurrentProfile, setCustomers } = await import('/js/state.js');
    const { renderPrintInvoice, closePrintModal } = await import('/js/print.js');
    const { openModal } = await import('/js/dialogs.js');
    const messages = [];
    window.webkit = { messageHandlers: { copperquill: { postMessage: (m) => messages.push(JSON.parse(m)) } } };
    setCurrentProfile({ company_name: 'Shree Ganesh Traders', upi_id: 'ganesh@sbi' });
    setCustomers([{ id: 'cust-7', name: 'Walk-in Retail', email: 'walkin@example.in' }]);
    renderPrintInvoice(doc);
    openModal('print-modal');
    document.querySelector('#print-modal button[data-action="save-sheet-pdf"]').click();
    const pending = document.getElementById('print-saved-path').textContent;
    window.copperquill.pdfSaved('/home/asha/Documents/Copperquill/INV-42.pdf');
    const shown = {
      pending,
      path: document.getElementById('print-saved-path').textContent,
      folderButton: getComputedStyle(document.getElementById('print-open-folder')).display !== 'none',
    };
    document.getElementById('print-open-folder').click();
    document.querySelector('#print-modal button[data-action="share-sheet-whatsapp"]').click();
    document.querySelector('#print-modal button[data-action="share-sheet-mail"]').click();
    delete window.webkit;
    closePrintModal();
    return { messages, shown };
  }, invoice({ invoice_number: 'INV/42', customer_id: 'cust-7', customer_phone: '090000 00001', payment_received: 78 }));

  assert.deepEqual(posted.shown, { pending: 'Saving…', path: 'Saved to /home/asha/Documents/Copperquill/INV-42.pdf', folderButton: true });
  const summary = 'Sale Invoice INV/42 dated 10-04-2026\nAmount due: ₹1,000.00\nPay by UPI to ganesh@sbi\nShree Ganesh Traders';
  assert.deepEqual(posted.messages, [
    { action: 'save-pdf', file: 'Invoice-INV-42-Walk-in-Retail.pdf' },
    { action: 'open-folder', file: '/home/asha/Documents/Copperquill/INV-42.pdf' },
    { action: 'open-external', url: `https://wa.me/919000000001?text=${encodeURIComponent(summary)}` },
    { action: 'open-external', url: `mailto:walkin@example.in?subject=${encodeURIComponent('Sale Invoice INV/42')}&body=${encodeURIComponent(summary)}` },
  ]);
});

test("the desktop window's bridge is WebKitGTK's named handler or WebView2's channel, and none in a plain browser", async () => {
  const posted = await app.page.evaluate(async (doc) => {
    const { renderPrintInvoice, closePrintModal } = await import('/js/print.js');
    const { openModal } = await import('/js/dialogs.js');
    const { nativeBridge } = await import('/js/native.js');
    const saved = window.chrome;
    const sent = (install) => {
      const messages = [];
      install((m) => messages.push(JSON.parse(m)));
      renderPrintInvoice(doc);
      openModal('print-modal');
      document.querySelector('#print-modal button[data-action="save-sheet-pdf"]').click();
      closePrintModal();
      delete window.webkit;
      window.chrome = saved;
      return messages;
    };
    return {
      webview2: sent((post) => { window.chrome = { ...(saved || {}), webview: { postMessage: post } }; }),
      webkit: sent((post) => { window.webkit = { messageHandlers: { copperquill: { postMessage: post } } }; }),
      browser: nativeBridge(),
    };
  }, invoice({ invoice_number: 'INV/43', customer_name: 'Asha' }));
  const message = [{ action: 'save-pdf', file: 'Invoice-INV-43-Asha.pdf' }];
  assert.deepEqual(posted, { webview2: message, webkit: message, browser: null });
});

test('a PDF is named after the document type, number and party', async () => {
  const names = await app.page.evaluate(async () => {
    const { pdfFileName } = await import('/js/print.js');
    return [
    { doc_type: 'purchase_invoice', invoice_number: '101', customer_name: 'Supplier B' },
    { doc_type: 'purchase_invoice', invoice_number: '101', customer_name: 'Supplier A' },
    { doc_type: 'credit_note', invoice_number: 'CN/7', customer_name: '  Asha:Traders  ' },
    { doc_type: 'quotation', invoice_number: '', id: 'doc-9', customer_name: '' },
    ].map(pdfFileName);
  });
  assert.deepEqual(names, ['Purchase-101-Supplier-B.pdf', 'Purchase-101-Supplier-A.pdf', 'Credit-Note-CN-7-Asha-Traders.pdf',
    'Quotation-doc-9.pdf']);
});

test("a document of another company is shared with that company's name and UPI id", async () => {
  const summary = await app.page.evaluate(async (doc) => {
    const state = await import('/js/state.js');
    const { shareSummary } = await import('/js/share.js');
    const saved = { profile: state.currentProfile, companies: state.companiesList, active: state.activeCompanyId };
    state.setCurrentProfile({ company_name: 'Shree Ganesh Traders', upi_id: 'ganesh@sbi' });
    state.setCompanies([{ id: 'comp-2', company_name: 'Laxmi Stores', upi_id: 'laxmi@upi' }], 'comp-1');
    const text = shareSummary(doc);
    state.setCurrentProfile(saved.profile);
    state.setCompanies(saved.companies, saved.active);
    return text;
  }, invoice({ invoice_number: 'LS-7', company_id: 'comp-2' }));
  assert.match(summary, /Pay by UPI to laxmi@upi\nLaxmi Stores$/);
});

test('WhatsApp numbers get the country code once', async () => {
  const cases = [['9000000001', '919000000001'], ['+91 90000 00001', '919000000001'], ['09000000001', '919000000001'],
    ['919000000001', '919000000001'], ['', ''], ['n/a', '']];
  for (const [phone, expected] of cases) {
    assert.equal(await callInPage(app.page, 'share.js', 'whatsappNumber', phone), expected, phone);
  }
});

test('in a plain browser Save as PDF falls back to the print dialog', async () => {
  const { page } = app;
  const printed = await page.evaluate(async (doc) => {
    const { renderPrintInvoice, savePrintedPdf } = await import('/js/print.js');
    let calls = 0;
    const original = window.print;
    window.print = () => { calls += 1; };
    renderPrintInvoice(doc);
    savePrintedPdf();
    window.print = original;
    return calls;
  }, invoice());
  assert.equal(printed, 1);
});
