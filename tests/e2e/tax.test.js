// GST as the screens show it: the rate drop-downs offer the current slabs
// first, a union territory without a legislature shows UTGST for the state
// half of the tax, and reverse charge leaves the tax out of the amount due.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, callInPage, routeNow } = require('./harness');
const { seedMasterData } = require('./fixtures');

let seed;

const env = useServerAndBrowser(async () => {
  seed = await seedMasterData(env.server.baseUrl);
});

const CURRENT = ['0', '0.25', '3', '5', '18', '40'];
const OTHER = ['0.1', '1', '1.5', '6', '7.5', '12', '28'];

// The options of a select: [group label or '', value, text] each.
function rateOptions(page, selector) {
  return page.$$eval(`${selector} option`, (options) => options.map((o) => [
    o.parentElement.tagName === 'OPTGROUP' ? o.parentElement.label : '', o.value, o.textContent]));
}

const expectedOptions = (extra = []) => [
  ...CURRENT.map((r) => ['', r, `${r}%`]),
  ...[...OTHER, ...extra].map((r) => ['Other rates', r, `${r}%`]),
];

test('every rate drop-down offers the current slabs first and keeps a rate outside the lists', async () => {
  const older = await api(env.server.baseUrl, 'POST', '/api/products', {
    ...seed.widget, id: '', name: 'Old Stock Item', tax_rate: 2.5, current_stock: 0,
  });
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;

  await page.keyboard.press('F8');
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
  const line = '#items-table-body tr:nth-child(1) .line-rate';
  assert.deepEqual(await rateOptions(page, line), expectedOptions());
  assert.equal(await page.inputValue(line), '18');
  await page.selectOption(line, '40');
  await page.fill('#items-table-body tr:nth-child(1) .line-desc', 'Old Stock Item');
  assert.deepEqual(await rateOptions(page, line), expectedOptions(['2.5']), 'the product brings its own rate');
  assert.equal(await page.inputValue(line), '2.5');

  await page.click('.sidebar .nav-item:has-text("Products & Services")');
  await page.click('#ask-yes'); // the line typed above is discarded
  await waitForText(page, '#page-title', 'Products & Services Master');
  await page.click('button:has-text("Add New Product")');
  assert.deepEqual(await rateOptions(page, '#modal_prod_tax'), expectedOptions());
  assert.equal(await page.inputValue('#modal_prod_tax'), '18');
  await page.click('#product-modal >> text=Cancel');

  await callInPage(page, 'masters.js', 'openMasterModal', 'product', older.id);
  assert.deepEqual(await rateOptions(page, '#modal_prod_tax'), expectedOptions(['2.5']));
  assert.equal(await page.inputValue('#modal_prod_tax'), '2.5');
  await page.selectOption('#modal_prod_tax', '0.25');
  await page.click('text=Save Product');
  await page.waitForSelector('#product-modal', { state: 'hidden' });
  const stored = (await api(env.server.baseUrl, 'GET', '/api/products')).find((p) => p.id === older.id);
  assert.equal(stored.tax_rate, 0.25);
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});

test("the rate drop-downs offer the server's rate list, whatever it holds", async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await routeNow(page, '**/api/gst-rates', (route) => route.fulfill({
    json: [{ rate: 5, current: true }, { rate: 18, current: true }, { rate: 12, current: false }],
  }));
  await page.reload({ waitUntil: 'networkidle' });
  await page.keyboard.press('F8');
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
  assert.deepEqual(await rateOptions(page, '#items-table-body tr:nth-child(1) .line-rate'),
    [['', '5', '5%'], ['', '18', '18%'], ['Other rates', '12', '12%']]);
  await app.context.close();
});

test('a company in a union territory without a legislature charges CGST and UTGST; reverse charge leaves the tax out', async () => {
  await api(env.server.baseUrl, 'POST', '/api/companies',
    { ...seed.company, gstin: '', state_name: 'Chandigarh', state_code: '04' });
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.keyboard.press('F8');
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
  assert.equal(await page.inputValue('#place_of_supply'), 'Chandigarh ( 04 )');
  await page.fill('#party_name', 'Sector 17 Stores');
  await page.fill('#items-table-body tr:nth-child(1) .line-desc', 'Desk lamp');
  await page.fill('#items-table-body tr:nth-child(1) .line-price', '100.75');

  // 9 % of 100.75 is 9.0675 on each half.
  await waitForText(page, '#calc-cgst', '₹9.07');
  assert.equal(await page.textContent('#calc-sgst'), '₹9.07');
  assert.equal(await page.textContent('#lbl-sgst'), 'UTGST:');
  assert.equal(await page.textContent('#th-sgst'), 'UTGST (₹)');
  assert.equal(await page.textContent('#tax-supply-badge'), 'Intra-State (CGST + UTGST)');
  assert.equal(await page.textContent('#calc-grandtotal'), '₹119.00');

  await page.click('text=Preview & Print');
  await page.waitForSelector('#print-modal', { state: 'visible' });
  let sheet = await page.innerText('#printable-invoice');
  assert.match(sheet, /Union Territory GST \(UTGST\):\s*₹9\.07/);
  assert.doesNotMatch(sheet, /SGST/);
  assert.match(sheet, /Tax payable on reverse charge:\s*No/);
  await page.click('#print-modal >> text=Close');

  // Reverse charge: the tax is shown, the amount due is the taxable value.
  await page.check('#doc_reverse_charge');
  await waitForText(page, '#calc-grandtotal', '₹101.00');
  assert.equal(await page.textContent('#calc-cgst'), '₹9.07');
  assert.equal(await page.textContent('#calc-roundoff'), '₹0.25');
  await page.click('text=Preview & Print');
  await page.waitForSelector('#print-modal', { state: 'visible' });
  sheet = await page.innerText('#printable-invoice');
  assert.match(sheet, /Tax payable on reverse charge:\s*Yes/);
  assert.match(sheet, /Grand Total:\s*₹101\.00/);
  await page.click('#print-modal >> text=Close');

  // Another state: IGST, and the state half is SGST again where it shows.
  await page.selectOption('#place_of_supply', 'Punjab ( 03 )');
  await waitForText(page, '#tax-supply-badge', 'Inter-State (IGST)');
  assert.equal(await page.textContent('#calc-igst'), '₹18.14');
  assert.equal(await page.textContent('#th-sgst'), 'SGST (₹)');
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});

test("a purchase from another state's supplier keeps the place of supply where the goods arrive and is taxed as IGST", async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.keyboard.press('F9');
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
  // The company's own state (the test before moved it to Chandigarh).
  const home = await page.inputValue('#place_of_supply');
  assert.notEqual(home, 'Gujarat ( 24 )');
  await page.fill('#party_name', 'metro');
  await page.press('#party_name', 'Enter');
  assert.equal(await page.inputValue('#party_select'), seed.supplier.id);
  assert.equal(await page.inputValue('#place_of_supply'), home, "the supplier's state is not the place of supply");
  const calculated = page.waitForRequest((r) => r.url().endsWith('/api/calculate') &&
    JSON.parse(r.postData() || '{}').items?.some((l) => Number(l.price) === 1000));
  await page.fill('#items-table-body tr:nth-child(1) .line-desc', 'Steel Sheet');
  await page.fill('#items-table-body tr:nth-child(1) .line-qty', '1');
  await page.fill('#items-table-body tr:nth-child(1) .line-price', '1000');
  const sent = JSON.parse((await calculated).postData());
  assert.equal(sent.customer_state, 'Gujarat ( 24 )');
  assert.equal(sent.place_of_supply, home);
  await waitForText(page, '#tax-supply-badge', 'Inter-State (IGST)');
  await app.context.close();
});
