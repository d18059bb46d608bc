// The GST fields of the masters and the editor as a user enters them: a
// supplier's bill entered as the supplier charged it with its own figures,
// an SEZ buyer, cess from a product onto a line and the print, a challan's
// purpose, delivery and dispatch addresses from the keyboard, PIN codes, and
// the GSTR-3B screen's tables and payment of tax.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForValue, waitForSaved, waitForToast, waitForDialog, waitForAsk, isVisible, callInPage, startInPage } = require('./harness');
const { seedMasterData, DOCUMENT_KEYS } = require('./fixtures');
const { localToday } = require('./screens');

let seed;

const env = useServerAndBrowser(async () => {
  seed = await seedMasterData(env.server.baseUrl);
});

const row = (i) => `#items-table-body tr:nth-child(${i})`;

// Whether an element is shown to the user: inside a closed <details> an
// element keeps its boxes but is not rendered.
const shown = (page, selector) => page.$eval(selector, (el) => el.checkVisibility());

// Opens the editor on a new document of a type; answers once it is ready.
async function newDocument(page, type) {
  await startInPage(page, 'editor/open.js', 'startNewDocument', type);
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
  if (type !== 'purchase_invoice') {
    await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
  }
}

async function storedDocument(id) {
  return api(env.server.baseUrl, 'GET', '/api/documents/' + encodeURIComponent(id));
}

async function lastStored(type) {
  const list = await api(env.server.baseUrl, 'GET', '/api/documents?type=' + type);
  return storedDocument(list[list.length - 1].id);
}

test('a supplier\'s bill entered as it charged: CGST/SGST from a Gujarat hotel, its own figures kept', async () => {
  const hotel = await api(env.server.baseUrl, 'POST', '/api/suppliers', {
    id: '', name: 'Sabarmati Hotel', gstin: '24AAACG1234A1ZK', pan: '', email: '', phone: '', address: 'Ashram Road',
    city: 'Ahmedabad', pin_code: '380009', state_name: 'Gujarat ( 24 )', state_code: '',
  });
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page, 'purchase_invoice');
  assert.equal(await isVisible(page, '#doc_tax_type_override'), true);
  assert.equal(await isVisible(page, '#doc_customer_kind'), false, 'a supplier is no buyer of ours');
  await page.fill('#doc_invoice_number', 'GJ/118');
  await page.selectOption('#party_select', hotel.id);
  assert.equal(await page.inputValue('#party_address'), 'Ashram Road\nAhmedabad - 380009');
  await page.fill(`${row(1)} .line-desc`, 'Room stay, 3 nights');
  await page.fill(`${row(1)} .line-hsn`, '996311');
  await page.fill(`${row(1)} .line-price`, '26104.78');
  await page.selectOption(`${row(1)} .line-rate`, '18');

  // By the rule: a Gujarat supplier into Maharashtra charges IGST.
  await waitForText(page, '#tax-supply-badge', 'Inter-State (IGST)');
  await waitForText(page, '#calc-igst', '₹4,698.86');
  // A hotel stay in Gujarat is taxed there: entered as charged.
  await page.selectOption('#doc_tax_type_override', 'intra');
  await waitForText(page, '#tax-supply-badge', 'Intra-State (CGST + SGST)');
  await waitForText(page, '#calc-cgst', '₹2,349.43');

  // The bill rounds each head to rupees: kept as billed.
  assert.equal(await page.isDisabled('#doc_billed_cgst'), true);
  await page.check('#doc_billed_tax');
  assert.equal(await page.inputValue('#doc_billed_cgst'), '2349.43', 'the billed figures start at the computed ones');
  await page.fill('#doc_billed_cgst', '2349');
  await page.fill('#doc_billed_sgst', '2349');
  await waitForText(page, '#calc-grandtotal', '₹30,803.00');
  await page.keyboard.press('Alt+S');
  await waitForSaved(page);

  const stored = await lastStored('purchase_invoice');
  assert.equal(stored.tax_type_override, 'intra');
  assert.equal(stored.billed_tax, true);
  assert.deepEqual([stored.billed_igst, stored.billed_cgst, stored.billed_sgst, stored.billed_cess], [0, 2349, 2349, 0]);
  assert.deepEqual([stored.total_cgst, stored.total_sgst, stored.total_igst], [2349.43, 2349.43, 0]);
  assert.equal(stored.grand_total, 30803);

  // Reopened, the bill shows what was entered.
  await callInPage(page, 'editor/open.js', 'editDocument', stored.id);
  await waitForValue(page, '#doc_invoice_number', 'GJ/118');
  assert.equal(await page.inputValue('#doc_tax_type_override'), 'intra');
  assert.equal(await page.isChecked('#doc_billed_tax'), true);
  assert.equal(await page.inputValue('#doc_billed_cgst'), '2349');
  assert.equal(await page.inputValue('#doc_billed_sgst'), '2349');
  await waitForText(page, '#calc-grandtotal', '₹30,803.00');
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});

test('an SEZ buyer from the customer dialog: its PIN checked, its kind on the invoice, no tax under LUT', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await callInPage(page, 'views.js', 'showView', 'customers-view');
  await page.click('text=Add New Customer');
  await page.fill('#modal_cust_name', 'Zone Electronics SEZ Unit');
  await page.fill('#modal_cust_address', 'Plot 7, Magarpatta SEZ');
  await page.fill('#modal_cust_city', 'Pune');
  await page.fill('#modal_cust_pin', '41102');
  await page.selectOption('#modal_cust_buyer_kind', 'sez');
  await page.click('#customer-modal >> text=Save Customer');
  await waitForDialog(app);
  assert.match(app.dialogs[0], /pin_code must be 6 digits not starting with 0, not "41102"/);
  await page.waitForFunction(() => document.getElementById('modal_cust_pin').classList.contains('is-invalid'));
  await page.fill('#modal_cust_pin', '411028');
  await page.click('#customer-modal >> text=Save Customer');
  await page.waitForSelector('#customer-modal', { state: 'hidden' });
  const customers = await api(env.server.baseUrl, 'GET', '/api/customers');
  const zone = customers.find((c) => c.name === 'Zone Electronics SEZ Unit');
  assert.deepEqual([zone.buyer_kind, zone.city, zone.pin_code], ['sez', 'Pune', '411028']);

  await newDocument(page, 'sale_invoice');
  await page.selectOption('#party_select', zone.id);
  assert.equal(await page.inputValue('#doc_customer_kind'), 'sez:WPAY', 'an SEZ buyer starts with payment of IGST');
  await page.fill(`${row(1)} .line-desc`, 'Widget');
  // In our own state, a supply to an SEZ is inter-state.
  await waitForText(page, '#tax-supply-badge', 'Inter-State (IGST)');
  await waitForText(page, '#calc-igst', '₹90.00');
  await page.selectOption('#doc_customer_kind', 'sez:WOPAY');
  await waitForText(page, '#calc-grandtotal', '₹500.00');
  assert.equal(await page.textContent('#calc-igst'), '₹0.00');
  assert.equal(await isVisible(page, '#igst-row'), true, 'the IGST head stays at 0');
  assert.equal(await isVisible(page, '#cgst-row'), false);
  await page.keyboard.press('Alt+S');
  await waitForSaved(page);
  const stored = await lastStored('sale_invoice');
  assert.deepEqual([stored.customer_kind, stored.export_type, stored.total_tax, stored.tax_heads],
    ['sez', 'WOPAY', 0, 'igst']);
  assert.equal(stored.customer_address, 'Plot 7, Magarpatta SEZ\nPune - 411028');
  await app.context.close();
});

test('cess from the product dialog onto a line, the editor\'s totals and the print', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await callInPage(page, 'views.js', 'showView', 'products-view');
  await page.click('button:has-text("Add New Product")');
  await page.fill('#modal_prod_name', 'Cola Can');
  await page.fill('#modal_prod_hsn', '2202');
  await page.fill('#modal_prod_price', '300');
  await page.selectOption('#modal_prod_tax', '28');
  await page.fill('#modal_prod_cess_rate', '12');
  await page.click('text=Save Product');
  await page.waitForSelector('#product-modal', { state: 'hidden' });
  const cola = (await api(env.server.baseUrl, 'GET', '/api/products')).find((p) => p.name === 'Cola Can');
  assert.deepEqual([cola.cess_rate, cola.cess_per_unit], [12, 0]);

  await newDocument(page, 'sale_invoice');
  await page.selectOption('#party_select', seed.walkIn.id);
  await page.fill(`${row(1)} .line-desc`, 'Cola Can');
  await waitForValue(page, `${row(1)} .line-cess`, '12');
  await page.fill(`${row(1)} .line-qty`, '10');
  await waitForText(page, '#calc-cess', '₹360.00');
  await waitForText(page, '#calc-grandtotal', '₹4,200.00');
  assert.deepEqual(await page.$$eval('#voucher-tax-breakup-body tr', (rows) =>
    rows.map((r) => Array.from(r.cells).map((c) => c.textContent.trim()))),
  [['GST @ 28%', '₹3,000.00', '₹420.00', '₹420.00', '₹0.00', '₹1,200.00']], 'the total tax takes in the cess');
  // The line's own cess rate is the one taxed.
  await page.fill(`${row(1)} .line-cess`, '0');
  await waitForText(page, '#calc-grandtotal', '₹3,840.00');
  assert.equal(await isVisible(page, '#cess-row'), false);
  await page.fill(`${row(1)} .line-cess`, '12');
  await waitForText(page, '#calc-grandtotal', '₹4,200.00');

  await page.click('[data-action="preview-document"]');
  await page.waitForSelector('#print-modal', { state: 'visible' });
  const sheet = (await page.textContent('#printable-invoice')).replace(/\s+/g, ' ');
  for (const wanted of ['Cess: 360.00', 'Compensation Cess:₹360.00', 'Grand Total:₹4,200.00']) {
    assert.ok(sheet.replace(/: /g, ':').includes(wanted.replace(/: /g, ':')), `"${wanted}" not in ${sheet}`);
  }
  await callInPage(page, 'print.js', 'closePrintModal');
  await page.keyboard.press('Alt+S');
  await waitForSaved(page);
  const stored = await lastStored('sale_invoice');
  assert.deepEqual([stored.items[0].cess_rate, stored.items[0].cess_amount, stored.total_cess], [12, 360, 360]);
  await app.context.close();
});

test('a challan\'s purpose is sent as its reason; delivery and dispatch addresses open from the keyboard', async () => {
  const app = await openApp(env.browser, env.server.baseUrl, { viewport: { width: 1366, height: 768 } });
  const { page } = app;
  await newDocument(page, 'delivery_challan');
  await page.selectOption('#party_select', seed.walkIn.id);
  await page.selectOption('#challan_type', 'Liquid Gas');
  await page.fill(`${row(1)} .line-desc`, 'Widget');

  // Collapsed until asked for; the summary is reached and opened by keys.
  assert.equal(await shown(page, '#ship_to_name'), false);
  await page.focus('#party_phone');
  let steps = 0;
  while (await page.evaluate(() => document.activeElement && document.activeElement.id) !== 'addresses-summary') {
    await page.keyboard.press('Tab');
    steps += 1;
    assert.ok(steps < 10, 'the addresses summary is a few Tabs after the phone');
  }
  await page.keyboard.press('Enter');
  await page.waitForSelector('#ship_to_name', { state: 'visible' });
  await page.keyboard.press('Tab');
  await page.keyboard.type('Nashik Depot');
  assert.equal(await page.inputValue('#ship_to_name'), 'Nashik Depot');
  await page.fill('#ship_to_address', 'Plot 4, Ambad MIDC');
  await page.fill('#ship_to_city', 'Nashik');
  // A PIN of five digits is refused at its field.
  await page.fill('#ship_to_pin', '42201');
  await page.keyboard.press('Alt+S');
  await waitForDialog(app);
  assert.match(app.dialogs[0], /ship_to\.pin_code must be 6 digits not starting with 0, not "42201"/);
  await page.waitForFunction(() => document.getElementById('ship_to_pin').classList.contains('is-invalid'));
  await page.fill('#ship_to_pin', '422010');
  await page.selectOption('#ship_to_state', 'Maharashtra ( 27 )');
  await page.fill('#dispatch_from_name', 'Bhiwandi Warehouse');
  await page.fill('#dispatch_from_pin', '421302');

  // Opened, the addresses fit the width of a 1366 screen.
  const overflow = await page.evaluate(() => {
    const view = document.getElementById('create-doc-view');
    return view.scrollWidth - view.clientWidth;
  });
  assert.ok(overflow <= 0, `the editor is ${overflow}px wider than the screen`);

  await page.keyboard.press('Alt+S');
  await waitForSaved(page);
  const stored = await lastStored('delivery_challan');
  assert.equal(stored.reason, 'Liquid Gas');
  assert.deepEqual(stored.ship_to, {
    name: 'Nashik Depot', gstin: '', address: 'Plot 4, Ambad MIDC', city: 'Nashik', pin_code: '422010', state_code: '27',
  });
  assert.equal(stored.dispatch_from.name, 'Bhiwandi Warehouse');
  assert.equal(stored.dispatch_from.pin_code, '421302');

  // Reopened, the addresses show open; a new document starts with them closed and empty.
  await callInPage(page, 'editor/open.js', 'editDocument', stored.id);
  await waitForValue(page, '#ship_to_name', 'Nashik Depot');
  assert.equal(await page.inputValue('#challan_type'), 'Liquid Gas');
  assert.equal(await shown(page, '#ship_to_name'), true);
  await newDocument(page, 'sale_invoice');
  assert.equal(await shown(page, '#ship_to_name'), false);
  assert.equal(await page.inputValue('#ship_to_name'), '');

  // Table 13 counts the challan under its kind.
  const today = localToday();
  const gstr1 = await api(env.server.baseUrl, 'GET', `/api/reports/gstr1?from=${today}&to=${today}`);
  const docs = gstr1.tables.find((t) => t.id === 'docs');
  assert.ok(JSON.stringify(docs.rows).includes('Delivery Challan in case of liquid gas'), JSON.stringify(docs.rows));
  await app.context.close();
});

// The month before this one (the tests above fill this one): one sale (CGST
// 90 + SGST 90) and one bill from a Gujarat supplier (IGST 100 of credit and
// an exempt line of 300): IGST credit pays CGST 90, then SGST 10; 80 of SGST
// is paid in cash.
test('GSTR-3B shows tables 3.1.1, 4 and 5 and the payment of tax by head', async () => {
  const now = new Date();
  const before = new Date(now.getFullYear(), now.getMonth() - 1, 15);
  const month = `${before.getFullYear()}-${String(before.getMonth() + 1).padStart(2, '0')}`;
  const today = `${month}-15`;
  const base = Object.fromEntries(DOCUMENT_KEYS.map((k) => [k, '']));
  const line = (id, price, rate, kind = '') => ({
    id, description: 'Goods', hsn_sac: '8471', qty: 1, uom: 'NOS', price, discount: 0, discount_type: 'flat',
    tax_rate: rate, supply_kind: kind, taxable_value: 0, total: 0,
  });
  const doc = (extra) => ({
    ...base, settlements: [], payments: [], amount_tendered: 0, customer_id: null, reverse_charge: false, distance_km: 0, payment_received: 0,
    status: 'Issued', date: today, total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0,
    round_off: 0, grand_total: 0, place_of_supply: 'Maharashtra ( 27 )', ...extra,
  });
  await api(env.server.baseUrl, 'POST', '/api/documents',
    doc({ doc_type: 'sale_invoice', customer_name: 'Walk-in Retail', items: [line('s1', 1000, 18)] }));
  await api(env.server.baseUrl, 'POST', '/api/documents', doc({
    doc_type: 'purchase_invoice', invoice_number: 'GJ/7', customer_name: 'Surat Mills', customer_gstin: '24AAACG1234A1ZK',
    items: [line('p1', 555.56, 18), line('p2', 300, 0, 'exempt')],
  }));

  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await callInPage(page, 'views.js', 'showView', 'gstr3b-view');
  await page.fill('#gstr3b-period', month);
  await page.waitForFunction(() => {
    const sgst = document.querySelector('#gstr3b-payment-cards .payment-head[data-head="sgst"]');
    return !!sgst && /Paid in cash\s*₹80\.00/.test(sgst.textContent);
  });
  const titles = await page.$$eval('#gstr3b-tables h3', (hs) => hs.map((h) => h.textContent));
  for (const wanted of ['3.1.1 Supplies notified under section 9(5) of the CGST Act', '4 Eligible ITC',
    '5 Values of exempt, nil-rated and non-GST inward supplies', '6.1 Payment of tax']) {
    assert.ok(titles.includes(wanted), `"${wanted}" not among ${titles}`);
  }
  const exempt = await page.$$eval('#gstr3b-tables .card', (cards) => {
    const card = cards.find((c) => c.querySelector('h3').textContent.startsWith('5 Values'));
    return card.querySelector('tbody').textContent.replace(/\s+/g, ' ');
  });
  assert.match(exempt, /300\.00/, 'the exempt purchase line is in table 5');

  const card = (head) => page.$eval(`#gstr3b-payment-cards .payment-head[data-head="${head}"]`,
    (el) => Array.from(el.querySelectorAll('.summary-row')).map((r) => r.textContent.replace(/\s+/g, ' ').trim()));
  assert.deepEqual(await card('cgst'), ['Payable₹90.00', 'Paid by IGST credit₹90.00', 'Paid in cash₹0.00']);
  assert.deepEqual(await card('sgst'), ['Payable₹90.00', 'Paid by IGST credit₹10.00', 'Paid in cash₹80.00']);
  assert.equal(await page.textContent('#gstr3b-cash'), '₹80.00');
  assert.equal(await page.textContent('#gstr3b-credit-left'), '₹0.00');
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});

test('the company form takes the city and a PIN code, refusing one that is not', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await callInPage(page, 'views.js', 'showView', 'settings-view');
  await waitForValue(page, '#set_company_name', seed.company.company_name);
  await page.fill('#set_city', 'Pune');
  await page.fill('#set_pin_code', '041101');
  await page.click('#settings-view [data-action="save-company"]');
  await waitForDialog(app);
  assert.match(app.dialogs[0], /pin_code must be 6 digits not starting with 0, not "041101"/);
  await page.waitForFunction(() => document.getElementById('set_pin_code').classList.contains('is-invalid'));
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/profile')).pin_code || '', '');

  await page.fill('#set_pin_code', '411037');
  await page.click('#settings-view [data-action="save-company"]');
  await waitForDialog(app, 2);
  const profile = await api(env.server.baseUrl, 'GET', '/api/profile');
  assert.deepEqual([profile.city, profile.pin_code], ['Pune', '411037']);
  await app.context.close();
});

test('an invoice of ₹50,000 or more to an unregistered buyer asks for the address before it is issued', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page, 'sale_invoice');
  await page.fill('#party_name', 'Cash Buyer');
  await page.fill(`${row(1)} .line-desc`, 'Widget');
  await page.fill(`${row(1)} .line-price`, '50000');
  await waitForText(page, '#calc-subtotal', '₹50,000.00');
  await page.keyboard.press('Alt+S');
  assert.match(await waitForAsk(page), /₹50,000 or more taxable value to a buyer without a GSTIN must name the buyer's address/);
  await page.click('#ask-no');
  await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'party_address');
  await page.fill('#party_address', '22 MG Road, Pune');
  await page.keyboard.press('Alt+S');
  // Saved without a further question (waitForSaved would answer one).
  await waitForToast(page, / saved$/);
  const stored = await lastStored('sale_invoice');
  assert.deepEqual([stored.customer_address, stored.names_recipient_address], ['22 MG Road, Pune', true]);

  // Just below the limit nothing is asked.
  await newDocument(page, 'sale_invoice');
  await page.fill('#party_name', 'Cash Buyer');
  await page.fill(`${row(1)} .line-desc`, 'Widget');
  await page.fill(`${row(1)} .line-price`, '49999.99');
  await waitForText(page, '#calc-subtotal', '₹49,999.99');
  const before = (await api(env.server.baseUrl, 'GET', '/api/documents?type=sale_invoice')).length;
  await page.keyboard.press('Alt+S');
  await waitForToast(page, / saved$/);
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/documents?type=sale_invoice')).length, before + 1);
  await app.context.close();
});

// A bill stored before purchases were taxed by the supplier's state (a
// Gujarat supplier's bill with CGST and SGST, put back from a backup): the
// editor says what saving it again does, and it can be kept as charged.
test('a stored bill whose tax type the rule no longer gives is named in the editor', async () => {
  const line = { id: 'l1', description: 'Steel Rod', hsn_sac: '7214', qty: 1, uom: 'NOS', price: 1000, discount: 0,
    discount_type: 'flat', tax_rate: 18, taxable_value: 0, total: 0 };
  const bill = await api(env.server.baseUrl, 'POST', '/api/documents', {
    ...Object.fromEntries(DOCUMENT_KEYS.map((k) => [k, ''])), settlements: [], payments: [], amount_tendered: 0,
    customer_id: null, reverse_charge: false,
    distance_km: 0, payment_received: 0, status: 'Issued', doc_type: 'purchase_invoice', invoice_number: 'OLD/1',
    date: localToday(), customer_name: 'Surat Mills', customer_gstin: '24AAACG1234A1ZK',
    place_of_supply: 'Maharashtra ( 27 )', items: [line], total_taxable: 0, total_cgst: 0, total_sgst: 0,
    total_igst: 0, total_tax: 0, round_off: 0, grand_total: 0,
  });
  assert.equal(bill.stored_heads_disagree, false);
  const store = await api(env.server.baseUrl, 'GET', '/api/backup');
  const old = store.documents.find((d) => d.id === bill.id);
  Object.assign(old.items[0], { igst_rate: 0, igst_amount: 0, cgst_rate: 9, cgst_amount: 90, sgst_rate: 9, sgst_amount: 90 });
  Object.assign(old, { total_igst: 0, total_cgst: 90, total_sgst: 90 });
  await api(env.server.baseUrl, 'POST', '/api/restore', store);
  const stored = await storedDocument(bill.id);
  assert.deepEqual([stored.stored_heads_disagree, stored.tax_heads, stored.total_cgst], [true, 'cgst_sgst', 90]);

  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await callInPage(page, 'editor/open.js', 'editDocument', bill.id);
  await waitForValue(page, '#doc_invoice_number', 'OLD/1');
  assert.match(await page.textContent('#stored-tax-notice'),
    /stored with CGST and SGST, but the supplier's state and the place of supply make it IGST/);
  assert.equal(await isVisible(page, '#stored-tax-notice'), true);
  await waitForText(page, '#tax-supply-badge', 'Inter-State (IGST)');
  await page.selectOption('#doc_tax_type_override', 'intra');
  await waitForText(page, '#tax-supply-badge', 'Intra-State (CGST + SGST)');
  await page.keyboard.press('Alt+S');
  await waitForSaved(page);
  const kept = await storedDocument(bill.id);
  assert.deepEqual([kept.stored_heads_disagree, kept.tax_type_override, kept.total_cgst, kept.total_igst],
    [false, 'intra', 90, 0]);

  await callInPage(page, 'editor/open.js', 'editDocument', bill.id);
  await waitForValue(page, '#doc_tax_type_override', 'intra');
  assert.equal(await isVisible(page, '#stored-tax-notice'), false);
  await app.context.close();
});
