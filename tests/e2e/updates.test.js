// The update part of the settings card with an update server that cannot be
// reached: the status shown, the automatic-update switch, and a check that
// says it could not reach the server.
'use strict';

const net = require('node:net');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForDialog, waitForPageIdle, isVisible, callInPage, routeNow } = require('./harness');
const { openFromSidebar } = require('./screens');

// A loopback port nobody listens on.
function closedPort() {
  return new Promise((resolve) => {
    const server = net.createServer();
    server.listen(0, '127.0.0.1', () => {
      const { port } = server.address();
      server.close(() => resolve(port));
    });
  });
}

const env = useServerAndBrowser(null, {
  env: async () => ({ COPPERQUILL_UPDATE_URL: `http://127.0.0.1:${await closedPort()}` }),
});
let app;
const status = () => api(env.server.baseUrl, 'GET', '/api/updater/status');

test('the card shows the installed version and the updater status; no relaunch button', async () => {
  app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await openFromSidebar(page, 'Backup & Sync', 'Backup & Data Management');
  const current = await status();
  await waitForText(page, '#updater_current_ver', `v${current.current_version} (Linux 64-bit)`);
  assert.equal(await page.textContent('#updater_status_msg'), current.message);
  assert.equal(await isVisible(page, '#chrome-update-btn'), false);
  assert.equal(await isVisible(page, '#btn-install-update-card'), false);
  assert.equal(await page.isChecked('#updater_auto_toggle'), true);
});

test('the automatic-update switch is sent to the updater and shown after a reload', async () => {
  const { page } = app;
  await page.uncheck('#updater_auto_toggle');
  // The switch's request and the status read that follows it have come back.
  await waitForPageIdle(page);
  assert.equal((await status()).auto_update_enabled, false);
  await page.reload({ waitUntil: 'networkidle' });
  await openFromSidebar(page, 'Backup & Sync', 'Backup & Data Management');
  await page.waitForFunction(() => !document.getElementById('updater_auto_toggle').checked);

  await page.check('#updater_auto_toggle');
  await waitForPageIdle(page);
  assert.equal((await status()).auto_update_enabled, true);
});

test('a check that cannot reach the update server says so', async () => {
  const { page } = app;
  const before = app.dialogs.length;
  await page.click('text=Check for Updates');
  assert.equal(await waitForDialog(app, before + 1), 'Working offline. Could not reach update server.');
  assert.equal(await page.textContent('#updater_status_msg'), 'Working offline. Could not reach update server.');
  assert.match(await page.textContent('#updater_last_checked'), /^Last checked: \d{2}-\d{2}-\d{4} /);
  assert.equal(await page.getAttribute('#update-check-icon', 'class'), 'fa-solid fa-arrows-rotate');
  assert.equal(await isVisible(page, '#chrome-update-btn'), false);
});

test('what a check tells the user, by the answer it got', async () => {
  const { page } = app;
  const answer = (fields) => ({
    current_version: '1.1.0', latest_version: '1.1.0', update_available: false, state: 'idle', downloaded_path: null,
    release_notes: '', auto_update_enabled: true, last_checked_at: null, message: '', ...fields,
  });
  const cases = [
    [answer({ message: 'Copperquill v1.1.0 is the latest version.' }), 'Copperquill v1.1.0 is already the newest version!'],
    [answer({ latest_version: '1.3.0', update_available: true, message: 'New version v1.3.0 is available!' }),
      'A new version v1.3.0 is available and downloading silently in the background.'],
    [answer({ latest_version: '1.3.0', update_available: true, state: 'downloading', message: 'Downloading Copperquill v1.3.0 update...' }),
      'A new version v1.3.0 is available and downloading silently in the background.'],
    [answer({ latest_version: '1.3.0', update_available: true, state: 'ready', message: 'ready' }),
      "Copperquill v1.3.0 update has been downloaded and is ready to install! Click 'Relaunch to Update' anytime."],
    [answer({ latest_version: '1.3.0', update_available: true, state: 'error', message: 'Download failed: download error' }),
      'Download failed: download error'],
    // Unreachable after an earlier check had found 1.3.0: not "downloading".
    [answer({ latest_version: '1.3.0', update_available: true, message: 'Working offline. Could not reach update server.' }),
      'Working offline. Could not reach update server.'],
    [answer({ message: 'Failed to parse version manifest: missing field `version`' }),
      'Failed to parse version manifest: missing field `version`'],
  ];
  for (const [body, expected] of cases) {
    await routeNow(page, '**/api/updater/check', (route) => route.fulfill({ contentType: 'application/json', body: JSON.stringify(body) }));
    const before = app.dialogs.length;
    await page.click('text=Check for Updates');
    assert.equal(await waitForDialog(app, before + 1), expected);
    await page.unroute('**/api/updater/check');
  }
  await routeNow(page, '**/api/updater/check', (route) => route.abort());
  const before = app.dialogs.length;
  await page.click('text=Check for Updates');
  assert.match(await waitForDialog(app, before + 1), /^Failed to check for updates: /);
  await page.unroute('**/api/updater/check');
  await callInPage(page, 'updates.js', 'checkAppUpdates');
  assert.deepEqual(app.pageErrors, []);
  assert.deepEqual(app.consoleErrors.filter((e) => !/ERR_FAILED/.test(e)), []);
  await app.context.close();
});
