// The counter's money: a sale paid in cash with change, split over modes,
// part paid or on credit, what each does to the outstanding list, receipts
// spread again when their amount changes, the keys a bill takes, and the
// editor at 1366 x 768.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, callInPage, waitForText, waitForToast, waitForDialog, waitForAsk, askShown, waitForPageIdle } = require('./harness');
const { seedMasterData } = require('./fixtures');

let seed;

const env = useServerAndBrowser(async () => {
  seed = await seedMasterData(env.server.baseUrl);
});

const row = (i) => `#items-table-body tr:nth-child(${i})`;
const documents = () => api(env.server.baseUrl, 'GET', '/api/documents');
const outstanding = () => api(env.server.baseUrl, 'GET', '/api/outstanding?side=receivable');

// Presses keys and counts them: a chord is one press, typed text one per character.
function keyboard(page) {
  const counter = {
    count: 0,
    typed: 0,
    async press(key) { counter.count += 1; await page.keyboard.press(key); },
    async type(text) { counter.count += text.length; counter.typed += text.length; await page.keyboard.type(text); },
  };
  return counter;
}

const focusedClass = (page) => page.evaluate(() => {
  const el = document.activeElement;
  const cls = Array.from(el.classList).find((c) => c.startsWith('line-') || c === 'discount-toggle') || '';
  return el.id || cls;
});

async function savedDocument(page) {
  const toast = await waitForToast(page, /^Sale Invoice \S+ saved$/);
  const number = toast.split(' ')[2];
  return (await documents()).find((d) => d.invoice_number === number);
}

test('a walk-in cash sale by keys: the change shown, paid in cash, never owed', async (t) => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const keys = keyboard(page);
  await keys.press('F8');
  await page.waitForFunction(() => document.activeElement.id === 'party_name');
  await keys.press('Enter'); // no name: a walk-in, straight to line 1
  assert.equal(await focusedClass(page), 'line-desc');
  await keys.type('wid');
  await keys.press('Enter');
  await keys.type('2'); // 2 x 500 + 18 % = 1180
  await waitForText(page, '#calc-grandtotal', '₹1,180.00');
  await waitForText(page, '#bill-pay-state', 'Paid');
  await keys.press('Alt+T');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'pay_tendered');
  await keys.type('2000');
  await waitForText(page, '#calc-change', '₹820.00');
  await keys.press('Alt+S');
  const doc = await savedDocument(page);
  t.diagnostic(`walk-in cash sale with the amount tendered: ${keys.count} keys, ` +
    `${keys.count - keys.typed} besides the item's letters and the digits`);
  assert.ok(keys.count - keys.typed <= 6, `${keys.count - keys.typed} keys besides typing`);

  assert.equal(doc.customer_name, 'Cash Sale');
  assert.deepEqual(doc.payments, [{ mode: 'cash', amount: 1180, reference: '' }]);
  assert.equal(doc.amount_tendered, 2000);
  const stored = await api(env.server.baseUrl, 'GET', '/api/documents/' + doc.id);
  assert.equal(stored.payment_status, 'Paid');
  assert.equal(stored.change_due, 820);
  assert.ok(!(await outstanding()).parties.some((p) => p.name === 'Cash Sale'), 'not owed');

  // Printed as paid, with no due date.
  await page.keyboard.press('Control+P');
  await page.waitForSelector('#print-modal', { state: 'visible' });
  const sheet = await page.textContent('#printable-invoice');
  assert.match(sheet, /Paid by Cash:\s*₹1,180\.00/);
  assert.match(sheet, /Change:\s*₹820\.00/);
  assert.match(sheet, /Status:\s*Paid \(Cash\)/);
  assert.doesNotMatch(sheet, /Due Date/);
  await page.keyboard.press('Escape');

  // The outstanding screen does not list it either.
  await page.keyboard.press('F3');
  await waitForPageIdle(page);
  assert.doesNotMatch(await page.textContent('#outstanding-view'), /Cash Sale/);

  // The day book takes the cash in, on a row after the bill's.
  await page.keyboard.press('F4');
  await page.fill('#daybook-date', doc.date);
  await page.dispatchEvent('#daybook-date', 'change');
  await page.waitForFunction((number) => Array.from(document.querySelectorAll('#daybook-table-body tr'))
    .filter((r) => r.textContent.includes(number)).length === 2, doc.invoice_number);
  const rows = await page.$$eval('#daybook-table-body tr', (trs, number) => trs
    .filter((r) => r.textContent.includes(number))
    .map((r) => Array.from(r.cells).slice(2, 6).map((c) => c.textContent.trim())), doc.invoice_number);
  assert.deepEqual(rows, [['Sale Invoice', 'Cash Sale', '-', '₹1,180.00'], ['Received (Cash)', 'Cash Sale', '₹1,180.00', '-']]);
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});

test('a one-line bill to a known party starts on credit and takes at most 12 keys', async (t) => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const keys = keyboard(page);
  await keys.press('F8');
  await page.waitForFunction(() => document.activeElement.id === 'party_name');
  await keys.type('bang');
  await keys.press('Enter');
  assert.equal(await focusedClass(page), 'line-desc');
  await keys.type('wid');
  await keys.press('Enter');
  await keys.type('2');
  await waitForText(page, '#bill-pay-state', 'On credit');
  await keys.press('Alt+S');
  const doc = await savedDocument(page);
  t.diagnostic(`one-line bill to a known party: ${keys.count} keys`);
  assert.ok(keys.count <= 12, `${keys.count} keys`);
  assert.equal(doc.customer_id, seed.bangalore.id);
  assert.deepEqual(doc.payments, []);
  const party = (await outstanding()).parties.find((p) => p.customer_id === seed.bangalore.id);
  assert.ok(party, 'owed');
  assert.equal(party.balance, doc.grand_total);
  await app.context.close();
});

// A new bill to the walk-in with `qty` Widgets, by keys.
async function walkInBill(page, qty) {
  await page.keyboard.press('F8');
  if (await askShown(page)) {
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
  }
  await page.waitForFunction(() => document.activeElement.id === 'party_name');
  await page.keyboard.press('Enter');
  await page.keyboard.type('wid');
  await page.keyboard.press('Enter');
  await page.keyboard.press('Control+A');
  await page.keyboard.type(String(qty));
}

test('a split payment and a part-paid bill: the balance is what is owed', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await walkInBill(page, 3); // 1770
  await waitForText(page, '#calc-grandtotal', '₹1,770.00');
  await page.waitForFunction(() => document.querySelector('#bill-payments-rows .bill-pay-amount').value === '1770');
  await page.fill('#bill-payments-rows .bill-pay-amount', '500');
  await waitForText(page, '#calc-bill-balance', '₹1,270.00');
  await page.click('[data-action="bill-pay-add"]');
  assert.deepEqual(await page.$$eval('#bill-payments-rows .bill-pay-mode', (s) => s.map((x) => x.value)), ['cash', 'upi']);
  assert.equal(await page.inputValue('#bill-payments-rows .bill-pay-row:nth-child(2) .bill-pay-amount'), '1270');
  await page.fill('#bill-payments-rows .bill-pay-row:nth-child(2) .bill-pay-ref', 'UTR778899');
  await waitForText(page, '#calc-bill-balance', '₹0.00');
  await page.keyboard.press('Alt+S');
  const split = await savedDocument(page);
  assert.deepEqual(split.payments, [{ mode: 'cash', amount: 500, reference: '' },
    { mode: 'upi', amount: 1270, reference: 'UTR778899' }]);
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/documents/' + split.id)).paid_by, 'Cash + UPI');

  // Part paid: 700 of 1180 in cash, 480 owed.
  await walkInBill(page, 2);
  await page.fill('#party_name', 'Ravi Kumar');
  await waitForText(page, '#calc-grandtotal', '₹1,180.00');
  await page.waitForFunction(() => document.querySelector('#bill-payments-rows .bill-pay-amount').value === '1180');
  await page.fill('#bill-payments-rows .bill-pay-amount', '700');
  await waitForText(page, '#calc-bill-balance', '₹480.00');
  await waitForText(page, '#bill-pay-state', 'Part paid');
  await page.keyboard.press('Alt+S');
  const part = await savedDocument(page);
  const stored = await api(env.server.baseUrl, 'GET', '/api/documents/' + part.id);
  assert.equal(stored.payment_status, 'Partly paid');
  assert.equal(stored.balance_due, 480);
  const ravi = (await outstanding()).parties.find((p) => p.name === 'Ravi Kumar');
  assert.equal(ravi.balance, 480);

  // The register says so, and the printed bill carries its balance and due date.
  await page.keyboard.press('Control+P');
  await page.waitForSelector('#print-modal', { state: 'visible' });
  const sheet = await page.textContent('#printable-invoice');
  assert.match(sheet, /Balance Due:\s*₹480\.00/);
  assert.match(sheet, /Due Date/);
  await page.keyboard.press('Escape');
  await app.context.close();
});

test('a payment above the bill is refused with its reason and nothing is stored', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const before = (await documents()).length;
  await walkInBill(page, 1); // 590
  await page.waitForFunction(() => document.querySelector('#bill-payments-rows .bill-pay-amount').value === '590');
  await page.fill('#bill-payments-rows .bill-pay-amount', '600');
  await page.keyboard.press('Alt+S');
  assert.match(await waitForDialog(app, 1),
    /^Failed to save document: The payments on this bill add up to 600\.00, more than the 590\.00 it asks for/);
  assert.equal((await documents()).length, before);
  await app.context.close();
});

test('a bill paid in full stays paid in full when its lines change after saving', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await walkInBill(page, 1);
  await page.waitForFunction(() => document.querySelector('#bill-payments-rows .bill-pay-amount').value === '590');
  await page.keyboard.press('Alt+S');
  const first = await savedDocument(page);
  assert.deepEqual(first.payments, [{ mode: 'cash', amount: 590, reference: '' }]);
  // Opened again from the store, as from the register.
  await callInPage(page, 'editor/open.js', 'editDocument', first.id);
  await waitForText(page, '#doc-form-heading', `Edit Sale Invoice ${first.invoice_number}`);
  await page.waitForFunction(() => document.querySelector('#bill-payments-rows .bill-pay-amount').value === '590');
  await page.fill(`${row(1)} .line-qty`, '2');
  await page.waitForFunction(() => document.querySelector('#bill-payments-rows .bill-pay-amount').value === '1180');
  await page.keyboard.press('Alt+S');
  const second = await savedDocument(page);
  assert.equal(second.id, first.id);
  assert.deepEqual(second.payments, [{ mode: 'cash', amount: 1180, reference: '' }]);
  assert.deepEqual(app.dialogs, []);
  await app.context.close();
});

test('"Receive payment" with a changed amount spreads it over the bills again, oldest first', async () => {
  const bill = async (date, qty) => api(env.server.baseUrl, 'POST', '/api/documents', {
    ...(await api(env.server.baseUrl, 'POST', '/api/calculate', {
      id: '', doc_type: 'sale_invoice', invoice_number: '', date, due_date: date, customer_id: seed.walkIn.id,
      customer_name: 'Walk-in Retail', customer_address: '', customer_phone: '', customer_gstin: '',
      customer_state: 'Maharashtra ( 27 )', customer_state_code: '', place_of_supply: 'Maharashtra ( 27 )',
      reverse_charge: false, delivery_mode: '', dispatch_through: '', transport_id: '', vehicle_no: '',
      trans_doc_no: '', trans_doc_date: '', distance_km: 0, bank_details: '', terms_conditions: '', notes: '',
      payment_type: '', payment_received: 0, status: 'Issued', settlements: [],
      items: [{ id: 'item-1', description: 'Widget', hsn_sac: '8471', qty, uom: 'NOS', price: 500, discount: 0,
        discount_type: 'percentage', tax_rate: 18, taxable_value: 0, total: 0 }],
      total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0, round_off: 0, grand_total: 0,
      amount_in_words: '', created_at: '', updated_at: '',
    })),
  });
  const older = await bill('2026-04-02', 1); // 590
  const newer = await bill('2026-04-05', 2); // 1180
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.keyboard.press('F6');
  await page.fill('#history-search', newer.invoice_number);
  await page.click(`#history-table-body tr:has-text("${newer.invoice_number}") [data-action="receive-payment"]`);
  await page.waitForFunction(() => document.getElementById('pay_amount').value === '1180.00');
  await page.waitForSelector('#pay-bills-body input');
  const settles = () => page.$$eval('#pay-bills-body tr', (rows) => rows.map((r) =>
    [r.querySelector('.doc-number').textContent, r.querySelector('input').value]));
  assert.deepEqual(await settles(), [[older.invoice_number, ''], [newer.invoice_number, '1180.00']], 'the bill chosen');

  // Lowered: the oldest bill first, the rest to the chosen one.
  await page.fill('#pay_amount', '1000');
  assert.deepEqual(await settles(), [[older.invoice_number, '590.00'], [newer.invoice_number, '410.00']]);
  await page.keyboard.press('Alt+S');
  await waitForToast(page, /^Inward Payment \S+ saved$/);
  const figures = async (id) => api(env.server.baseUrl, 'GET', '/api/documents/' + id);
  assert.equal((await figures(older.id)).balance_due, 0);
  assert.equal((await figures(newer.id)).balance_due, 770);
  assert.deepEqual(app.dialogs, []);
  await app.context.close();
});

test('keyboard alone: an item not in the list, the question before issuing, the supplier bill number', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.keyboard.press('F8');
  await page.waitForFunction(() => document.activeElement.id === 'party_name');
  await page.keyboard.type('Sunil Hardware'); // not a saved party: Enter goes to line 1
  await page.keyboard.press('Enter');
  assert.equal(await focusedClass(page), 'line-desc');
  await page.keyboard.type('Wall Plug 8mm');
  // A line naming no product walks HSN/SAC, quantity, unit, price, discount,
  // its type and the rate, then the button adding it to the products.
  const walked = [];
  for (let i = 0; i < 8; i += 1) {
    await page.keyboard.press('Tab');
    walked.push(await focusedClass(page));
  }
  assert.deepEqual(walked, ['line-hsn', 'line-qty', 'line-uom', 'line-price', 'line-discount', 'discount-toggle',
    'line-rate', 'line-add-product']);
  await page.keyboard.press('Shift+Tab');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await focusedClass(page), 'discount-toggle');
  await page.keyboard.press('Space'); // a flat discount, and the key stays on the toggle
  assert.equal(await page.textContent(`${row(1)} .discount-toggle`), '₹');
  assert.equal(await focusedClass(page), 'discount-toggle');
  await page.fill(`${row(1)} .line-hsn`, '3926');
  await page.selectOption(`${row(1)} .line-uom`, 'BOX');
  await page.fill(`${row(1)} .line-price`, '40');

  // Asked once for the line, naming it; Enter issues.
  await page.keyboard.press('Alt+S');
  assert.equal(await waitForAsk(page), 'Line 1 (Wall Plug 8mm) is not a product in your list. Issue anyway?');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'ask-yes');
  await page.keyboard.press('Escape'); // back to the bill
  await page.fill(`${row(1)} .line-qty`, '2');
  await page.keyboard.press('Alt+S');
  await waitToastOrAsk(page);
  assert.equal(await askShown(page), null, 'the line was asked about already');
  const doc = (await documents()).find((d) => d.customer_name === 'Sunil Hardware');
  assert.deepEqual(doc.items.map((l) => [l.description, l.hsn_sac, l.uom, l.qty, l.price, l.discount_type]),
    [['Wall Plug 8mm', '3926', 'BOX', 2, 40, 'flat']]);

  // From the line into the product list.
  await page.keyboard.press('F8');
  await page.waitForFunction(() => document.activeElement.id === 'party_name');
  await page.keyboard.press('Enter');
  await page.keyboard.type('Anchor Bolt');
  await page.fill(`${row(1)} .line-hsn`, '7318');
  await page.fill(`${row(1)} .line-price`, '12');
  await page.focus(`${row(1)} .line-add-product`);
  await page.keyboard.press('Enter');
  await waitForToast(page, /^Anchor Bolt added to the products$/);
  const product = (await api(env.server.baseUrl, 'GET', '/api/products')).find((p) => p.name === 'Anchor Bolt');
  assert.deepEqual([product.hsn_sac, product.price, product.item_type], ['7318', 12, 'goods']);
  await page.waitForFunction(() => !document.querySelector('#items-table-body .line-add-product'));

  // A purchase bill: the supplier's bill number follows the supplier.
  await page.keyboard.press('F9');
  if (await askShown(page)) {
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
  }
  await page.waitForFunction(() => document.activeElement.id === 'party_name');
  await page.keyboard.type('Metro');
  await page.keyboard.press('Escape'); // the suggestions close
  await page.keyboard.press('Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'doc_invoice_number');
  await page.keyboard.press('Shift+Tab');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'party_name');
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});

async function waitToastOrAsk(page) {
  await page.waitForFunction(() => {
    const modal = document.getElementById('ask-modal');
    const toast = document.getElementById('page-toast');
    return (modal && modal.style.display !== 'none') ||
      (toast && toast.style.display !== 'none' && / saved$/.test(toast.textContent) && toast.dataset.serial !== toast.dataset.seen);
  });
}

test('at 1366 x 768 the item table and the party fields show their whole values', async () => {
  const app = await openApp(env.browser, env.server.baseUrl, { viewport: { width: 1366, height: 768 } });
  const { page } = app;
  await page.keyboard.press('F8');
  await page.waitForFunction(() => document.activeElement.id === 'party_name');
  await page.keyboard.type('Bangalore Tools Pvt Ltd');
  await page.keyboard.press('Escape');
  await page.fill('#party_address', 'Plot 14, Peenya Industrial Area, Bengaluru');
  await page.selectOption('#delivery_mode', 'Transport / Road - Regular');
  await page.focus(`${row(1)} .line-desc`);
  await page.keyboard.type('Copper Cable');
  await page.fill(`${row(1)} .line-qty`, '10');
  await page.selectOption(`${row(1)} .line-uom`, 'BAG');
  await page.fill(`${row(1)} .line-price`, '12345.50');
  await page.fill(`${row(1)} .line-discount`, '12.5');
  await page.waitForFunction(() => document.querySelector('#items-table-body .line-total').textContent.startsWith('₹1,'));
  const cut = await page.evaluate(() => {
    const fields = ['.line-desc', '.line-hsn', '.line-qty', '.line-uom', '.line-price', '.line-discount', '.line-rate',
      '.line-total'].map((s) => document.querySelector(`#items-table-body tr:nth-child(1) ${s}`));
    const party = ['party_name', 'party_gstin', 'party_phone', 'place_of_supply', 'delivery_mode', 'vehicle_no',
      'doc_invoice_number', 'doc_date', 'doc_due_date'].map((id) => document.getElementById(id));
    // A select shows its chosen text in the box less its arrow.
    const tooNarrow = (el) => {
      if (el.tagName === 'SELECT') {
        const probe = document.createElement('span');
        probe.style.cssText = `font: ${getComputedStyle(el).font}; position: absolute; visibility: hidden; white-space: pre`;
        probe.textContent = el.options[el.selectedIndex].text;
        document.body.appendChild(probe);
        const need = probe.getBoundingClientRect().width;
        probe.remove();
        const s = getComputedStyle(el);
        const arrow = s.appearance === 'none' ? 0 : 20;
        const room = el.clientWidth - parseFloat(s.paddingLeft) - parseFloat(s.paddingRight) - arrow;
        return need > room;
      }
      return el.scrollWidth > el.clientWidth;
    };
    const inView = (el) => {
      const r = el.getBoundingClientRect();
      return r.left >= 0 && r.right <= window.innerWidth;
    };
    return [...fields, ...party].filter((el) => tooNarrow(el) || !inView(el))
      .map((el) => el.id || el.className);
  });
  assert.deepEqual(cut, []);
  await app.context.close();
});

test('the register finds a bill by phone digits, amount and item; the GST returns open on the month being filed', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await walkInBill(page, 1);
  await page.fill('#party_name', 'Meena Stores');
  await page.fill('#party_phone', '98220 77441');
  await page.waitForFunction(() => document.getElementById('calc-grandtotal').textContent === '₹590.00');
  await page.keyboard.press('Alt+S');
  const doc = await savedDocument(page);
  await page.keyboard.press('F6');
  for (const text of ['9822077441', '98220-77', '590.00', '₹590', 'widg']) {
    // From an empty answer each time, so the row found is this search's.
    await page.fill('#history-search', 'no such bill');
    await waitForText(page, '#history-table-body', 'No documents match your search criteria.');
    await page.fill('#history-search', text);
    await page.waitForFunction((number) => Array.from(document.querySelectorAll('#history-table-body tr'))
      .some((r) => r.textContent.includes(number)), doc.invoice_number);
  }

  const { return_month: filed } = await api(env.server.baseUrl, 'GET', '/api/financial-year');
  await page.evaluate(() => document.querySelector('.nav-item[data-view="gstr3b-view"]')?.click());
  await page.waitForFunction((want) => document.getElementById('gstr3b-period').value === want, filed);
  await page.keyboard.press('F2');
  await page.waitForFunction((want) => document.getElementById('gstr1-period-select').value === want, `m-${filed}`);
  await app.context.close();
});
