// A new version on a fake update server: a manifest without its signature is
// refused; signed with the key the program trusts (one this test makes, given
// to the test host program), the check downloads it, the header offers
// "Relaunch to Update (v1.2.0)", an install that cannot start the installer is
// reported, and one that can shows the installing notice while the program
// ends.
'use strict';

const crypto = require('node:crypto');
const fs = require('node:fs');
const http = require('node:http');
const os = require('node:os');
const path = require('node:path');
const { test, after } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForDialog, waitUntil, isVisible, callInPage } = require('./harness');
const { screenshot, openFromSidebar } = require('./screens');

const PACKAGE = Buffer.from('pretend installer package for 1.2.0\n'.repeat(200));
// Stands in for the release key: the program is told the public half.
const signingKey = crypto.generateKeyPairSync('ec', { namedCurve: 'prime256v1' });
const PUBLIC_KEY = signingKey.publicKey.export({ type: 'spki', format: 'der' }).toString('base64');
let publishSignature = false;
const packageRequests = [];

function startUpdateServer() {
  const server = http.createServer((req, res) => {
    const base = `http://127.0.0.1:${server.address().port}`;
    const pkg = {
      download_url: `${base}/downloads/Copperquill-Setup-1.2.0.msi`,
      sha256: crypto.createHash('sha256').update(PACKAGE).digest('hex'),
    };
    // The package is offered for the system the tests run on.
    const manifest = Buffer.from(JSON.stringify({
      version: '1.2.0', release_date: '2026-12-01', release_notes: 'Faster day book', ...pkg,
      packages: [{ platform: 'linux-x64', ...pkg }],
    }));
    if (req.url === '/downloads/version.json') {
      res.setHeader('Content-Type', 'application/json');
      res.end(manifest);
    } else if (req.url === '/downloads/version.json.sig' && publishSignature) {
      // As `openssl dgst -sha256 -sign` and `openssl base64` write it.
      res.end(crypto.sign('sha256', manifest, signingKey.privateKey).toString('base64'));
    } else if (req.url === '/downloads/Copperquill-Setup-1.2.0.msi') {
      packageRequests.push(req.url);
      res.end(PACKAGE);
    } else {
      res.statusCode = 404;
      res.end();
    }
  });
  return new Promise((resolve) => server.listen(0, '127.0.0.1', () => resolve({
    base: `http://127.0.0.1:${server.address().port}`,
    close: () => new Promise((r) => server.close(r)),
  })));
}

// A folder on the program's PATH; the stand-in pkexec is put there later.
const binDir = fs.mkdtempSync(path.join(os.tmpdir(), 'copperquill-bin-'));
const argsFile = path.join(binDir, 'args.txt');
// The machine's own pkexec, if it has one, is never reached: only the stand-in.
const pathWithoutPkexec = (process.env.PATH || '').split(':').filter((dir) => dir && !fs.existsSync(path.join(dir, 'pkexec')));
let updates;
const env = useServerAndBrowser(null, {
  testHost: true,
  env: async () => {
    updates = await startUpdateServer();
    return {
      COPPERQUILL_UPDATE_URL: updates.base, COPPERQUILL_TEST_UPDATE_KEY: PUBLIC_KEY, PATH: [binDir, ...pathWithoutPkexec].join(':'),
    };
  },
});
after(async () => {
  if (updates) await updates.close();
  fs.rmSync(binDir, { recursive: true, force: true });
});
let app;
const status = () => api(env.server.baseUrl, 'GET', '/api/updater/status');

test('a manifest without its signature is refused and nothing is downloaded', async () => {
  app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await openFromSidebar(page, 'Backup & Sync', 'Backup & Data Management');
  const before = app.dialogs.length;
  await page.click('text=Check for Updates');
  const refused = 'The update information is not signed by Copperquill; it was ignored.';
  assert.equal(await waitForDialog(app, before + 1), refused);
  assert.equal(await page.textContent('#updater_status_msg'), refused);
  const shown = await status();
  assert.equal(shown.state, 'error');
  assert.equal(shown.update_available, false);
  assert.equal(shown.latest_version, shown.current_version);
  assert.equal(await isVisible(page, '#chrome-update-btn'), false);
  assert.deepEqual(packageRequests, []);
});

test('checking finds 1.2.0, downloads it, and the header offers the relaunch', async () => {
  publishSignature = true;
  const { page } = app;
  const before = app.dialogs.length;
  await page.click('text=Check for Updates');
  const told = await waitForDialog(app, before + 1);
  assert.ok([
    'A new version v1.2.0 is available and downloading silently in the background.',
    "Copperquill v1.2.0 update has been downloaded and is ready to install! Click 'Relaunch to Update' anytime.",
  ].includes(told), told);

  for (let i = 0; i < 100 && (await status()).state !== 'ready'; i++) await page.waitForTimeout(100);
  assert.equal((await status()).state, 'ready');
  assert.equal(packageRequests.length, 1);
  await callInPage(page, 'updates.js', 'checkAppUpdates'); // what the 30-second poll does
  await waitForText(page, '#chrome-update-label', 'Relaunch to Update (v1.2.0)');
  assert.equal(await isVisible(page, '#chrome-update-btn'), true);
  assert.equal(await isVisible(page, '#btn-install-update-card'), true);
  assert.equal(await page.textContent('#updater_status_msg'), 'Copperquill v1.2.0 has been downloaded and is ready to install.');
  assert.equal(await page.$eval('#updater_status_msg', (e) => getComputedStyle(e).color), 'rgb(21, 128, 61)');
  await screenshot(page, 'update-ready.png');
});

test('an installer that cannot be started is reported', async () => {
  const { page } = app;
  const before = app.dialogs.length;
  await page.click('#chrome-update-btn');
  assert.equal(await waitForDialog(app, before + 1),
    'Relaunch Copperquill to complete update to v1.2.0?\n\nThe software will close, install the update silently, and automatically reopen.');
  assert.match(await waitForDialog(app, before + 2), /^Update error: Failed to spawn updater command: /);
  assert.equal(await isVisible(page, '#chrome-update-btn'), true);
});

test('a started install shows the installing notice and the program ends', async () => {
  const { page } = app;
  // On Linux the system's installer is reached through pkexec.
  fs.writeFileSync(path.join(binDir, 'pkexec'), `#!/bin/sh\nprintf '%s\\n' "$@" > '${argsFile}'\n`, { mode: 0o755 });
  const exited = new Promise((resolve) => env.server.child.once('exit', (code) => resolve(code)));
  await page.click('#btn-install-update-card');
  await page.waitForSelector('#installing-overlay', { state: 'visible' });
  assert.equal(await page.textContent('#installing-overlay h2'), 'Installing Copperquill Update...');
  assert.equal(await page.textContent('#installing-overlay p'), 'The app is restarting with the latest version. Please wait...');
  await screenshot(page, 'update-installing.png');
  assert.equal(await exited, 0);
  await waitUntil(() => fs.existsSync(argsFile), () => 'the installer to be started');
  const args = fs.readFileSync(argsFile, 'utf8').split('\n');
  assert.deepEqual(args.slice(0, 3), ['apt-get', 'install', '-y']);
  assert.match(args[3], /\/copperquill_1\.2\.0_amd64\.deb$/);
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});
