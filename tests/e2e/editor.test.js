// The document editor as a user drives it: a sale invoice from F8 to the
// printed sheet, edits of a stored document, the form's type handling,
// validation, payments, and the answers it must not trust.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const {
  useServerAndBrowser, api, openApp, waitForText, waitUntil, waitForDialog, waitForSaved, isVisible, printPdf, pdfText, waitForPageIdle, callInPage, startInPage, readInPage, routeNow } = require('./harness');
const { seedMasterData, DOCUMENT_KEYS, EDITOR_GST_KEYS } = require('./fixtures');

let seed;

const env = useServerAndBrowser(async () => {
  seed = await seedMasterData(env.server.baseUrl);
});

// With E2E_SCREENSHOT_DIR set, pictures of what the user sees are kept there
// for a person to look at.
function artifactPath(name) {
  const dir = process.env.E2E_SCREENSHOT_DIR;
  if (!dir) return null;
  fs.mkdirSync(dir, { recursive: true });
  return path.join(dir, name);
}

async function screenshot(page, name, options = {}) {
  const file = artifactPath(name);
  if (file) await page.screenshot({ path: file, ...options });
}

const row = (i) => `#items-table-body tr:nth-child(${i})`;
const localDate = (days = 0) => {
  const d = new Date();
  d.setDate(d.getDate() + days);
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};
const postedDocuments = (app) => app.requests.filter((r) => r.method === 'POST' && new URL(r.url).pathname === '/api/documents');
const calculateRequests = (app) => app.requests.filter((r) => new URL(r.url).pathname === '/api/calculate');

async function newDocument(page, key = 'F8') {
  await page.keyboard.press(key);
  // Work left in the editor is discarded when the page asks (the question
  // itself: counter.test.js and lifecycle.test.js).
  if (await page.isVisible('#ask-modal')) await page.click('#ask-yes');
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
}

// Fills the two lines of the worked example: 2 x 500 less 10 % at 18 %, and
// 3 x 33.33 less a flat 5 at 5 %.
async function fillExampleLines(page) {
  await page.fill(`${row(1)} .line-desc`, 'widget');
  await page.fill(`${row(1)} .line-qty`, '2');
  await page.fill(`${row(1)} .line-discount`, '10');
  await page.click('text=Add Line Item');
  await page.fill(`${row(2)} .line-desc`, 'Installation service');
  await page.fill(`${row(2)} .line-hsn`, '998729');
  await page.fill(`${row(2)} .line-qty`, '3');
  await page.fill(`${row(2)} .line-price`, '33.33');
  await page.fill(`${row(2)} .line-discount`, '5');
  await page.click(`${row(2)} .discount-toggle`);
  await page.selectOption(`${row(2)} .line-rate`, '5');
}

const breakupRows = (page) => page.$$eval('#voucher-tax-breakup-body tr', (rows) =>
  rows.map((r) => Array.from(r.cells).map((c) => c.textContent.trim())));

test('a sale invoice from F8 to the register: live figures, intra- then inter-state, saved and numbered', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const preview = await api(env.server.baseUrl, 'GET', '/api/next-invoice-number?type=sale_invoice');
  await newDocument(page);

  assert.equal(await page.inputValue('#doc_invoice_number'), preview.next_invoice_number);
  assert.equal(await page.inputValue('#doc_date'), localDate());
  assert.equal(await page.inputValue('#doc_due_date'), localDate(), 'due at once while no party is chosen');
  assert.equal(await page.inputValue('#place_of_supply'), 'Maharashtra ( 27 )', 'home state of the company');
  assert.equal(await page.inputValue('#doc_bank_details'),
    'State Bank of India | A/C: 30012345678 | IFSC: SBIN0001234 | UPI: ganeshtraders@sbi');
  assert.equal(await page.inputValue('#doc_terms_conditions'), 'Payment within 15 days.');

  await page.selectOption('#party_select', seed.walkIn.id);
  assert.equal(await page.inputValue('#party_name'), 'Walk-in Retail');
  assert.equal(await page.inputValue('#party_phone'), '9000000001');
  assert.equal(await page.inputValue('#party_address'), 'Shop 3, FC Road, Pune');

  // The description box suggests the products; typing a product's name in
  // another letter case takes its code, unit, price and rate.
  const suggestions = await page.$$eval('#products-datalist option', (opts) => opts.map((o) => [o.value, o.label]));
  assert.deepEqual(suggestions, [['Widget', 'Widget (₹500.00)'], ['Copper Cable', 'Copper Cable (₹42.50)']]);
  await fillExampleLines(page);
  assert.equal(await page.inputValue(`${row(1)} .line-desc`), 'widget', 'the typed description stays');
  assert.equal(await page.inputValue(`${row(1)} .line-hsn`), '8471');
  assert.equal(await page.inputValue(`${row(1)} .line-uom`), 'NOS');
  assert.equal(await page.inputValue(`${row(1)} .line-price`), '500');
  assert.equal(await page.textContent(`${row(2)} .discount-toggle`), '₹');

  // Intra-state: 900 + 94.99 taxable; CGST = SGST = 81 + 2.37.
  await waitForText(page, '#calc-grandtotal', '₹1,162.00');
  await waitForText(page, '#calc-cgst', '₹83.37');
  assert.equal(await page.textContent('#calc-subtotal'), '₹994.99');
  assert.equal(await page.textContent('#calc-sgst'), '₹83.37');
  assert.equal(await page.textContent('#calc-roundoff'), '₹0.27');
  assert.equal(await page.textContent('#calc-words'), 'Rupees One Thousand One Hundred Sixty Two Only');
  assert.equal(await page.textContent('#tax-supply-badge'), 'Intra-State (CGST + SGST)');
  assert.equal(await isVisible(page, '#igst-row'), false);
  assert.equal(await page.textContent(`${row(1)} .line-total`), '₹1,062.00');
  assert.equal(await page.textContent(`${row(2)} .line-total`), '₹99.73');
  assert.deepEqual(await breakupRows(page), [
    ['GST @ 5%', '₹94.99', '₹2.37', '₹2.37', '₹0.00', '₹4.74'],
    ['GST @ 18%', '₹900.00', '₹81.00', '₹81.00', '₹0.00', '₹162.00'],
  ]);

  // Another place of supply makes it inter-state.
  await page.selectOption('#place_of_supply', 'Karnataka ( 29 )');
  await waitForText(page, '#tax-supply-badge', 'Inter-State (IGST)');
  await waitForText(page, '#calc-igst', '₹166.75');
  assert.equal(await page.getAttribute('#tax-supply-badge', 'class'), 'badge badge-warning');
  assert.equal(await isVisible(page, '#cgst-row'), false);
  assert.equal(await isVisible(page, '#sgst-row'), false);
  assert.equal(await page.textContent('#calc-roundoff'), '₹0.26');
  assert.equal(await page.textContent('#calc-grandtotal'), '₹1,162.00');
  assert.equal(await page.textContent(`${row(2)} .line-total`), '₹99.74');
  await screenshot(page, 'editor-sale-invoice.png', { fullPage: true });

  await page.keyboard.press('Alt+S');
  assert.equal(await waitForSaved(page), `Sale Invoice ${preview.next_invoice_number} saved`);
  assert.deepEqual(app.dialogs, []);

  const sent = JSON.parse(postedDocuments(app)[0].body);
  assert.deepEqual(Object.keys(sent), [...DOCUMENT_KEYS, ...EDITOR_GST_KEYS, 'revision']);
  assert.equal(sent.revision, 0, 'a new document names no revision');
  assert.equal(sent.reason, '', 'a sale invoice carries no note reason');
  assert.equal(sent.customer_id, seed.walkIn.id);

  const stored = await api(env.server.baseUrl, 'GET', '/api/documents?type=sale_invoice');
  assert.equal(stored.length, 1);
  const [doc] = stored;
  assert.equal(doc.invoice_number, preview.next_invoice_number);
  assert.equal(doc.status, 'Issued');
  assert.equal(doc.customer_id, seed.walkIn.id);
  assert.equal(doc.place_of_supply, 'Karnataka ( 29 )');
  assert.deepEqual(doc.items.map((l) => l.description), ['widget', 'Installation service']);
  assert.equal(doc.total_igst, 166.75);
  assert.equal(doc.grand_total, 1162);
  const widget = (await api(env.server.baseUrl, 'GET', '/api/products')).find((p) => p.id === seed.widget.id);
  assert.equal(widget.current_stock, 8, 'the issued sale took two widgets out of stock');
  const next = await api(env.server.baseUrl, 'GET', '/api/next-invoice-number?type=sale_invoice');
  assert.notEqual(next.next_invoice_number, preview.next_invoice_number, 'the number was used up');

  // Reopened, the document shows its party, lines and figures, and a re-save
  // replaces it in place and keeps the link to the customer.
  await callInPage(page, 'editor/open.js', 'editDocument', doc.id);
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
  assert.equal(await page.inputValue('#party_select'), seed.walkIn.id);
  assert.equal(await page.inputValue('#doc_invoice_number'), doc.invoice_number);
  assert.equal(await page.inputValue('#place_of_supply'), 'Karnataka ( 29 )');
  assert.equal(await page.inputValue(`${row(2)} .line-desc`), 'Installation service');
  await waitForText(page, '#calc-igst', '₹166.75');

  await page.fill(`${row(2)} .line-qty`, '4');
  // 4 x 33.33 - 5 = 128.32, IGST 5 % = 6.42
  await waitForText(page, `${row(2)} .line-total`, '₹134.74');

  // The print preview shows the computed document with the company header.
  await page.click('text=Preview & Print');
  await page.waitForSelector('#print-modal', { state: 'visible' });
  const sheet = await page.textContent('#printable-invoice');
  for (const text of ['TAX INVOICE', 'Shree Ganesh Traders', 'GSTIN: 27AAPFU0939F1ZV', 'Walk-in Retail',
    'Installation service', 'Integrated GST (IGST):']) {
    assert.ok(sheet.includes(text), `the sheet shows ${text}`);
  }
  assert.ok(!sheet.includes('Central GST (CGST):'));
  await screenshot(page, 'print-preview.png');

  const printed = await printPdf(page, { format: 'A4', printBackground: true });
  const pdfFile = artifactPath('invoice.pdf');
  if (pdfFile) fs.writeFileSync(pdfFile, printed);
  const pdf = pdfText(printed);
  for (const text of ['TAX INVOICE', 'Shree Ganesh Traders', '14 Market Yard, Pune', 'Description of Goods / Services',
    'widget', 'Installation service', 'Total Taxable Amount:', 'Integrated GST (IGST):', 'Grand Total:',
    'Amount in Words:', 'Authorized Signatory']) {
    assert.ok(pdf.includes(text), `the PDF holds ${text}`);
  }
  assert.match(pdf, /Rupees One Thousand One Hundred/);
  for (const text of ['Tax Invoice Print Preview', 'Print / Save as PDF', 'Business Overview', 'Sale Invoice (F8)', 'Refresh']) {
    assert.ok(!pdf.includes(text), `the PDF leaves out ${text}`);
  }
  await page.keyboard.press('Escape');
  assert.equal(await isVisible(page, '#print-modal'), false);

  await page.click('text=Save & Issue Document');
  assert.equal(await waitForSaved(page), `Sale Invoice ${doc.invoice_number} saved`);
  const after = await api(env.server.baseUrl, 'GET', '/api/documents?type=sale_invoice');
  assert.equal(after.length, 1, 'replaced, not added');
  assert.equal(after[0].id, doc.id);
  assert.equal(after[0].customer_id, seed.walkIn.id, 'the link to the customer survives a re-save');
  assert.equal(after[0].items[1].qty, 4);
  const widgetAfter = (await api(env.server.baseUrl, 'GET', '/api/products')).find((p) => p.id === seed.widget.id);
  assert.equal(widgetAfter.current_stock, 8, 'a re-save moves no stock');
  assert.deepEqual(app.consoleErrors, []);
  await app.context.close();
});

test('a registered party from another state is inter-state by its GSTIN', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);
  await page.selectOption('#party_select', seed.bangalore.id);
  assert.equal(await page.inputValue('#party_gstin'), '29AABCB1234C1ZA');
  assert.equal(await page.inputValue('#place_of_supply'), 'Karnataka ( 29 )');
  await page.fill(`${row(1)} .line-desc`, 'Copper Cable');
  await page.fill(`${row(1)} .line-qty`, '10');
  // 425 at 12 % IGST = 51.00; 476.00 in all.
  await waitForText(page, '#calc-igst', '₹51.00');
  await waitForText(page, '#calc-grandtotal', '₹476.00');
  assert.equal(await page.textContent('#tax-supply-badge'), 'Inter-State (IGST)');
  await app.context.close();
});

test('the transporter: a saved one brings its id and is printed; another is typed with its own id', async () => {
  const vrl = await api(env.server.baseUrl, 'POST', '/api/transporters',
    { id: '', name: 'VRL Logistics', transport_id: '29AABCV1234F1ZX', vehicle_no: '', phone: '' });
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);
  assert.ok((await page.$$eval('#transporter-options option', (o) => o.map((x) => x.value))).includes('VRL Logistics'));
  await page.selectOption('#party_select', seed.bangalore.id);
  await page.fill(`${row(1)} .line-desc`, 'Copper Cable');
  await page.fill(`${row(1)} .line-qty`, '1');
  await waitForText(page, '#calc-grandtotal', '₹48.00'); // 47.60 rounded

  const transporter = async () => [await page.inputValue('#doc_transporter'), await page.inputValue('#doc_transport_id')];
  for (const [typed, shown, why] of [
    ['vrl logistics', ['VRL Logistics', vrl.transport_id], 'a saved name, any case: its record'],
    ['VRL Log', ['VRL Log', ''], 'no longer that transporter: the id it brought goes'],
    ['VRL Logistics', ['VRL Logistics', vrl.transport_id], 'picked again'],
  ]) {
    await page.fill('#doc_transporter', typed);
    assert.deepEqual(await transporter(), shown, why);
  }
  await page.keyboard.press('Alt+S');
  const number = (await waitForSaved(page)).replace(/^Sale Invoice | saved$/g, '');
  const stored = () => api(env.server.baseUrl, 'GET', '/api/documents?type=sale_invoice')
    .then((list) => list.find((d) => d.invoice_number === number));
  const saved = await stored();
  assert.deepEqual([saved.dispatch_through, saved.transport_id], ['VRL Logistics', vrl.transport_id]);

  await callInPage(page, 'print.js', 'viewPrintDocument', saved.id);
  await page.waitForSelector('#print-modal', { state: 'visible' });
  const sheet = (await page.textContent('#printable-invoice')).replace(/\s+/g, ' ');
  assert.match(sheet, /Transporter:\s*VRL Logistics/);
  assert.match(sheet, new RegExp(`Transporter ID:\\s*${vrl.transport_id}`));
  await page.keyboard.press('Escape');

  // One not in the list: its name and the id typed by hand.
  await callInPage(page, 'editor/open.js', 'editDocument', saved.id);
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
  assert.deepEqual(await transporter(), ['VRL Logistics', vrl.transport_id], 'reopened as stored');
  await page.fill('#doc_transporter', 'Ramesh Tempo Service');
  await page.fill('#doc_transport_id', 'LR-7781');
  await page.keyboard.press('Alt+S');
  await waitForSaved(page);
  const edited = await stored();
  assert.deepEqual([edited.dispatch_through, edited.transport_id], ['Ramesh Tempo Service', 'LR-7781']);
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});

test('answers to superseded calculations are dropped', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);
  await page.selectOption('#party_select', seed.walkIn.id);
  await page.fill(`${row(1)} .line-desc`, 'Widget');
  await waitForText(page, '#calc-grandtotal', '₹590.00');

  // The inter-state request is held back until after the newer intra-state
  // one has been answered.
  await routeNow(page, '**/api/calculate', async (route) => {
    const body = route.request().postData() || '';
    if (body.includes('Karnataka')) {
      await new Promise((r) => setTimeout(r, 1200));
      await route.continue();
    } else {
      await route.continue();
    }
  });
  const slowAnswered = page.waitForEvent('requestfinished', {
    predicate: (r) => r.url().endsWith('/api/calculate') && (r.postData() || '').includes('Karnataka'),
    timeout: 10000,
  });
  await page.selectOption('#place_of_supply', 'Karnataka ( 29 )');
  await page.selectOption('#place_of_supply', 'Maharashtra ( 27 )');
  await slowAnswered;
  await waitForPageIdle(page);

  assert.equal(await page.textContent('#tax-supply-badge'), 'Intra-State (CGST + SGST)');
  assert.equal(await isVisible(page, '#igst-row'), false);
  assert.equal(await page.textContent('#calc-cgst'), '₹45.00');
  await app.context.close();
});

test('a slow number preview wipes nothing the user typed and never lands in a newer document', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  // Number previews are held until the test lets them through, so "slow"
  // does not depend on how busy the machine is.
  let gate = Promise.resolve();
  let release = () => {};
  const hold = () => { gate = new Promise((resolve) => { release = resolve; }); };
  await routeNow(page, '**/api/next-invoice-number?type=*', async (route) => {
    await gate;
    await route.continue();
  });
  const previewAnswered = (type) => page.waitForEvent('requestfinished', {
    predicate: (r) => r.url().includes(`next-invoice-number?type=${type}`),
  });

  // Typing straight after F8 is kept, and the number arrives beside it.
  hold();
  let answered = previewAnswered('sale_invoice');
  await page.keyboard.press('F8');
  await page.fill('#party_name', 'Quick Typist');
  assert.equal(await page.inputValue('#doc_invoice_number'), '', 'typed before the number arrived');
  release();
  await answered;
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
  assert.equal(await page.inputValue('#party_name'), 'Quick Typist');

  // A number typed before the preview arrives stays.
  hold();
  answered = previewAnswered('quotation');
  await startInPage(page, 'editor/open.js', 'startNewDocument', 'quotation');
  await page.click('#ask-yes'); // the typist's invoice is discarded
  await waitForText(page, '#doc-form-heading', 'New Quotation');
  await page.fill('#doc_invoice_number', 'QT-MANUAL-1');
  release();
  await answered;
  await waitForPageIdle(page);
  assert.equal(await page.inputValue('#doc_invoice_number'), 'QT-MANUAL-1');

  // F8 then F9: the sale number, answered last, stays out of the purchase bill.
  hold();
  answered = previewAnswered('sale_invoice');
  await page.keyboard.press('F8');
  await page.click('#ask-yes'); // the quotation typed above is discarded
  await page.keyboard.press('F9');
  await waitForText(page, '#doc-form-heading', 'New Purchase Invoice');
  release();
  await answered;
  await waitForPageIdle(page);
  assert.equal(await page.inputValue('#doc_type'), 'purchase_invoice');
  assert.equal(await page.textContent('#doc-form-heading'), 'New Purchase Invoice');
  assert.equal(await page.inputValue('#doc_invoice_number'), '', "a purchase bill waits for the supplier's number");
  await app.context.close();
});

test('a save the server refuses keeps the form and reports the server message', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);
  await page.fill('#party_name', 'Cash Customer');
  await page.fill(`${row(1)} .line-desc`, 'Widget');
  await routeNow(page, '**/api/documents', (route) => route.fulfill({
    status: 500,
    contentType: 'application/json; charset=utf-8',
    body: JSON.stringify({ error: 'Could not save data.json: disk full' }),
  }));
  const before = await api(env.server.baseUrl, 'GET', '/api/documents');
  await page.keyboard.press('Alt+S');
  assert.equal(await waitForDialog(app), 'Failed to save document: Could not save data.json: disk full');
  await waitForPageIdle(page);
  assert.equal(app.dialogs.length, 1, 'no success message follows');
  assert.equal(await isVisible(page, '#create-doc-view'), true);
  assert.equal(await page.inputValue('#party_name'), 'Cash Customer');
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/documents')).length, before.length);
  await app.context.close();
});

test('a second Alt+S while the first save is on its way stores the document once', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);
  await page.fill('#party_name', 'Impatient Customer');
  await page.fill(`${row(1)} .line-desc`, 'Widget');
  // The first save is held on its way until both key presses are in.
  let release;
  const gate = new Promise((resolve) => { release = resolve; });
  await routeNow(page, '**/api/documents', async (route) => {
    await gate;
    await route.continue();
  });
  await page.keyboard.press('Alt+S');
  await page.keyboard.press('Alt+S');
  release();
  assert.match(await waitForSaved(page), /^Sale Invoice .+ saved$/);
  await waitForPageIdle(page);
  assert.equal(postedDocuments(app).length, 1);
  assert.equal(app.dialogs.length, 0);
  const stored = (await api(env.server.baseUrl, 'GET', '/api/documents')).filter((d) => d.customer_name === 'Impatient Customer');
  assert.equal(stored.length, 1);
  await app.context.close();
});

test('validation refuses incomplete documents before sending anything', async () => {
  const cases = [
    { name: 'no party', party: '', lines: ['Widget'], message: 'Please enter Party Name.' },
    { name: 'blank party', party: '   ', lines: ['Widget'], message: 'Please enter Party Name.' },
    { name: 'first line without description', party: 'A', lines: [''], message: 'Please add at least one line item with a description.' },
    { name: 'only a later line described', party: 'A', lines: ['', 'Widget'], message: 'Please add at least one line item with a description.' },
  ];
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  // Each case leaves unsaved work behind; newDocument discards it.
  for (const [i, c] of cases.entries()) {
    await newDocument(page);
    await page.fill('#party_name', c.party);
    // On credit: a bill paid at the counter needs no name (it is a cash sale),
    // one on credit names who owes it.
    await page.click('[data-action="bill-pay-credit"]');
    for (const [n, text] of c.lines.entries()) {
      if (n > 0) await page.click('text=Add Line Item');
      await page.fill(`${row(n + 1)} .line-desc`, text);
    }
    await page.keyboard.press('Alt+S');
    assert.equal(await waitForDialog(app, i + 1), c.message, c.name);
  }
  assert.equal(postedDocuments(app).length, 0);

  // A described first line is enough: an empty second line does not block.
  await newDocument(page);
  await page.fill('#party_name', 'Counter Sale');
  await page.fill(`${row(1)} .line-desc`, 'Loose items');
  await page.click('text=Add Line Item');
  await page.click('text=Save as Draft');
  assert.match(await waitForSaved(page), /^Sale Invoice \(draft\) saved$/);
  const drafts = (await api(env.server.baseUrl, 'GET', '/api/documents')).filter((d) => d.customer_name === 'Counter Sale');
  assert.equal(drafts.length, 1);
  assert.equal(drafts[0].status, 'Draft');
  assert.equal(drafts[0].items.length, 2);
  await app.context.close();
});

test('the document type relabels the form and keeps number, dates and lines', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);
  await page.fill('#doc_invoice_number', 'MY-77');
  await page.fill('#doc_date', '2026-04-02');
  await page.fill(`${row(1)} .line-desc`, 'Kept line');

  const cases = [
    // type, heading, number label, party label, first party option, notes group, reason, challan, payment
    ['quotation', 'New Quotation', 'Quotation Number', 'Select Customer', '-- Select Existing Customer --', false, false, false, false],
    // Our debit note raises a sale invoice; a supplier's notes are the supplier's papers.
    ['debit_note', 'New Debit Note', 'Invoice Number', 'Select Customer', '-- Select Existing Customer --', true, true, false, false],
    ['supplier_credit_note', 'New Supplier Credit Note', "Supplier's Note Number", 'Select Supplier / Vendor', '-- Select Existing Supplier --', true, true, false, false],
    ['supplier_debit_note', 'New Supplier Debit Note', "Supplier's Note Number", 'Select Supplier / Vendor', '-- Select Existing Supplier --', true, true, false, false],
    ['credit_note', 'New Credit Note', 'Invoice Number', 'Select Customer', '-- Select Existing Customer --', true, true, false, false],
    ['delivery_challan', 'New Delivery Challan', 'Invoice Number', 'Select Customer', '-- Select Existing Customer --', true, false, true, false],
    ['job_work', 'New Job Work', 'Invoice Number', 'Select Customer', '-- Select Existing Customer --', true, false, true, false],
    ['purchase_invoice', 'New Purchase Invoice', 'Supplier Bill Number', 'Select Supplier / Vendor', '-- Select Existing Supplier --', false, false, false, false],
    ['purchase_order', 'New Purchase Order', 'PO Number', 'Select Supplier / Vendor', '-- Select Existing Supplier --', false, false, false, false],
    ['proforma', 'New Proforma', 'Invoice Number', 'Select Customer', '-- Select Existing Customer --', false, false, false, false],
    ['inward_payment', 'New Inward Payment', 'Receipt Number', 'Select Customer', '-- Select Existing Customer --', false, false, false, true],
    ['outward_payment', 'New Outward Payment', 'Voucher Number', 'Select Supplier / Vendor', '-- Select Existing Supplier --', false, false, false, true],
    ['sale_invoice', 'New Sale Invoice', 'Invoice Number', 'Select Customer', '-- Select Existing Customer --', false, false, false, false],
  ];
  for (const [type, heading, numberLabel, partyLabel, placeholder, special, reason, challan, payment] of cases) {
    await page.selectOption('#doc_type', type);
    const state = await page.evaluate(() => ({
      heading: document.getElementById('doc-form-heading').textContent,
      numberLabel: document.getElementById('lbl-doc-number').textContent,
      partyLabel: document.getElementById('lbl-party-select').textContent,
      options: Array.from(document.getElementById('party_select').options).map((o) => o.textContent),
    }));
    assert.equal(state.heading, heading, type);
    assert.equal(state.numberLabel, numberLabel, type);
    assert.equal(state.partyLabel, partyLabel, type);
    assert.equal(state.options[0], placeholder, type);
    assert.equal(await isVisible(page, '#grp-special-fields'), special, `${type} special fields`);
    if (special) {
      assert.equal(await isVisible(page, '#grp-reason'), reason, `${type} reason`);
      assert.equal(await isVisible(page, '#grp-challan-type'), challan, `${type} challan type`);
    }
    assert.equal(await isVisible(page, '#payment-voucher-section'), payment, `${type} payment section`);
    assert.equal(await isVisible(page, '#items-section'), !payment, `${type} items`);
    assert.equal(await isVisible(page, '#grp-due-date'), !payment, `${type} due date`);
    assert.equal(await isVisible(page, '#grp-address-dispatch'), !payment, `${type} address`);
    assert.equal(await page.inputValue('#doc_invoice_number'), 'MY-77', type);
    assert.equal(await page.inputValue('#doc_date'), '2026-04-02', type);
  }
  assert.equal(await page.inputValue(`${row(1)} .line-desc`), 'Kept line');

  await page.selectOption('#doc_type', 'supplier_credit_note');
  const supplierOptions = await page.$$eval('#party_select option', (opts) => opts.map((o) => o.textContent));
  assert.deepEqual(supplierOptions, ['-- Select Existing Supplier --', 'Metro Steel Suppliers (Unregistered)']);
  await page.selectOption('#doc_type', 'sale_invoice');
  const customerOptions = await page.$$eval('#party_select option', (opts) => opts.map((o) => o.textContent));
  assert.deepEqual(customerOptions, ['-- Select Existing Customer --', 'Walk-in Retail (Unregistered)',
    'Bangalore Tools Pvt Ltd (29AABCB1234C1ZA)']);
  await app.context.close();
});

test('the GSTIN picks the place of supply from its state code', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);
  await page.selectOption('#place_of_supply', 'Goa ( 30 )');
  const cases = [
    ['2', 'Goa ( 30 )'],
    ['27', 'Maharashtra ( 27 )'],
    ['07AAACD1234E1ZB', 'Delhi ( 07 )'],
    ['99XYZ', 'Delhi ( 07 )'],
    ['33', 'Tamil Nadu ( 33 )'],
  ];
  for (const [gstin, expected] of cases) {
    const before = calculateRequests(app).length;
    await page.fill('#party_gstin', gstin);
    assert.equal(await page.inputValue('#place_of_supply'), expected, gstin);
    await waitUntil(() => calculateRequests(app).length > before, () => `a calculation after typing ${gstin}`);
  }
  await app.context.close();
});

test('line items: add, remove, discount type and the fixed unit and rate lists', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);
  const rows = () => page.$$eval('#items-table-body tr', (trs) => trs.length);

  await page.click(`${row(1)} .btn-remove`);
  assert.equal(await rows(), 1, 'the last line cannot be removed');

  const units = await page.$$eval(`${row(1)} .line-uom option`, (o) => o.map((x) => x.value));
  for (const code of ['PCS', 'BOX', 'SET', 'NOS', 'KGS', 'QTL', 'MTR', 'LTR', 'BAG', 'DOZ']) assert.ok(units.includes(code), code);
  assert.ok(!units.includes('QNT'), 'quintal is QTL in the GST unit list');
  assert.equal(await page.inputValue(`${row(1)} .line-uom`), 'PCS');
  assert.deepEqual(await page.$$eval(`${row(1)} .line-rate option`, (o) => o.map((x) => x.textContent)),
    ['0%', '0.25%', '3%', '5%', '18%', '40%', '0.1%', '1%', '1.5%', '6%', '7.5%', '12%', '28%']);
  assert.equal(await page.inputValue(`${row(1)} .line-rate`), '18');

  await page.fill(`${row(1)} .line-desc`, 'First');
  await page.click('text=Add Line Item');
  await page.fill(`${row(2)} .line-desc`, 'Second');
  await page.fill(`${row(2)} .line-price`, '200');
  await page.fill(`${row(2)} .line-discount`, '50');
  await waitForText(page, `${row(2)} .line-total`, '₹118.00', 5000);
  await page.click(`${row(2)} .discount-toggle`);
  await waitForText(page, `${row(2)} .line-total`, '₹177.00');
  assert.equal(await page.textContent(`${row(2)} .discount-toggle`), '₹');

  await page.click(`${row(1)} .btn-remove`);
  assert.equal(await rows(), 1);
  assert.equal(await page.inputValue(`${row(1)} .line-desc`), 'Second');
  assert.equal(await page.textContent(`${row(1)} td`), '1');
  const line = (await readInPage(page, 'editor/lines.js', 'currentLineItems'))[0];
  assert.equal(line.discount_type, 'flat');
  assert.equal(line.discount, 50);
  assert.match(line.id, /^item-\d+-[0-9a-z]{5}$/);
  await app.context.close();
});

test('a payment voucher: its own form, no calculation, validation, preview and save', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.click('.module-pill:has-text("Inward Payment")');
  await waitForText(page, '#doc-form-heading', 'New Inward Payment');
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
  assert.equal(await page.textContent('#lbl-doc-number'), 'Receipt Number');
  assert.match(await page.inputValue('#doc_invoice_number'), /^RCP-2026-\d{4,}$/);
  assert.equal(await isVisible(page, '#payment-voucher-section'), true);
  assert.equal(await isVisible(page, '#items-section'), false);
  assert.equal(await isVisible(page, '#totals-section'), false);

  await page.keyboard.press('Alt+S');
  assert.equal(await waitForDialog(app, 1), 'Please enter Party Name.');
  await page.selectOption('#party_select', seed.walkIn.id);
  for (const [i, amount] of ['', '0', '-5'].entries()) {
    await page.fill('#pay_amount', amount);
    await page.keyboard.press('Alt+S');
    assert.equal(await waitForDialog(app, i + 2), 'Please enter a valid payment amount.', `amount "${amount}"`);
  }

  await page.fill('#pay_amount', '123456.5');
  assert.equal(await page.textContent('#calc-grandtotal'), '₹1,23,456.50');
  await page.selectOption('#pay_mode', 'UPI');
  await page.fill('#pay_cheque_utr', 'UTR998877');
  await page.fill('#pay_ref_inv', 'INV-0001');
  await page.fill('#pay_remarks', 'Part payment');

  await page.click('text=Preview & Print');
  await page.waitForSelector('#print-modal', { state: 'visible' });
  const sheet = await page.textContent('#printable-invoice');
  for (const text of ['PAYMENT RECEIPT (VOUCHER)', 'Received From:', 'Receipt Particulars', '₹1,23,456.50',
    'Rupees One Lakh Twenty Three Thousand Four Hundred Fifty Six and Fifty Paise Only',
    'UPI', 'UTR998877', 'INV-0001', 'Remarks: Part payment']) {
    assert.ok(sheet.includes(text), `the receipt shows ${text}`);
  }
  assert.equal(await page.$$eval('#printable-invoice .inv-items', (t) => t.length), 0, 'no items table');
  assert.ok(!sheet.includes('Total Taxable Amount:'), 'no tax summary');
  await page.click('#print-modal >> text=Close');

  await page.click('text=Save & Issue [Alt+S]');
  assert.match(await waitForSaved(page), /^Inward Payment RCP-2026-\d{4,} saved$/);
  assert.equal(calculateRequests(app).length, 1, 'a payment asks for a calculation only for its preview');

  const [receipt] = (await api(env.server.baseUrl, 'GET', '/api/documents?type=inward_payment'));
  assert.equal(receipt.grand_total, 123456.5);
  assert.equal(receipt.payment_received, 123456.5);
  assert.equal(receipt.payment_type, 'UPI');
  assert.equal(receipt.cheque_utr_no, 'UTR998877');
  assert.equal(receipt.ref_doc_no, 'INV-0001');
  assert.equal(receipt.notes, 'Part payment');
  assert.deepEqual(receipt.items, []);

  await callInPage(page, 'editor/open.js', 'editDocument', receipt.id);
  await waitForText(page, '#doc-form-heading', `Edit Inward Payment ${receipt.invoice_number}`);
  assert.equal(await page.inputValue('#pay_amount'), '123456.5');
  assert.equal(await page.inputValue('#pay_mode'), 'UPI');
  assert.equal(await page.inputValue('#pay_remarks'), 'Part payment');
  assert.equal(await page.inputValue('#party_select'), seed.walkIn.id);
  await app.context.close();
});
