// Who may open the books, and a stale copy that may not undo a change: the
// page's ?token= address lets a browser in and leaves no token in the address
// bar, a browser without it sees how to open the program; two tabs editing
// one invoice, the one opened before the other cancelled it is told so
// beside the form and reloads it.
'use strict';

const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, fetchWithoutToken, waitForText, waitForDialog, waitForPageIdle, readInPage, callInPage, REPO_ROOT } = require('./harness');
const { seedMasterData } = require('./fixtures');

let seed;
const env = useServerAndBrowser(async () => {
  seed = await seedMasterData(env.server.baseUrl);
});

function localDate() {
  const d = new Date();
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

function sale(qty) {
  return {
    id: '', doc_type: 'sale_invoice', invoice_number: '', date: localDate(), due_date: '', customer_id: null,
    customer_name: 'Walk-in Retail', customer_address: '', customer_phone: '', customer_gstin: '',
    customer_state: 'Maharashtra ( 27 )', customer_state_code: '', place_of_supply: 'Maharashtra ( 27 )',
    reverse_charge: false, delivery_mode: '', dispatch_through: '', transport_id: '', vehicle_no: '',
    trans_doc_no: '', trans_doc_date: '', distance_km: 0, bank_details: '', terms_conditions: '', notes: '',
    payment_type: '', payment_received: 0, ref_doc_no: '', ref_doc_date: '', reason: '', payment_mode: '',
    cheque_utr_no: '', status: 'Issued',
    items: [{ id: 'l1', description: 'Widget', hsn_sac: '8471', qty, uom: 'NOS', price: 500, discount: 0,
      discount_type: 'flat', tax_rate: 18, taxable_value: 0, total: 0 }],
    total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0, round_off: 0, grand_total: 0,
    amount_in_words: '', created_at: '', updated_at: '',
  };
}

test('the printed address lets a browser in with a strict HttpOnly cookie and leaves the token out of the address bar', async () => {
  const { baseUrl, pageUrl, token } = env.server;
  const context = await env.browser.newContext({}, { landed: false });
  try {
    const page = await context.newPage();
    await page.goto(pageUrl, { waitUntil: 'networkidle' });
    await page.waitForURL(`${baseUrl}/`);
    assert.equal(page.url().includes(token), false);
    await waitForPageIdle(page);
    await page.waitForSelector('#dashboard-view', { state: 'visible' });
    const port = new URL(baseUrl).port;
    const cookies = await context.cookies(baseUrl);
    assert.deepEqual(cookies.map(({ name, value, domain, path, httpOnly, sameSite, secure, expires }) =>
      ({ name, value, domain, path, httpOnly, sameSite, secure, expires })),
    [{ name: `copperquill-${port}`, value: token, domain: '127.0.0.1', path: '/', httpOnly: true, sameSite: 'Strict', secure: false, expires: -1 }]);
    assert.equal(await page.evaluate(() => document.cookie), '', 'the page\'s own scripts cannot read it');
    // The page's own requests carry it.
    const companies = await page.evaluate(async () => (await fetch('/api/companies')).status);
    assert.equal(companies, 200);
  } finally {
    await context.close();
  }
});

test('a second start opens the running copy in the browser through a page of its own, and the browser lands in the books', async () => {
  const { baseUrl, token, dataRoot } = env.server;
  const scratch = fs.mkdtempSync(path.join(os.tmpdir(), 'copperquill-e2e-second-'));
  try {
    // The browser the second start opens: a stand-in noting what it is given.
    const bin = path.join(scratch, 'bin');
    const noted = path.join(scratch, 'opened.txt');
    fs.mkdirSync(bin);
    fs.writeFileSync(path.join(bin, 'xdg-open'), `#!/bin/sh\nprintf '%s' "$*" > '${noted}'\n`, { mode: 0o700 });
    const binary = process.env.COPPERQUILL_BIN || path.join(REPO_ROOT, 'build', 'copperquill');
    execFileSync(binary, [], {
      env: {
        ...process.env, APPDATA: dataRoot, LOCALAPPDATA: dataRoot, DISPLAY: '', WAYLAND_DISPLAY: '',
        XDG_CACHE_HOME: path.join(scratch, 'cache'), PATH: `${bin}:${process.env.PATH}`,
      },
      stdio: 'ignore',
    });
    for (let i = 0; i < 100 && !fs.existsSync(noted); i++) await new Promise((r) => setTimeout(r, 50));
    const opened = fs.readFileSync(noted, 'utf8');
    assert.equal(opened.includes(token), false, 'the token stays off the command line');

    // Opened as a browser opens it: from the file, a navigation another site started.
    const context = await env.browser.newContext({}, { landed: false });
    try {
      const page = await context.newPage();
      await page.goto('file://' + opened);
      await page.waitForURL(`${baseUrl}/`);
      await page.waitForSelector('#dashboard-view', { state: 'visible' });
      await waitForPageIdle(page);
      assert.equal((await context.cookies(baseUrl)).length, 1);
    } finally {
      await context.close();
    }
  } finally {
    fs.rmSync(scratch, { recursive: true, force: true });
  }
});

test('a page the program no longer lets in (its token gone, as after a restart) says how to open it again', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page, context } = app;
  assert.equal(await page.isVisible('#access-lost-banner'), false);
  await context.clearCookies();
  await callInPage(page, 'lists.js', 'loadCustomers');
  await page.waitForSelector('#access-lost-banner', { state: 'visible' });
  assert.match(await page.textContent('#access-lost-text'), /^Copperquill no longer answers this page: it was started again/);
  assert.deepEqual(app.pageErrors, []);
  await context.close();
});

test('a browser without the token sees how to open the program, and the API refuses it', async () => {
  const { baseUrl } = env.server;
  const context = await env.browser.newContext({}, { landed: false });
  try {
    const page = await context.newPage();
    const answer = await page.goto(`${baseUrl}/`);
    assert.equal(answer.status(), 401);
    await waitForText(page, 'h1', 'Open Copperquill from its own address');
    assert.equal(await page.locator('#dashboard-view').count(), 0);
    const status = await page.evaluate(async () => (await fetch('/api/customers')).status);
    assert.equal(status, 401);
    // A wrong token opens nothing either, and sets nothing.
    await page.goto(`${baseUrl}/?token=${'0'.repeat(64)}`);
    await waitForText(page, 'h1', 'Open Copperquill from its own address');
    assert.deepEqual(await context.cookies(baseUrl), []);
  } finally {
    await context.close();
  }
  // Nor does another program's request without it change anything.
  const before = await api(baseUrl, 'GET', '/api/customers');
  const refused = await fetchWithoutToken(`${baseUrl}/api/customers`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' },
    body: JSON.stringify({ id: '', name: 'Intruder', gstin: '', pan: '', email: '', phone: '', address: '', state_name: '', state_code: '' }),
  });
  assert.equal(refused.status, 401);
  assert.deepEqual(await api(baseUrl, 'GET', '/api/customers'), before);
});

test('a tab opened before the other cancelled the invoice is told so beside the form and reloads it', async () => {
  const base = env.server.baseUrl;
  const invoice = await api(base, 'POST', '/api/documents', sale(2));
  const widget = async () => (await api(base, 'GET', '/api/products')).find((p) => p.id === seed.widget.id).current_stock;
  const stockAfterSale = await widget();

  // Two tabs of one browser, both with the invoice open in the editor.
  const first = await openApp(env.browser, base);
  const second = await openApp(env.browser, base);
  for (const { page } of [first, second]) {
    await callInPage(page, 'editor/open.js', 'editDocument', invoice.id);
    await waitForPageIdle(page);
  }

  // The second tab cancels it from the register.
  await second.page.keyboard.press('F6');
  const row = await second.page.waitForFunction((n) => {
    const rows = Array.from(document.querySelectorAll('#history-table-body tr'));
    const i = rows.findIndex((r) => r.querySelector('td.doc-number')?.textContent === n);
    return i >= 0 ? i + 1 : null;
  }, invoice.invoice_number);
  const selector = `#history-table-body tr:nth-child(${await row.jsonValue()})`;
  await second.page.click(`${selector} button[title="Cancel"]`);
  await waitForDialog(second, 1);
  await waitForText(second.page, `${selector} .badge-cancelled`, 'Cancelled');
  assert.equal(await widget(), stockAfterSale + 2);

  // The first tab still shows it issued; its save is refused, nothing changes.
  const { page } = first;
  await page.fill('#doc_notes', 'edited in the first tab');
  await page.click('#create-doc-view .editor-head [data-action="save-document"][data-status="Issued"]');
  await page.waitForSelector('#create-doc-view .stale-notice', { state: 'visible' });
  const notice = await page.textContent('#create-doc-view .stale-notice-text');
  assert.match(notice, /^This Sale Invoice was changed since you opened it \(cancelled at \d\d:\d\d\)\. Reload it to see the change\.$/);
  const stored = await api(base, 'GET', '/api/documents/' + invoice.id);
  assert.equal(stored.status, 'Cancelled');
  assert.equal(stored.notes, '');
  assert.equal(await widget(), stockAfterSale + 2, 'the returned stock stays returned');
  assert.deepEqual(first.dialogs, [], 'told beside the form, not in a box');

  // Reload: the invoice as it is now, and the notice gone.
  await page.click('#create-doc-view .stale-notice [data-action="reload-stale-document"]');
  await waitForPageIdle(page);
  await page.waitForSelector('#create-doc-view .stale-notice', { state: 'hidden' });
  const session = await readInPage(page, 'editor/session.js', 'session');
  assert.equal(session.docId, invoice.id);
  assert.equal(session.revision, stored.revision);
  assert.equal(await page.inputValue('#doc_notes'), '');
  assert.deepEqual(first.pageErrors, []);
  assert.deepEqual(second.pageErrors, []);
  await first.context.close();
  await second.context.close();
});

test('a customer edited in another tab meanwhile: the stale dialog says so and reloads the customer', async () => {
  const base = env.server.baseUrl;
  const app = await openApp(env.browser, base);
  const { page } = app;
  await callInPage(page, 'views.js', 'showView', 'customers-view');
  await callInPage(page, 'masters.js', 'openMasterModal', 'customer', seed.walkIn.id);
  await page.waitForSelector('#customer-modal', { state: 'visible' });
  // Another tab saves the customer first.
  const now = await api(base, 'GET', '/api/customers');
  const stored = now.find((c) => c.id === seed.walkIn.id);
  await api(base, 'POST', '/api/customers', { ...stored, phone: '9111111111' });

  await page.fill('#modal_cust_address', 'Typed in the stale dialog');
  await page.click('#customer-modal [data-action="save-master"]');
  await page.waitForSelector('#customer-modal .stale-notice', { state: 'visible' });
  assert.equal(await page.textContent('#customer-modal .stale-notice-text'),
    'This customer was changed since you opened it. Reload it to see the change.');
  assert.equal((await api(base, 'GET', '/api/customers')).find((c) => c.id === seed.walkIn.id).address, stored.address);
  await page.click('#customer-modal [data-action="reload-stale-master"]');
  await page.waitForSelector('#customer-modal .stale-notice', { state: 'hidden' });
  assert.equal(await page.inputValue('#modal_cust_phone'), '9111111111');
  // Saved from the reloaded copy, it goes through.
  await page.fill('#modal_cust_address', 'Saved after the reload');
  await page.click('#customer-modal [data-action="save-master"]');
  await page.waitForSelector('#customer-modal', { state: 'hidden' });
  const saved = (await api(base, 'GET', '/api/customers')).find((c) => c.id === seed.walkIn.id);
  assert.equal(saved.address, 'Saved after the reload');
  assert.equal(saved.phone, '9111111111');
  assert.deepEqual(app.dialogs, []);
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});
