// The shell: loading, offline assets, navigation, keyboard shortcuts, dialogs
// and the shared formatting helpers.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForDialog, isVisible, waitForPageIdle, callInPage, readInPage, routeNow } = require('./harness');

const env = useServerAndBrowser();

const visibleViews = (page) => page.$$eval('.app-view', (views) =>
  views.filter((v) => getComputedStyle(v).display !== 'none').map((v) => v.id));

test('the page loads cleanly, offline, with its icons from our own server', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.evaluate(() => document.fonts.ready);

  assert.deepEqual(app.consoleErrors, []);
  assert.deepEqual(app.pageErrors, []);
  assert.deepEqual(app.failedRequests, []);
  const foreign = app.requests.filter((r) => new URL(r.url).hostname !== '127.0.0.1');
  assert.deepEqual(foreign, [], 'every request stays on 127.0.0.1');

  const urls = app.requests.map((r) => new URL(r.url).pathname);
  for (const asset of ['/js/main.js', '/js/api.js', '/js/editor/save.js', '/style.css', '/assets/fontawesome/css/all.min.css',
    '/assets/fontawesome/webfonts/fa-solid-900.woff2']) {
    assert.ok(urls.includes(asset), `${asset} was requested`);
  }
  assert.ok(await page.evaluate(() => document.fonts.check('900 16px "Font Awesome 6 Free"')),
    'the solid icon font is loaded');
  await page.waitForFunction(() => document.title === 'Copperquill — Linux Desktop Software');
  assert.equal(await page.textContent('#sidebar-status-text'), 'Offline | Saved on this PC');
  assert.deepEqual(await visibleViews(page), ['dashboard-view']);
  assert.equal(await page.textContent('#page-title'), 'Business Overview');

  const cards = await page.$$eval('#modules-container .module-card .module-name', (els) => els.map((e) => e.textContent));
  assert.deepEqual(cards, ['Sale Invoice', 'Purchase Invoice', 'Quotation', 'Delivery Challan', 'Proforma',
    'Purchase Order', 'Sale Order', 'Job Work', 'Credit Note', 'Debit Note', 'Inward Payment', 'Outward Payment']);

  const states = await page.$$eval('#place_of_supply option', (opts) => opts.map((o) => o.value));
  assert.equal(states.length, 38);  // the states and union territories, 97 Other Territory and 96 Other Countries
  assert.equal(states[0], 'Andaman and Nicobar ( 35 )');
  assert.equal(states[37], 'West Bengal ( 19 )');
  await app.context.close();
});

test('function keys switch views from anywhere, also while typing', async () => {
  const { page, context } = await openApp(env.browser, env.server.baseUrl);
  const cases = [
    ['F4', 'daybook-view', 'Day Book & Daily Ledger'],
    ['F7', 'inventory-view', 'Inventory Stock Manager'],
    ['F6', 'history-view', 'Document Register'],
    ['F2', 'gstr1-view', 'GSTR-1 Outward Supplies Audit'],
    ['F8', 'create-doc-view', 'Copperquill (Voucher Entry)'],
  ];
  for (const [key, view, title] of cases) {
    await page.keyboard.press(key);
    await waitForText(page, '#page-title', title);
    assert.deepEqual(await visibleViews(page), [view], key);
  }
  assert.equal(await page.textContent('#doc-form-heading'), 'New Sale Invoice');
  assert.equal(await page.getAttribute('.nav-item.active', 'data-doc-types'), 'sale_invoice');

  // F9 while the cursor is in the party name field of the open editor.
  await page.click('#party_name');
  await page.keyboard.press('F9');
  await waitForText(page, '#doc-form-heading', 'New Purchase Invoice');
  assert.equal(await page.inputValue('#doc_type'), 'purchase_invoice');

  // F8 while typing in a text field of another view (the GSTIN box of the editor
  // stands in for any field): a new sale invoice opens.
  await page.focus('#party_gstin');
  await page.keyboard.press('F8');
  await waitForText(page, '#doc-form-heading', 'New Sale Invoice');

  // The editor's entries follow the document type being entered.
  await page.click('.nav-item:has-text("Purchase Bill (F9)")');
  await waitForText(page, '#doc-form-heading', 'New Purchase Invoice');
  assert.deepEqual(await page.$$eval('.nav-item.active', (els) => els.map((e) => e.textContent.trim())),
    ['Purchase Bill (F9)'], 'the purchase entry is highlighted, not the sale entry');

  await page.click('.nav-item[data-view="customers-view"]');
  assert.equal(await page.textContent('#page-title'), 'Customers Master (Debtors)');
  assert.deepEqual(await page.$$eval('.nav-item.active', (els) => els.map((e) => e.dataset.view)), ['customers-view']);

  await callInPage(page, 'views.js', 'showView', 'no-such-view');
  assert.equal(await page.textContent('#page-title'), 'Copperquill');
  assert.deepEqual(await visibleViews(page), []);
  await context.close();
});

test('Escape closes one dialog per press, then leaves the editor', async () => {
  const { page, context } = await openApp(env.browser, env.server.baseUrl);

  // Escape on the dashboard with nothing open changes nothing.
  await page.keyboard.press('Escape');
  assert.deepEqual(await visibleViews(page), ['dashboard-view']);

  await page.keyboard.press('F8');
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
  await page.evaluate(() => {
    document.getElementById('product-modal').style.display = 'flex';
    document.getElementById('print-modal').style.display = 'flex';
  });
  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#print-modal', (m) => m.style.display), 'none');
  assert.equal(await page.$eval('#product-modal', (m) => m.style.display), 'flex', 'only one dialog per press');
  assert.deepEqual(await visibleViews(page), ['create-doc-view']);

  await page.keyboard.press('Escape');
  assert.equal(await page.$eval('#product-modal', (m) => m.style.display), 'none');
  assert.deepEqual(await visibleViews(page), ['create-doc-view'], 'the editor stays while a dialog closed');

  await page.keyboard.press('Escape');
  assert.deepEqual(await visibleViews(page), ['dashboard-view']);
  assert.equal(await page.textContent('#page-title'), 'Business Overview');
  await context.close();
});

test('Alt+S saves only from the editor', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.keyboard.press('Alt+S');
  await page.keyboard.press('Alt+s');
  await waitForPageIdle(page);
  assert.equal(app.requests.filter((r) => r.url.endsWith('/api/documents') && r.method === 'POST').length, 0);
  assert.deepEqual(app.dialogs, []);

  await page.keyboard.press('F8');
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
  await page.keyboard.press('Alt+S');
  assert.equal(await waitForDialog(app), 'Please enter Party Name.', 'the editor validated the save');
  await app.context.close();
});

test('formatting helpers', async () => {
  const { page, context } = await openApp(env.browser, env.server.baseUrl);
  const results = await page.evaluate(async () => {
    const { formatDocTypeName } = await import('/js/doc-types.js');
    const { formatAmount, formatDate, formatMoney } = await import('/js/format.js');
    const { escapeHtml } = await import('/js/dom.js');
    return {
    typeNames: ['sale_invoice', 'purchase_invoice', 'outward_payment', 'bulk_stock_transfer', 'custom'].map(formatDocTypeName),
    // Stored dates, a stock-ledger stamp, the server's day-first table text and
    // texts that are no date.
    dates: ['', undefined, '2024-06-05', '2026-01-31', '2026-01-07 14:30', '07-01-2026',
      'not a date', '2024-6-5'].map(formatDate),
    escaped: [0, '', null, '<b class="x">Tom & Jerry\'s</b>', 42].map(escapeHtml),
    indian: [123456.5, 0, 12345678.9, 999.999, -1234567.891].map(formatMoney),
    small: [1162, 0.27, -0.26, -0.004, 'abc'].map(formatMoney),
    amounts: [100000, -0.4, 12.3].map(formatAmount),
    };
  });
  assert.deepEqual(results.typeNames, ['Sale Invoice', 'Purchase Invoice', 'Outward Payment', 'BULK STOCK_TRANSFER', 'CUSTOM']);
  assert.deepEqual(results.dates, ['-', '-', '05-06-2024', '31-01-2026', '07-01-2026 14:30', '07-01-2026',
    'not a date', '2024-6-5']);
  assert.deepEqual(results.escaped, ['', '', '', '&lt;b class=&quot;x&quot;&gt;Tom &amp; Jerry&#039;s&lt;/b&gt;', '42']);
  assert.deepEqual(results.indian, ['₹1,23,456.50', '₹0.00', '₹1,23,45,678.90', '₹1,000.00', '\u2212₹12,34,567.89']);
  // A true minus sign (U+2212), and none for an amount that rounds to nothing.
  assert.deepEqual(results.small, ['₹1,162.00', '₹0.27', '\u2212₹0.26', '₹0.00', '₹0.00']);
  assert.deepEqual(results.amounts, ['1,00,000.00', '\u22120.40', '12.30']);
  await context.close();
});

test('a date is shown as stored whatever the time zone; an instant on the local calendar', async () => {
  const context = await env.browser.newContext({ timezoneId: 'America/Los_Angeles' });
  const page = await context.newPage();
  await page.goto(env.server.baseUrl + '/', { waitUntil: 'networkidle' });
  assert.equal(await callInPage(page, 'format.js', 'formatDate', '2024-06-05'), '05-06-2024');
  assert.equal(await callInPage(page, 'format.js', 'formatDate', '2026-04-01T03:00:00Z'), '31-03-2026');
  await context.close();
});

test('today is the local calendar day, not the UTC one, wherever the clock is', async () => {
  // At any moment one of these two zones is on another calendar day than UTC.
  for (const timezoneId of ['Pacific/Kiritimati', 'Pacific/Pago_Pago']) {
    const context = await env.browser.newContext({ timezoneId });
    const page = await context.newPage();
    await page.goto(env.server.baseUrl + '/', { waitUntil: 'networkidle' });
    const today = await page.evaluate(() => {
      const d = new Date();
      return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
    });
    await page.keyboard.press('F4');
    await waitForText(page, '#page-title', 'Day Book & Daily Ledger');
    assert.equal(await page.inputValue('#daybook-date'), today, `day book in ${timezoneId}`);
    await page.keyboard.press('F2');
    await waitForText(page, '#page-title', 'GSTR-1 Outward Supplies Audit');
    assert.equal(await page.inputValue('#gstr1-to'), today, `GSTR-1 range in ${timezoneId}`);
    assert.equal(await callInPage(page, 'backup.js', 'backupFileName'), `copperquill_backup_${today}.json`, timezoneId);
    await context.close();
  }
});

test('the top bar shows the active company after it is saved', async () => {
  const companies = await api(env.server.baseUrl, 'GET', '/api/companies');
  const active = companies.companies.find((c) => c.id === companies.active_company_id) || companies.companies[0];
  await api(env.server.baseUrl, 'POST', '/api/companies', { ...active, company_name: 'Shree Ganesh Traders', gstin: '27AAPFU0939F1ZV' });
  const { page, context } = await openApp(env.browser, env.server.baseUrl);
  await waitForText(page, '#active-company-name', 'Shree Ganesh Traders');
  assert.equal(await page.textContent('#active-company-gstin-pill'), '27AAPFU0939F1ZV');
  assert.equal(await page.getAttribute('#active-company-gstin-pill', 'class'), 'badge badge-paid');
  assert.ok(await isVisible(page, '#dashboard-view'));
  await context.close();
});

test('a company list arriving after the user changed the setup form keeps the change', async () => {
  const renameActive = async (name) => {
    const list = await api(env.server.baseUrl, 'GET', '/api/companies');
    const active = list.companies.find((c) => c.id === list.active_company_id) || list.companies[0];
    await api(env.server.baseUrl, 'POST', '/api/companies', { ...active, company_name: name });
  };
  await renameActive('Shree Ganesh Traders');
  const { page, context } = await openApp(env.browser, env.server.baseUrl);
  await waitForText(page, '#active-company-name', 'Shree Ganesh Traders');
  await routeNow(page, '**/api/companies', async (route) => {
    await new Promise((r) => setTimeout(r, 800));
    await route.continue();
  });
  // The page counts its own requests: once it is idle again, the list the
  // click asked for has come back and been handled.

  // Typed while the list requested by showing the view is on its way.
  await page.click('.nav-item[data-view="settings-view"]');
  await page.fill('#set_company_name', 'Ganesh Traders & Sons');
  await waitForPageIdle(page);
  assert.equal(await page.inputValue('#set_company_name'), 'Ganesh Traders & Sons');

  // Without a change meanwhile, the list refreshes the form and the working copy.
  await renameActive('Renamed Elsewhere');
  await page.click('.nav-item[data-view="settings-view"]');
  await waitForPageIdle(page);
  await waitForText(page, '#active-company-name', 'Renamed Elsewhere');
  assert.equal(await page.inputValue('#set_company_name'), 'Renamed Elsewhere');
  assert.equal((await readInPage(page, 'state.js', 'currentProfile')).company_name, 'Renamed Elsewhere');
  await context.close();
});
