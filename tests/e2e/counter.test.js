// Entry at a busy counter: the party found by typing, lines walked with Tab
// and added with Alt+N, purchase prices and supplier numbers on purchases,
// stock beside each goods line, and the editor and shell saying where one is.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForDialog, waitForToast, askShown, waitForAsk, waitForPageIdle, callInPage, startInPage, readInPage } = require('./harness');
const { seedMasterData, DOCUMENT_KEYS } = require('./fixtures');

let seed;

const env = useServerAndBrowser(async () => {
  seed = await seedMasterData(env.server.baseUrl);
});

const row = (i) => `#items-table-body tr:nth-child(${i})`;
const focused = (page) => page.evaluate(() => {
  const el = document.activeElement;
  const tr = el && el.closest('tr[data-line-index]');
  return { id: el.id, cls: el.className.split(' ').find((c) => c.startsWith('line-')) || '', line: tr ? Number(tr.dataset.lineIndex) + 1 : 0 };
});

// Starts a new document by its key; work left in the editor is discarded
// when the page asks.
async function newDocument(page, key = 'F8') {
  await page.keyboard.press(key);
  if (await askShown(page)) {
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
  }
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
  await page.waitForFunction(() => document.activeElement.id === 'party_name');
}

const suggestions = (page) => page.$$eval('#party-suggestions .party-option', (opts) =>
  opts.filter((o) => o.offsetParent !== null).map((o) => o.querySelector('.party-option-name').textContent));

test('the party field searches names, GSTINs and phones as one types; Enter picks', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);

  const cases = [
    ['bang', ['Bangalore Tools Pvt Ltd']],
    ['29aabc', ['Bangalore Tools Pvt Ltd']],
    ['80000', ['Bangalore Tools Pvt Ltd']],
    ['90000', ['Walk-in Retail']],
    ['r', ['Walk-in Retail', 'Bangalore Tools Pvt Ltd']],
    ['Metro Steel', []], // a supplier is not offered on a sale
    ['90', []], // too few digits to search phones, and no name or GSTIN holds them
  ];
  for (const [typed, names] of cases) {
    await page.fill('#party_name', typed);
    assert.deepEqual(await suggestions(page), names, typed);
  }

  // Arrow down to the second match, Enter takes it and moves on to the first line.
  await page.fill('#party_name', 'r');
  await page.press('#party_name', 'ArrowDown');
  await page.press('#party_name', 'Enter');
  assert.equal(await page.inputValue('#party_name'), 'Bangalore Tools Pvt Ltd');
  assert.equal(await page.inputValue('#party_select'), seed.bangalore.id);
  assert.equal(await page.inputValue('#party_gstin'), '29AABCB1234C1ZA');
  assert.equal(await page.inputValue('#place_of_supply'), 'Karnataka ( 29 )');
  assert.deepEqual(await suggestions(page), []);
  assert.deepEqual(await focused(page), { id: '', cls: 'line-desc', line: 1 });

  // Escape closes the list and leaves the editor open.
  await page.fill('#party_name', 'walk');
  await page.press('#party_name', 'Escape');
  assert.deepEqual(await suggestions(page), []);
  assert.equal(await page.textContent('#page-title'), 'Copperquill (Voucher Entry)');

  // A purchase offers suppliers.
  await newDocument(page, 'F9');
  await page.fill('#party_name', 'metro');
  assert.deepEqual(await suggestions(page), ['Metro Steel Suppliers']);
  await page.press('#party_name', 'Enter');
  assert.equal(await page.inputValue('#party_select'), seed.supplier.id);
  await app.context.close();
});

test('Tab walks product, quantity, price, discount, next line; Alt+N adds a line', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);

  await page.click(`${row(1)} .line-desc`);
  await page.keyboard.type('Widget');
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(page), { id: '', cls: 'line-qty', line: 1 });
  await page.keyboard.type('3');
  assert.equal(await page.inputValue(`${row(1)} .line-qty`), '3');
  assert.equal(await page.inputValue(`${row(1)} .line-hsn`), '8471', 'the quantity stays out of the HSN field');
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(page), { id: '', cls: 'line-price', line: 1 });
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(page), { id: '', cls: 'line-discount', line: 1 });
  await page.keyboard.type('5');
  await page.keyboard.press('Tab');
  assert.deepEqual(await focused(page), { id: '', cls: 'line-desc', line: 2 }, 'a new line after the last one');
  assert.equal(await page.$$eval('#items-table-body tr', (r) => r.length), 2);
  const first = (await readInPage(page, 'editor/lines.js', 'currentLineItems'))[0];
  assert.deepEqual([first.description, first.qty, first.price, first.discount], ['Widget', 3, 500, 5]);

  // Shift+Tab walks back; Tab on an empty last line leaves the table alone.
  await page.keyboard.press('Shift+Tab');
  assert.deepEqual(await focused(page), { id: '', cls: 'line-discount', line: 1 });
  for (let i = 0; i < 5; i += 1) await page.keyboard.press('Tab'); // to line 2's discount, then on
  assert.equal(await page.$$eval('#items-table-body tr', (r) => r.length), 2, 'no line added after an empty one');

  await page.keyboard.press('Alt+N');
  assert.equal(await page.$$eval('#items-table-body tr', (r) => r.length), 3);
  assert.deepEqual(await focused(page), { id: '', cls: 'line-desc', line: 3 });

  // Not on a payment, which has no lines.
  await startInPage(page, 'editor/open.js', 'startNewDocument', 'inward_payment');
  assert.equal(await waitForAsk(page), 'Discard the unsaved Sale Invoice?');
  await page.click('#ask-yes');
  await waitForText(page, '#doc-form-heading', 'New Inward Payment');
  await page.keyboard.press('Alt+N');
  assert.equal((await readInPage(page, 'editor/lines.js', 'currentLineItems')).length, 1);
  await app.context.close();
});

test('purchases take the purchase price and the supplier bill number, which starts empty', async () => {
  const product = await api(env.server.baseUrl, 'POST', '/api/products', {
    id: '', name: 'Steel Rod', item_type: 'goods', sku: '', hsn_sac: '7214', uom: 'KGS', price: 72, purchase_price: 61.5,
    tax_rate: 18, current_stock: 40, low_stock_threshold: 5, description: '',
  });
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page, 'F9');
  await waitForPageIdle(page); // no number preview is coming
  assert.equal(await page.inputValue('#doc_invoice_number'), '');
  assert.equal(await page.textContent('#lbl-doc-number'), 'Supplier Bill Number');
  await page.fill(`${row(1)} .line-desc`, product.name);
  assert.equal(await page.inputValue(`${row(1)} .line-price`), '61.5');

  await page.fill('#party_name', 'Metro Steel Suppliers');
  await page.keyboard.press('Alt+S');
  assert.equal(await waitForDialog(app, 1), "Please enter the supplier's bill number.");

  // The same product on a sale is at its sale price.
  await newDocument(page);
  await page.fill(`${row(1)} .line-desc`, product.name);
  assert.equal(await page.inputValue(`${row(1)} .line-price`), '72');
  await app.context.close();
});

test('goods lines show the stock left and warn, without blocking, when a sale takes more', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);
  const hints = () => page.$$eval('#items-table-body .line-stock', (els) =>
    els.map((e) => ({ text: e.textContent, short: e.classList.contains('line-stock-short') })));
  const stock = (await api(env.server.baseUrl, 'GET', '/api/products')).find((p) => p.name === 'Widget').current_stock;

  await page.fill(`${row(1)} .line-desc`, 'Widget');
  await page.fill(`${row(1)} .line-qty`, String(stock));
  await page.keyboard.press('Alt+N');
  await page.fill(`${row(2)} .line-desc`, 'Installation service');
  // A line naming no product offers to add it to the products instead.
  assert.deepEqual(await hints(), [{ text: `Stock: ${stock} NOS`, short: false }, { text: '+ Add to products', short: false }]);

  // Two lines of one product count together.
  await page.keyboard.press('Alt+N');
  await page.fill(`${row(3)} .line-desc`, 'widget');
  const short = { text: `Stock: ${stock} NOS (less than this sale takes)`, short: true };
  assert.deepEqual(await hints(), [short, { text: '+ Add to products', short: false }, short]);

  // A purchase brings stock in: no warning.
  await page.selectOption('#doc_type', 'purchase_invoice');
  assert.deepEqual((await hints()).map((h) => h.short), [false, false, false]);
  await page.selectOption('#doc_type', 'sale_invoice');

  await page.fill('#party_name', 'Cash Sale');
  await page.keyboard.press('Alt+S');
  assert.equal(await waitForAsk(page), 'Line 2 (Installation service) has no price. Issue anyway?');
  await page.click('#ask-yes');
  await waitForToast(page, /^Sale Invoice .+ saved$/);
  assert.deepEqual(app.dialogs, [], 'the warning does not block');
  await app.context.close();
});

test('the editor names the document it edits, and the sidebar follows the view', async () => {
  const doc = Object.fromEntries(DOCUMENT_KEYS.map((k) => [k, '']));
  Object.assign(doc, {
    doc_type: 'sale_invoice', date: '2026-04-10', customer_name: 'Walk-in Retail', reverse_charge: false,
    distance_km: 0, payment_received: 0, status: 'Issued', customer_id: null, settlements: [], payments: [],
    amount_tendered: 0,
    items: [{ id: 'item-1', description: 'Survey', hsn_sac: '', qty: 1, uom: 'NOS', price: 100, discount: 0,
      discount_type: 'flat', tax_rate: 18, taxable_value: 0, total: 0 }],
    total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0, round_off: 0, grand_total: 0,
  });
  const saved = await api(env.server.baseUrl, 'POST', '/api/documents', doc);

  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const active = () => page.$$eval('.nav-item.active, .module-pill.active', (els) => els.map((e) => e.textContent.trim()));

  assert.deepEqual(await active(), ['Business Overview', 'Dashboard']);
  await callInPage(page, 'editor/open.js', 'editDocument', saved.id);
  await waitForText(page, '#doc-form-heading', `Edit Sale Invoice ${saved.invoice_number}`);
  assert.deepEqual(await active(), ['Sale Invoice (F8)', 'Sale Invoice']);
  await page.selectOption('#doc_type', 'proforma');
  assert.equal(await page.textContent('#doc-form-heading'), `Edit Proforma ${saved.invoice_number}`);
  assert.deepEqual(await active(), ['Proforma']);

  const cases = [
    ['F9', ['Purchase Bill (F9)', 'Purchase Bill'], 'New Purchase Invoice'],
    ['F6', ['Document Register (F6)'], null],
    ['F7', ['Inventory Stock (F7)', 'Inventory Stock'], null],
  ];
  for (const [key, expected, heading] of cases) {
    await page.keyboard.press(key);
    if (await askShown(page)) await page.click('#ask-yes');
    assert.deepEqual(await active(), expected, key);
    if (heading) assert.equal(await page.textContent('#doc-form-heading'), heading);
  }
  await callInPage(page, 'editor/open.js', 'startNewDocument', 'debit_note');
  assert.deepEqual(await active(), ['Credit / Debit Notes', 'Debit Note']);
  await app.context.close();
});

test('at 1280 px the active company stays in the top bar; texts name this platform', async () => {
  const app = await openApp(env.browser, env.server.baseUrl, { viewport: { width: 1280, height: 800 } });
  const { page } = app;
  await waitForText(page, '#active-company-name', 'Shree Ganesh Traders');
  const shown = await page.evaluate(() => {
    const name = document.getElementById('active-company-name');
    const box = name.getBoundingClientRect();
    const hit = document.elementFromPoint(box.left + box.width / 2, box.top + box.height / 2);
    return {
      inside: box.left >= 0 && box.right <= window.innerWidth && box.width > 0,
      whole: name.scrollWidth <= name.clientWidth + 1,
      uncovered: !!hit && name.closest('.company-selector').contains(hit),
    };
  });
  assert.deepEqual(shown, { inside: true, whole: true, uncovered: true });

  await page.waitForFunction(() => document.title === 'Copperquill — Linux Desktop Software');
  assert.match(await page.textContent('.sidebar-edition'), /^Linux Edition( v\d+\.\d+\.\d+)?$/);
  const texts = await page.evaluate(() => document.body.textContent + document.title);
  assert.doesNotMatch(texts, /Windows/);
  await app.context.close();
});

// ---------------------------------------------------------------- keyboard alone

// Presses keys on the page and counts them: a chord (Alt+S) is one press, a
// typed text one press per character.
function keyboard(page) {
  const counter = {
    count: 0,
    async press(key) { counter.count += 1; await page.keyboard.press(key); },
    async type(text) { counter.count += text.length; await page.keyboard.type(text); },
  };
  return counter;
}

const storedDocuments = () => api(env.server.baseUrl, 'GET', '/api/documents');

async function ensureRice() {
  const products = await api(env.server.baseUrl, 'GET', '/api/products');
  if (products.some((p) => p.name === 'Rice Basmati')) return;
  await api(env.server.baseUrl, 'POST', '/api/products', {
    id: '', name: 'Rice Basmati', item_type: 'goods', sku: '', hsn_sac: '1006', uom: 'KGS', price: 95,
    purchase_price: 80, tax_rate: 5, current_stock: 500, low_stock_threshold: 5, description: '',
  });
}

test('a one-line bill to a known party takes at most 20 keys from F8 to saved; the editor stays on it', async (t) => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const keys = keyboard(page);
  await keys.press('F8');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'party_name', 'F8 puts the cursor in the party');
  await keys.type('walk');
  await keys.press('Enter');
  assert.deepEqual(await focused(page), { id: '', cls: 'line-desc', line: 1 });
  await keys.type('wid');
  await keys.press('Enter');
  assert.deepEqual(await focused(page), { id: '', cls: 'line-qty', line: 1 }, 'the item chosen, quantity is next');
  assert.equal(await page.inputValue(`${row(1)} .line-desc`), 'Widget');
  assert.equal(await page.inputValue(`${row(1)} .line-price`), '500');
  await keys.type('2');
  await keys.press('Alt+S');
  const toast = await waitForToast(page, /^Sale Invoice \S+ saved$/);
  t.diagnostic(`one-line bill: ${keys.count} keys`);
  assert.ok(keys.count <= 20, `${keys.count} keys`);

  const number = toast.split(' ')[2];
  const doc = (await storedDocuments()).find((d) => d.invoice_number === number);
  assert.equal(doc.customer_name, 'Walk-in Retail');
  assert.deepEqual(doc.items.map((l) => [l.description, l.qty, l.price, l.hsn_sac]), [['Widget', 2, 500, '8471']]);
  // Still on the saved bill, with what comes next at hand; no box to dismiss.
  assert.equal(await page.textContent('#doc-form-heading'), `Edit Sale Invoice ${number}`);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'btn-saved-print');
  assert.deepEqual(await page.$$eval('#saved-actions button', (b) => b.filter((x) => x.offsetParent).map((x) => x.textContent.trim())),
    ['Print [Ctrl+P]', 'New', 'Share']);
  assert.deepEqual(app.dialogs, []);

  // F8 again starts the next bill at once: the saved one holds no unsaved work.
  await page.keyboard.press('F8');
  await waitForText(page, '#doc-form-heading', 'New Sale Invoice');
  assert.equal(await askShown(page), null);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'party_name');
  await app.context.close();
});

test('a three-line bill by keyboard, a partly typed name taking the product price and HSN', async (t) => {
  await ensureRice();
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const keys = keyboard(page);
  await keys.press('F8');
  await keys.type('29aabc'); // found by GSTIN
  await keys.press('Enter');
  await keys.type('wid');
  await keys.press('Enter');
  await keys.type('2');
  await keys.press('Enter'); // price
  await keys.press('Enter'); // discount
  await keys.press('Enter'); // the last field of the line: the next line
  assert.deepEqual(await focused(page), { id: '', cls: 'line-desc', line: 2 });
  await keys.type('cable'); // a word inside the name
  await keys.press('Enter');
  await keys.type('15');
  await keys.press('Alt+N');
  await keys.type('basmati');
  await keys.press('Enter');
  await keys.type('5');
  await keys.press('Alt+S');
  const toast = await waitForToast(page, /^Sale Invoice \S+ saved$/);
  t.diagnostic(`three-line bill: ${keys.count} keys`);

  const doc = (await storedDocuments()).find((d) => d.invoice_number === toast.split(' ')[2]);
  assert.equal(doc.customer_name, 'Bangalore Tools Pvt Ltd');
  assert.deepEqual(doc.items.map((l) => [l.description, l.qty, l.price, l.hsn_sac]), [
    ['Widget', 2, 500, '8471'], ['Copper Cable', 15, 42.5, '8544'], ['Rice Basmati', 5, 95, '1006']]);
  assert.deepEqual(app.dialogs, []);
  await app.context.close();
});

// F8, the walk-in customer, one Widget: the start of a bill, by keys.
async function startWalkInWidgetBill(page) {
  await page.keyboard.press('F8');
  await page.keyboard.type('walk');
  await page.keyboard.press('Enter');
  await page.keyboard.type('wid');
  await page.keyboard.press('Enter');
}

test('Ctrl+P saves and opens the print preview of the saved bill, always as the original', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const before = (await storedDocuments()).length;
  await startWalkInWidgetBill(page);
  await page.keyboard.press('Control+P');
  const toast = await waitForToast(page, /^Sale Invoice \S+ saved$/);
  await page.waitForSelector('#print-modal', { state: 'visible' });
  const number = toast.split(' ')[2];
  assert.match(await page.textContent('#printable-invoice'), new RegExp(number));
  assert.equal(await page.inputValue('#print-copy-label'), 'Original for Recipient');
  assert.equal((await storedDocuments()).length, before + 1);

  // A duplicate printed, the next print is the original again; the unchanged
  // bill is not stored twice.
  await page.selectOption('#print-copy-label', 'Duplicate for Transporter');
  await page.keyboard.press('Escape');
  await page.waitForSelector('#print-modal', { state: 'hidden' });
  await page.keyboard.press('Control+P');
  await page.waitForSelector('#print-modal', { state: 'visible' });
  assert.equal(await page.inputValue('#print-copy-label'), 'Original for Recipient');
  assert.match(await page.textContent('#printable-invoice .inv-copy'), /Original for Recipient/);
  assert.equal((await storedDocuments()).length, before + 1);
  assert.deepEqual(app.dialogs, []);
  await app.context.close();
});

test('Esc then Enter keeps the bill; the question is the page\'s own and names the type', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.keyboard.press('F9');
  await page.keyboard.type('metro');
  await page.keyboard.press('Escape'); // closes the suggestions
  assert.equal(await askShown(page), null);
  await page.keyboard.press('Escape');
  assert.equal(await waitForAsk(page), 'Discard the unsaved Purchase Invoice?');
  assert.equal(await page.evaluate(() => document.activeElement.textContent), 'Keep editing');
  await page.keyboard.press('F6'); // no shortcut runs under the question
  await page.keyboard.press('Enter');
  assert.equal(await askShown(page), null);
  assert.equal(await page.textContent('#page-title'), 'Copperquill (Voucher Entry)');
  assert.equal(await page.inputValue('#party_name'), 'metro');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'party_name', 'the cursor is back where it was');

  // Escape in the question keeps too; Discard leaves.
  await page.keyboard.press('Escape');
  await waitForAsk(page);
  await page.keyboard.press('Escape');
  assert.equal(await askShown(page), null);
  assert.equal(await page.textContent('#page-title'), 'Copperquill (Voucher Entry)');
  await page.keyboard.press('F4');
  await waitForAsk(page);
  await page.keyboard.press('Tab');
  await page.keyboard.press('Enter');
  await waitForText(page, '#page-title', 'Day Book & Daily Ledger');
  assert.deepEqual(app.dialogs, [], 'no browser confirm box');
  await app.context.close();
});

test('issuing asks about a line without a price or product and a date outside the year, once each; Escape goes back, Enter issues', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const before = (await storedDocuments()).length;
  await startWalkInWidgetBill(page);
  await page.keyboard.press('Alt+N');
  await page.keyboard.type('Packing'); // no product of that name
  await page.keyboard.press('Enter');

  await page.keyboard.press('Alt+S');
  assert.equal(await goBack(page), 'Line 2 (Packing) has no price. Issue anyway?');
  assert.deepEqual(await focused(page), { id: '', cls: 'line-price', line: 2 }, 'back at the price');
  await page.keyboard.type('30');

  await page.keyboard.press('Alt+S');
  assert.equal(await goBack(page), 'Line 2 (Packing) is not a product in your list. Issue anyway?');
  assert.equal((await storedDocuments()).length, before, 'nothing issued while the user goes back');

  // A date a year ahead: asked until taken; the line, seen already, is not asked again.
  const fy = await api(env.server.baseUrl, 'GET', '/api/financial-year');
  const ahead = `${Number(fy.ends.slice(0, 4)) + 1}-01-15`;
  await page.fill('#doc_date', ahead);
  // A number of its own: the series' next number in that year may be one
  // already used in this year.
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value !== '');
  await page.fill('#doc_invoice_number', 'AHEAD-1');
  await page.keyboard.press('Alt+S');
  assert.match(await goBack(page),
    new RegExp(`^The date .+ is outside the financial year ${fy.financial_year}\\. Issue with this date\\?$`));
  assert.equal(await page.evaluate(() => document.activeElement.id), 'doc_date');
  assert.equal((await storedDocuments()).length, before);

  await page.keyboard.press('Alt+S');
  await issue(page);
  await waitForToast(page, /^Sale Invoice \S+ saved$/);
  const saved = (await storedDocuments()).filter((d) => d.date === ahead);
  assert.deepEqual(saved.map((d) => d.items.map((l) => [l.description, l.price])), [[['Widget', 500], ['Packing', 30]]]);

  // Saved again: neither the line nor the date is asked about a second time.
  await page.fill(`${row(1)} .line-qty`, '3');
  await page.keyboard.press('Alt+S');
  await waitForToast(page, /^Sale Invoice \S+ saved$/);
  assert.equal(await askShown(page), null);
  assert.equal((await storedDocuments()).length, before + 1);

  // A new line that is not in the list is asked about; Enter issues.
  await page.keyboard.press('Alt+N');
  await page.keyboard.type('Twine');
  await page.fill(`${row(3)} .line-price`, '15');
  await page.keyboard.press('Alt+S');
  assert.equal(await issue(page), 'Line 3 (Twine) is not a product in your list. Issue anyway?');
  await waitForToast(page, /^Sale Invoice \S+ saved$/);
  assert.deepEqual(app.dialogs, []);
  await app.context.close();
});

// Answers the question before issuing: Escape goes back to the bill, Enter
// (on "Issue anyway", where the question opens) issues. Returns its text
// once it has gone.
async function answerIssuing(page, key) {
  const asked = await waitForAsk(page);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'ask-yes');
  await page.keyboard.press(key);
  await page.waitForFunction((text) => document.getElementById('ask-modal').style.display === 'none' ||
    document.getElementById('ask-message').textContent !== text, asked);
  return asked;
}
const goBack = (page) => answerIssuing(page, 'Escape');
const issue = (page) => answerIssuing(page, 'Enter');

test('at 1366 x 768 the editor shows five lines and the totals without scrolling', async () => {
  const app = await openApp(env.browser, env.server.baseUrl, { viewport: { width: 1366, height: 768 } });
  const { page } = app;
  await newDocument(page);
  for (let i = 0; i < 4; i += 1) await page.keyboard.press('Alt+N');
  const layout = await page.evaluate(() => {
    const inside = (el) => {
      const r = el.getBoundingClientRect();
      return r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight && r.left >= 0 && r.right <= window.innerWidth;
    };
    return {
      rows: Array.from(document.querySelectorAll('#items-table-body tr')).map(inside),
      grandTotal: inside(document.getElementById('calc-grandtotal')),
      taxable: inside(document.getElementById('calc-subtotal')),
      scrolled: document.getElementById('content-area').scrollTop,
    };
  });
  assert.deepEqual(layout, { rows: [true, true, true, true, true], grandTotal: true, taxable: true, scrolled: 0 });
  await app.context.close();
});

test('a GSTIN is checked where it is typed: the server says what is wrong, the state follows it', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const fieldError = (id) => page.evaluate((i) => {
    const note = document.getElementById(i).parentElement.querySelector('.field-error');
    return note ? note.textContent : '';
  }, id);

  // The editor: capital letters, the place of supply from the code, the check on leaving.
  await newDocument(page);
  await page.click('#party_gstin');
  await page.keyboard.type('07aaacd1234e1z2');
  assert.equal(await page.inputValue('#party_gstin'), '07AAACD1234E1Z2');
  assert.equal(await page.inputValue('#place_of_supply'), 'Delhi ( 07 )');
  await page.keyboard.press('Tab');
  await page.waitForFunction(() => document.getElementById('party_gstin').classList.contains('is-invalid'));
  assert.equal(await fieldError('party_gstin'), 'GSTIN 07AAACD1234E1Z2 is not valid: its check character should be B');
  await page.fill('#party_gstin', '07AAACD1234E1ZB');
  await page.press('#party_gstin', 'Tab');
  await page.waitForFunction(() => !document.getElementById('party_gstin').classList.contains('is-invalid'));

  // The new-customer form starts in the company's state, whatever the last one was.
  await callInPage(page, 'editor/session.js', 'forgetEditorChanges');
  await callInPage(page, 'views.js', 'showView', 'customers-view');
  const cases = [
    ['27AAPFU0939F1ZV', '', 'Maharashtra ( 27 )'],
    ['29AABCB1234C1Z', 'GSTIN 29AABCB1234C1Z is not valid: it has 14 characters, not 15', 'Karnataka ( 29 )'],
    ['29AABCB1234C1Z5', 'GSTIN 29AABCB1234C1Z5 is not valid: its check character should be A', 'Karnataka ( 29 )'],
    ['33AAPFU0939F1Z2', '', 'Tamil Nadu ( 33 )'],
  ];
  for (const [gstin, error, state] of cases) {
    await page.click('text=Add New Customer');
    assert.equal(await page.inputValue('#modal_cust_state'), 'Maharashtra ( 27 )', 'a new customer starts at home');
    await page.fill('#modal_cust_name', 'Form Check');
    await page.click('#modal_cust_gstin');
    await page.keyboard.type(gstin);
    await page.keyboard.press('Tab');
    await page.waitForFunction(([want]) => {
      const note = document.getElementById('modal_cust_gstin').parentElement.querySelector('.field-error');
      return (note ? note.textContent : '') === want;
    }, [error]);
    assert.equal(await page.inputValue('#modal_cust_state'), state, gstin);
    await page.selectOption('#modal_cust_state', 'Goa ( 30 )'); // what the next new customer must not inherit
    await page.click('#customer-modal .modal-close');
  }

  // Saving a wrong one anyway: the API's refusal, under the field.
  await page.click('text=Add New Customer');
  await page.fill('#modal_cust_name', 'Form Check');
  await page.fill('#modal_cust_gstin', '29AABCB1234C1Z5');
  await page.click('text=Save Customer');
  assert.equal(await waitForDialog(app, 1), 'Failed to save customer: GSTIN 29AABCB1234C1Z5 is not valid: its check character should be A');
  assert.equal(await fieldError('modal_cust_gstin'), 'GSTIN 29AABCB1234C1Z5 is not valid: its check character should be A');
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/customers')).filter((c) => c.name === 'Form Check').length, 0);
  await app.context.close();
});

test('the due date follows the date by the party\'s credit days', async () => {
  await api(env.server.baseUrl, 'POST', '/api/customers', {
    id: '', name: 'Credit Thirty Traders', gstin: '', pan: '', email: '', phone: '', address: '',
    state_name: 'Maharashtra ( 27 )', state_code: '', credit_days: 30,
  });
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newDocument(page);
  await page.fill('#doc_date', '2026-05-10');
  await page.dispatchEvent('#doc_date', 'change');
  assert.equal(await page.inputValue('#doc_due_date'), '2026-05-10', 'no party: due on the day');
  await page.keyboard.press('Shift+Tab'); // any field; then back to the party
  await page.click('#party_name');
  await page.keyboard.type('credit thirty');
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue('#doc_due_date'), '2026-06-09');
  await page.fill('#doc_date', '2027-02-15');
  await page.dispatchEvent('#doc_date', 'change');
  assert.equal(await page.inputValue('#doc_due_date'), '2027-03-17', 'thirty days on, across a month end');
  await app.context.close();
});

test('a party without days of its own, or no party, takes the company\'s credit days', async () => {
  await api(env.server.baseUrl, 'POST', '/api/customers', {
    id: '', name: 'Cash Only Stores', gstin: '', pan: '', email: '', phone: '', address: '',
    state_name: 'Maharashtra ( 27 )', state_code: '',
  });
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const saveCompanyDays = async (days) => {
    await callInPage(page, 'views.js', 'showView', 'settings-view');
    await page.fill('#set_default_credit_days', days);
    await page.click('text=Save Company Profile');
    assert.equal(await waitForDialog(app), 'Company profile saved successfully!');
  };
  await saveCompanyDays('15');
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/profile')).default_credit_days, 15);
  await page.waitForFunction(async () => {
    const { companiesList, activeCompanyId } = await import('/js/state.js');
    return companiesList.some((c) => c.id === activeCompanyId && c.default_credit_days === 15);
  });

  for (const [party, due, why] of [
    ['', '2026-05-25', 'no party: the company\'s fifteen days'],
    ['cash only', '2026-05-25', 'a party with no days: the company\'s'],
    ['credit thirty', '2026-06-09', 'a party\'s own days come first'],
  ]) {
    await newDocument(page);
    if (party) {
      await page.keyboard.type(party);
      await page.keyboard.press('Enter');
    }
    await page.fill('#doc_date', '2026-05-10');
    await page.dispatchEvent('#doc_date', 'change');
    assert.equal(await page.inputValue('#doc_due_date'), due, why);
  }
  await app.context.close();
  const profile = await api(env.server.baseUrl, 'GET', '/api/profile');
  await api(env.server.baseUrl, 'POST', '/api/profile', { ...profile, default_credit_days: 0 });
});

test('each type its own form: a receipt moves money only, a purchase bill carries none of our terms', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const shown = () => page.evaluate(() => Object.fromEntries(
    ['grp-reverse-charge', 'tax-supply-badge', 'btn-save-draft', 'items-section', 'payment-voucher-section',
      'grp-bank-details', 'grp-terms'].map((id) => [id, document.getElementById(id).getClientRects().length > 0])));
  await newDocument(page);
  assert.deepEqual(await shown(), { 'grp-reverse-charge': true, 'tax-supply-badge': true, 'btn-save-draft': true,
    'items-section': true, 'payment-voucher-section': false, 'grp-bank-details': true, 'grp-terms': true });
  await startInPage(page, 'editor/open.js', 'startNewDocument', 'inward_payment');
  assert.deepEqual(await shown(), { 'grp-reverse-charge': false, 'tax-supply-badge': false, 'btn-save-draft': false,
    'items-section': false, 'payment-voucher-section': true, 'grp-bank-details': false, 'grp-terms': false });

  // A purchase bill: neither shown nor sent.
  await newDocument(page, 'F9');
  assert.deepEqual(await shown(), { 'grp-reverse-charge': true, 'tax-supply-badge': true, 'btn-save-draft': true,
    'items-section': true, 'payment-voucher-section': false, 'grp-bank-details': false, 'grp-terms': false });
  const sent = await callInPage(page, 'editor/form.js', 'buildDocumentObjectFromForm', 'Issued');
  assert.deepEqual([sent.bank_details, sent.terms_conditions], ['', '']);

  // The register adds up one type at a time.
  await callInPage(page, 'editor/session.js', 'forgetEditorChanges');
  await callInPage(page, 'views.js', 'showView', 'history-view');
  await waitForText(page, '#history-totals-label', 'Choose one document type to see its totals.');
  assert.equal(await page.isVisible('#history-totals-amounts'), false);
  await page.selectOption('#history-type-filter', 'sale_invoice');
  await waitForText(page, '#history-totals-label', 'Totals of issued Sale Invoice documents:');
  assert.equal(await page.isVisible('#history-totals-amounts'), true);
  await app.context.close();
});
