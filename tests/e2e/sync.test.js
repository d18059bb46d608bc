// Sync screens: the network pill, sidebar status and banners, the pending
// count on the sync button, the settings card (automatic sync, cloud
// address), linking the account through the dialog against a fake cloud
// service on loopback, manual and automatic syncs, and going back to local.
'use strict';

const http = require('node:http');
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForDialog, waitForPageIdle, waitUntil, isVisible, callInPage, routeNow } = require('./harness');
const { screenshot, openFromSidebar } = require('./screens');

const CLOUD_USER = 'usr-cloud-42';
const CLOUD_TOKEN = 'tok-secret-1';

// A cloud service that accepts every push and logs every request.
function startFakeCloud() {
  const requests = [];
  const server = http.createServer((req, res) => {
    let body = '';
    req.on('data', (chunk) => { body += chunk; });
    req.on('end', () => {
      requests.push({ method: req.method, url: req.url, authorization: req.headers.authorization, body });
      res.setHeader('Content-Type', 'application/json');
      if (req.method === 'POST' && req.url === '/api/auth/login') {
        res.end(JSON.stringify({ data: { user: { id: CLOUD_USER, full_name: 'Asha Rao' }, session: { access_token: CLOUD_TOKEN } } }));
        return;
      }
      res.statusCode = req.method === 'POST' ? 201 : 200;
      res.end('{}');
    });
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    base: `http://127.0.0.1:${server.address().port}`,
    requests,
    close: () => new Promise((r) => server.close(r)),
  })));
}

let cloud;
const env = useServerAndBrowser(null, {
  env: async () => {
    cloud = await startFakeCloud();
    return { NO_PROXY: '127.0.0.1', no_proxy: '127.0.0.1' };
  },
});
after(() => cloud && cloud.close());
let app;

const triggers = () => app.requests.filter((r) => r.method === 'POST' && new URL(r.url).pathname === '/api/sync/trigger');
const pushes = () => cloud.requests.filter((r) => r.method === 'POST' && r.url === '/api/data');
const party = (name) => ({ id: '', name, gstin: '', pan: '', email: '', phone: '', address: '', state_name: '', state_code: '' });
const account = () => api(env.server.baseUrl, 'GET', '/api/account');

async function nextDialog(action) {
  const before = app.dialogs.length;
  await action();
  return waitForDialog(app, before + 1);
}

// Whether the top bar's sync button and the register's sync column are shown.
async function syncControlsShown(page) {
  await callInPage(page, 'views.js', 'showView', 'history-view');
  const shown = await page.evaluate(() => ({
    button: document.getElementById('btn-sync-header').getClientRects().length > 0,
    registerColumn: [...document.querySelectorAll('#history-view th')].some((th) =>
      th.textContent.trim() === 'Sync' && th.getClientRects().length > 0),
  }));
  await callInPage(page, 'views.js', 'showView', 'backup-view');
  return shown;
}

async function refreshStatus(page) {
  await callInPage(page, 'sync.js', 'checkSyncStatus');
}

test('offline: pill, sidebar, banner and the settings card; the pending count on the sync button', async () => {
  app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await waitForText(page, '#network-label', 'Offline');
  assert.equal(await page.getAttribute('#network-pill', 'class'), 'offline-pill offline');
  assert.equal(await page.getAttribute('#network-pill', 'title'), 'Offline: All data saved locally on this PC.');
  assert.equal(await isVisible(page, '#offline-alert-banner'), true);
  assert.equal(await page.textContent('#sidebar-status-text'), 'Offline | Saved on this PC');
  assert.equal(await page.textContent('#sync-btn-label'), 'Synced');
  assert.equal(await isVisible(page, '#pending-badge'), false);
  assert.equal(await page.textContent('#nav-user-email'), 'Offline User');

  await openFromSidebar(page, 'Backup & Sync', 'Backup & Data Management');
  const card = async () => Promise.all(['#sync_account_email', '#sync_account_status', '#sync_pending_count',
    '#sync_last_synced_at', '#sync_connection_label'].map((s) => page.textContent(s)));
  assert.deepEqual(await card(), ['Not Linked (Offline Mode)', 'Local Offline Account', 'All records synced', 'Never',
    'Offline Mode (Local Storage)']);
  assert.equal(await page.inputValue('#sync_cloud_url'), (await account()).account.cloud_api_url);
  assert.equal(await page.isChecked('#sync_auto_toggle'), true);

  await api(env.server.baseUrl, 'POST', '/api/customers', party('First Party'));
  await api(env.server.baseUrl, 'POST', '/api/customers', party('Second Party'));
  await api(env.server.baseUrl, 'POST', '/api/suppliers', party('A Supplier'));
  await refreshStatus(page);
  await waitForText(page, '#pending-badge', '3');
  assert.equal(await page.$eval('#pending-badge', (e) => e.style.display), 'inline-block',
    'counted, though the button waits for a linked account');
  assert.equal(await page.textContent('#sync-btn-label'), 'Sync (3)');
  // Not logged in: the records stay here, and the card says why.
  assert.equal(await page.textContent('#sync_pending_count'),
    '3 record(s) kept on this PC: not sent until you log in to this cloud address');
  await screenshot(page, 'backup-sync-offline.png');

  // No account linked: no sync button, no sync state on the documents.
  assert.deepEqual(await syncControlsShown(page), { button: false, registerColumn: false });

  // A sync asked for while the cloud cannot be reached says so and keeps everything.
  const message = await nextDialog(() => callInPage(page, 'sync.js', 'triggerManualSync'));
  assert.match(message, /^Working offline\. /);
  await waitForText(page, '#sync-btn-label', 'Sync (3)');
  assert.equal(await page.getAttribute('#sync-icon', 'class'), 'fa-solid fa-cloud-arrow-up');
});

test('settings card: automatic sync switch persists, the cloud address is saved and reached', async () => {
  const { page } = app;
  await page.uncheck('#sync_auto_toggle');
  // The switch's request and the status read that follows it have come back.
  await waitForPageIdle(page);
  assert.equal((await account()).account.auto_sync, false);

  await page.reload({ waitUntil: 'networkidle' });
  await openFromSidebar(page, 'Backup & Sync', 'Backup & Data Management');
  await page.waitForFunction(() => !document.getElementById('sync_auto_toggle').checked);

  await page.fill('#sync_cloud_url', '   ');
  assert.equal(await nextDialog(() => page.click('#backup-view button:has-text("Save")')), 'Please enter a valid API URL');
  await page.fill('#sync_cloud_url', `  ${cloud.base}/api/data `);
  assert.equal(await nextDialog(() => page.click('#backup-view button:has-text("Save")')), 'Cloud API endpoint updated!');
  assert.equal((await account()).account.cloud_api_url, `${cloud.base}/api/data`);

  await waitForText(page, '#network-label', 'Online');
  assert.equal(await page.getAttribute('#network-pill', 'class'), 'offline-pill');
  assert.equal(await isVisible(page, '#offline-alert-banner'), false);
  // Reachable, but no account is linked: nothing goes to the cloud yet.
  assert.equal(await page.textContent('#sidebar-status-text'), 'Online | Saved on this PC');
  assert.equal(await page.textContent('#sync_connection_label'), 'Remote DB Reachable');
  assert.equal(await page.inputValue('#sync_cloud_url'), `${cloud.base}/api/data`);

  // The browser going offline turns the pill although the back end reaches the cloud.
  await app.context.setOffline(true);
  await waitForText(page, '#network-label', 'Offline');
  assert.equal(await isVisible(page, '#offline-alert-banner'), true);
  // Back online with automatic sync off: no sync is started.
  const before = triggers().length;
  await app.context.setOffline(false);
  await waitForText(page, '#network-label', 'Online');
  await waitForPageIdle(page);
  assert.equal(triggers().length, before);

  await page.check('#sync_auto_toggle');
  await waitForPageIdle(page);
  assert.equal((await account()).account.auto_sync, true);
});

test('linking the account through the dialog pushes the pending records with the token', async () => {
  const { page } = app;
  // The background thread must not sync before the link does.
  await api(env.server.baseUrl, 'POST', '/api/account/update', { auto_sync: false });
  await refreshStatus(page);
  await page.click('#btn-account-modal');
  await page.waitForSelector('#account-modal', { state: 'visible' });
  assert.equal(await page.inputValue('#modal_account_email'), '');
  assert.equal(await page.inputValue('#modal_account_url'), `${cloud.base}/api/data`);
  assert.equal(await isVisible(page, '#modal-account-alert'), false);
  await screenshot(page, 'account-dialog.png');

  await page.fill('#modal_account_email', '');
  assert.equal(await nextDialog(() => page.click('text=Link & Sync Account')), 'Please enter an account email address.');

  await page.fill('#modal_account_email', ' asha@ganesh.in ');
  await page.fill('#modal_account_password', 'pw-1');
  assert.equal(await nextDialog(() => page.click('text=Link & Sync Account')),
    'Logged in and linked cloud account: asha@ganesh.in');
  assert.equal(await isVisible(page, '#account-modal'), false);

  const login = cloud.requests.find((r) => r.url === '/api/auth/login');
  assert.deepEqual(JSON.parse(login.body), { email: 'asha@ganesh.in', password: 'pw-1' });
  assert.equal(pushes().length, 3);
  for (const push of pushes()) {
    assert.equal(push.authorization, `Bearer ${CLOUD_TOKEN}`);
    assert.equal(JSON.parse(push.body).data.user_id, CLOUD_USER);
  }
  assert.deepEqual(pushes().map((p) => JSON.parse(p.body).data.name), ['First Party', 'Second Party', 'A Supplier']);

  await waitForText(page, '#nav-user-email', 'asha@ganesh.in');
  await waitForText(page, '#sync-btn-label', 'Synced');
  assert.deepEqual(await syncControlsShown(page), { button: true, registerColumn: true }, 'linked: shown');
  assert.equal(await isVisible(page, '#pending-badge'), false);
  assert.equal(await page.textContent('#sync_account_status'), 'Connected to Copperquill Cloud');
  assert.equal(await page.textContent('#sidebar-status-text'), 'Cloud Connected | Saved on this PC');
  assert.equal(await page.textContent('#sync_account_email'), 'asha@ganesh.in');
  assert.notEqual(await page.textContent('#sync_last_synced_at'), 'Never');
  assert.ok(!JSON.stringify(await account()).includes(CLOUD_TOKEN), 'the account read carries no token');
  await screenshot(page, 'backup-sync-linked.png');
});

test('login answers: without a message, and refused', async () => {
  const { page } = app;
  const cases = [
    [200, '{"success":true}', 'Account linked successfully!'],
    [400, '{"error":"email is required"}', 'Error: email is required'],
  ];
  for (const [status, body, expected] of cases) {
    await routeNow(page, '**/api/account/login', (route) => route.fulfill({ status, contentType: 'application/json', body }));
    await page.click('#btn-account-modal');
    await page.fill('#modal_account_email', 'asha@ganesh.in');
    const before = app.dialogs.length;
    await page.click('text=Link & Sync Account');
    assert.equal(await waitForDialog(app, before + 1), expected);
    await waitForPageIdle(page);
    assert.equal(app.dialogs.length, before + 1, 'one message only');
    assert.equal(await isVisible(page, '#account-modal'), status >= 400, 'a refusal keeps the dialog open');
    await page.unroute('**/api/account/login');
    if (status >= 400) await page.click('#account-modal button:has-text("Cancel")');
  }
});

test('manual sync: one request for a double click, the success banner with the count, then it hides', async () => {
  const { page } = app;
  await api(env.server.baseUrl, 'POST', '/api/customers', party('Third Party'));
  await refreshStatus(page);
  await waitForText(page, '#sync-btn-label', 'Sync (1)');
  const before = triggers().length;
  await page.dblclick('#btn-sync-header');
  await page.waitForSelector('#sync-toast-banner', { state: 'visible' });
  assert.equal(await page.textContent('#sync-toast-text'),
    `Successfully synced 1 records to cloud database for account ${CLOUD_USER}`);
  assert.equal(triggers().length, before + 1);
  await waitForText(page, '#sync-btn-label', 'Synced');
  await page.waitForSelector('#sync-toast-banner', { state: 'hidden', timeout: 8000 });
});

test('coming back online with pending records and automatic sync on starts one quiet sync', async () => {
  const { page } = app;
  await api(env.server.baseUrl, 'POST', '/api/account/update', { auto_sync: true });
  await api(env.server.baseUrl, 'POST', '/api/customers', party('Fourth Party'));
  await refreshStatus(page);
  await waitForText(page, '#sync-btn-label', 'Sync (1)');
  await app.context.setOffline(true);
  await waitForText(page, '#network-label', 'Offline');
  const before = triggers().length;
  const dialogs = app.dialogs.length;
  await app.context.setOffline(false);
  await waitUntil(() => triggers().length === before + 1, () => 'an automatic sync request');
  await waitForText(page, '#sync-btn-label', 'Synced');
  assert.equal(app.dialogs.length, dialogs);
});

test('reset to the local account keeps the e-mail and drops the link', async () => {
  const { page } = app;
  await page.click('#btn-account-modal');
  assert.equal(await page.inputValue('#modal_account_email'), 'asha@ganesh.in');
  const before = app.dialogs.length;
  await page.click('text=Reset to Local Account');
  assert.equal(await waitForDialog(app, before + 1),
    'Switch to Local Offline Mode? Your local invoices and master data will remain untouched on this PC.');
  assert.equal(await waitForDialog(app, before + 2), 'Switched to local offline mode.');
  assert.equal(await isVisible(page, '#account-modal'), false);
  await waitForText(page, '#sync_account_status', 'Local Offline Account');
  assert.equal(await page.textContent('#sidebar-status-text'), 'Online | Saved on this PC');
  assert.equal(await page.textContent('#nav-user-email'), 'asha@ganesh.in');
  assert.deepEqual(await syncControlsShown(page), { button: false, registerColumn: false }, 'unlinked: hidden again');
  const { account: acc } = await account();
  assert.equal(acc.is_logged_in, false);
  assert.deepEqual(app.pageErrors, []);
  assert.deepEqual(app.consoleErrors.filter((e) => !/ERR_INTERNET_DISCONNECTED|status of 400/.test(e)), []);
  await app.context.close();
});
