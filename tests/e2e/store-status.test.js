// The store on disk as the page shows it: the red banner while saves fail
// (with its download button) and gone once the retry saves; the notice of a
// damaged data file set aside at start, until dismissed; the notice of a
// journal kept aside because the data file changed under it, with its saves
// applied from the banner; the daily backups listed on the Backup screen and
// restored from there.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { test } = require('node:test');
const assert = require('node:assert/strict');
const { startServer, launchBrowser, api, openApp, callInPage, routeNow, waitForText, waitForDialog, isVisible, waitForPageIdle, waitUntil } = require('./harness');
const { openFromSidebar, waitForRows } = require('./screens');

// Runs `fn` with a server of its own and a browser, both ended afterwards.
async function withServerAndBrowser(fn, extraEnv = {}) {
  const server = await startServer(extraEnv);
  const browser = await launchBrowser();
  try {
    await fn(server, browser);
  } finally {
    await browser.close();
    await server.stop();
  }
}

const customer = (name) => ({
  id: '', name, gstin: '', pan: '', email: '', phone: '', address: '', state_name: '', state_code: '',
});

test('a failing save shows the red banner until the retry saves', () => withServerAndBrowser(async (server, browser) => {
  const app = await openApp(browser, server.baseUrl);
  const { page } = app;
  assert.equal(await isVisible(page, '#store-unsaved-banner'), false);

  // A store file without write permission is never replaced.
  const storeFile = path.join(server.dataRoot, 'Copperquill', 'data.json');
  fs.chmodSync(storeFile, 0o444);
  await api(server.baseUrl, 'POST', '/api/customers', customer('Unsaved Traders'));
  await waitForText(page, '#store-unsaved-text',
    'Your last changes are not saved to disk: Permission denied. Copperquill keeps retrying; free some space or fix the folder, then wait for this message to go.',
    10000);
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('text=Download a backup')]);
  const saved = JSON.parse(fs.readFileSync(await download.path(), 'utf8'));
  assert.deepEqual(saved.customers.map((c) => c.name), ['Unsaved Traders'], 'the store as it is in memory');

  fs.chmodSync(storeFile, 0o644);
  await page.waitForSelector('#store-unsaved-banner', { state: 'hidden', timeout: 20000 });
  assert.deepEqual(JSON.parse(fs.readFileSync(storeFile, 'utf8')).customers.map((c) => c.name), ['Unsaved Traders']);
  assert.deepEqual(app.pageErrors, []);
}));

// The data folder moved away under the running program: it stops writing,
// and the banner says why instead of promising a retry.
test('a data folder moved away under the program shows why nothing is saved', () => withServerAndBrowser(async (server, browser) => {
  const app = await openApp(browser, server.baseUrl);
  const { page } = app;
  const folder = path.join(server.dataRoot, 'Copperquill');
  fs.renameSync(folder, `${folder}.moved`);
  const expected = `Copperquill stopped saving: the data folder ${folder} was moved, deleted or replaced while it was running, so another copy may be using the data folder ${folder} now. So as not to write over that copy's work, changes are refused and nothing more is saved. Close Copperquill and start it again.`;
  await waitForText(page, '#store-unsaved-text', expected, 15000);
  assert.equal(await isVisible(page, '#store-unsaved-banner'), true);
  const refused = await fetch(`${server.baseUrl}/api/customers`, {
    method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify(customer('Refused Traders')),
  });
  assert.equal(refused.status, 503);
  assert.equal((await refused.json()).error, expected);
  assert.deepEqual(app.pageErrors, []);
}));

test('a damaged data file is announced until dismissed', async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'copperquill-e2e-damaged-'));
  fs.mkdirSync(path.join(root, 'Copperquill'));
  fs.writeFileSync(path.join(root, 'Copperquill', 'data.json'), '{"profile": tru');
  try {
    await withServerAndBrowser(async (server, browser) => {
      const status = await api(server.baseUrl, 'GET', '/api/store/status');
      assert.match(status.recovered_from, /^data\.corrupt-\d{8}T\d{6}Z(-\d+)?\.json$/);

      const app = await openApp(browser, server.baseUrl);
      const { page } = app;
      await page.waitForSelector('#store-recovered-banner', { state: 'visible' });
      assert.ok((await page.textContent('#store-recovered-text')).includes(`kept as ${status.recovered_from} in the data folder`));
      await page.click('#store-recovered-banner button');
      assert.equal(await isVisible(page, '#store-recovered-banner'), false);
      await page.reload({ waitUntil: 'networkidle' });
      await page.waitForFunction(() => document.documentElement.dataset.requests !== undefined);
      await waitForPageIdle(page);
      assert.equal(await isVisible(page, '#store-recovered-banner'), false, 'stays dismissed');
    }, { APPDATA: root, LOCALAPPDATA: root });
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('a journal kept aside when the data file changed under it is announced and its saves applied from the banner', async () => {
  const root = fs.mkdtempSync(path.join(os.tmpdir(), 'copperquill-e2e-journal-'));
  const storeFile = path.join(root, 'Copperquill', 'data.json');
  try {
    // A day of saves in the journal, then the program killed before it folded them.
    const first = await startServer({ APPDATA: root, LOCALAPPDATA: root });
    for (const name of ['Journal One', 'Journal Two', 'Journal Three']) {
      await api(first.baseUrl, 'POST', '/api/customers', customer(name));
      // The day's first save folds beside the saves: its fold puts the new data file in place first.
      const folding = path.join(root, 'Copperquill', 'data.journal.folding');
      await waitUntil(() => !fs.existsSync(folding), () => 'the day\'s fold to be done', 30000);
    }
    const exited = new Promise((resolve) => first.child.once('exit', resolve));
    first.child.kill('SIGKILL');
    await exited;
    fs.rmSync(first.dataRoot, { recursive: true, force: true });
    // The data file re-indented by another program.
    fs.writeFileSync(storeFile, JSON.stringify(JSON.parse(fs.readFileSync(storeFile, 'utf8')), null, 4));

    await withServerAndBrowser(async (server, browser) => {
      const kept = (await api(server.baseUrl, 'GET', '/api/store/status')).journal_set_aside;
      assert.match(kept.name, /^data\.corrupt-\d{8}T\d{6}Z(-\d+)?\.journal$/);
      assert.equal(kept.replayable, true);
      assert.deepEqual((await api(server.baseUrl, 'GET', '/api/customers')).map((c) => c.name), ['Journal One']);

      const app = await openApp(browser, server.baseUrl);
      const { page } = app;
      await page.waitForSelector('#store-journal-banner', { state: 'visible' });
      assert.equal(await page.textContent('#store-journal-text'), kept.message);
      assert.ok(kept.message.includes(`kept as ${kept.name} in the data folder`), kept.message);
      const before = app.dialogs.length;
      await page.click('#store-journal-replay');
      assert.equal(await waitForDialog(app, before + 1),
        `Apply the saves kept in ${kept.name} to your data as it is now? Your data is kept first: "Undo restore" on the Backup & Sync screen takes it back.`);
      assert.equal(await waitForDialog(app, before + 2), `2 save(s) of ${kept.name} applied.`);
      assert.deepEqual((await api(server.baseUrl, 'GET', '/api/customers')).map((c) => c.name),
        ['Journal One', 'Journal Two', 'Journal Three']);
      await waitForText(page, '#store-journal-text', `The 2 save(s) kept in ${kept.name} were applied to your data.`, 10000);
      assert.equal(await isVisible(page, '#store-journal-replay'), false);
      await page.click('#store-journal-dismiss');
      assert.equal(await isVisible(page, '#store-journal-banner'), false);
      assert.deepEqual(app.pageErrors, []);
    }, { APPDATA: root, LOCALAPPDATA: root });
  } finally {
    fs.rmSync(root, { recursive: true, force: true });
  }
});

test('daily backups are listed with date and size and restored from the Backup screen', () => withServerAndBrowser(async (server, browser) => {
  await api(server.baseUrl, 'POST', '/api/customers', customer('Kept In Backup'));
  const backupText = JSON.stringify(await api(server.baseUrl, 'GET', '/api/backup'));
  const folder = path.join(server.dataRoot, 'Copperquill', 'backups');
  fs.mkdirSync(folder, { recursive: true });
  fs.writeFileSync(path.join(folder, 'data-2026-01-07.json'), backupText);
  await api(server.baseUrl, 'POST', '/api/customers', customer('Added Later'));

  const app = await openApp(browser, server.baseUrl);
  const { page } = app;
  await openFromSidebar(page, 'Backup & Sync', 'Backup & Data Management');
  const rows = await waitForRows(page, '#daily-backups-body', (await api(server.baseUrl, 'GET', '/api/backups')).backups.length);
  const row = rows.find((r) => r[1] === 'data-2026-01-07.json');
  assert.ok(row, JSON.stringify(rows));
  assert.equal(row[0], '07-01-2026');
  assert.equal(row[2], `${(backupText.length / 1024).toFixed(1)} KB`);

  const savedAt = (await api(server.baseUrl, 'GET', '/api/backups')).backups.find((b) => b.name === 'data-2026-01-07.json').saved_at;
  assert.match(savedAt, /^\d{4}-\d{2}-\d{2} \d{2}:\d{2}$/);
  const before = app.dialogs.length;
  await page.click('#daily-backups-body button[data-backup="data-2026-01-07.json"]');
  assert.equal(await waitForDialog(app, before + 1),
    `Restore the daily backup "data-2026-01-07.json"? This replaces all your current data: the changes made since ${savedAt} will be replaced by the data of that backup.\n\n` +
    'The data replaced is kept first: "Undo restore" on this screen brings it back.');
  assert.equal(await waitForDialog(app, before + 2), 'Database restored successfully!');
  assert.deepEqual((await api(server.baseUrl, 'GET', '/api/customers')).map((c) => c.name), ['Kept In Backup']);
}));

// Every change the page sends goes through its one API client, which asks for
// the store status as soon as an answer says the change is not on disk
// (X-Store-Saved: false), without waiting for the next poll. The page here
// starts no polls at all, so after the start-up check every status request is
// the client's own.
test('a change answered as not saved to disk brings the banner at once, from any screen', () => withServerAndBrowser(async (server, browser) => {
  await api(server.baseUrl, 'POST', '/api/products', {
    id: '', name: 'Steel Rod', item_type: 'goods', sku: '', hsn_sac: '7214', uom: 'KGS', price: 72, purchase_price: 60,
    tax_rate: 18, current_stock: 10, low_stock_threshold: 5, description: '',
  });
  const companies = await api(server.baseUrl, 'GET', '/api/companies');
  await api(server.baseUrl, 'POST', '/api/companies', { ...companies.companies[0], id: 'comp-second', company_name: 'Second Branch' });

  const app = await openApp(browser, server.baseUrl, { initScript: () => { window.setInterval = () => 0; } });
  const { page } = app;
  let unsaved = false;
  let statusAsked = 0;
  await routeNow(page, '**/api/store/status', (route) => {
    statusAsked += 1;
    if (!unsaved) return route.continue();
    return route.fulfill({ json: { saved: false, error: 'Save failed: No space left on device' } });
  });
  await waitForPageIdle(page);

  const cases = [
    {
      name: 'saving the company profile', path: '/api/companies',
      open: () => openFromSidebar(page, 'Company Setup', 'Company & Multi-Company Settings'),
      change: () => page.click('text=Save Company Profile'),
    },
    {
      name: 'switching the company', path: '/api/companies/switch',
      open: async () => {
        await openFromSidebar(page, 'Company Setup', 'Company & Multi-Company Settings');
        await page.waitForSelector('#companies-list-container button:has-text("Switch")');
      },
      change: () => page.click('#companies-list-container button:has-text("Switch")'),
    },
    {
      name: 'adjusting stock', path: '/api/inventory/adjust',
      open: async () => {
        await openFromSidebar(page, 'Inventory Stock (F7)', 'Inventory Stock Manager');
        await page.click('button:has-text("Adjust Stock (+ / -)")');
        await page.fill('#adjust_qty', '3');
      },
      change: () => page.click('text=Submit Adjustment'),
    },
    {
      name: 'asking for a sync', path: '/api/sync/trigger',
      open: () => page.waitForSelector('#offline-alert-banner button', { state: 'visible' }),
      change: () => page.click('#offline-alert-banner button'),
    },
  ];
  for (const c of cases) {
    await c.open();
    await waitForPageIdle(page);
    assert.equal(await isVisible(page, '#store-unsaved-banner'), false, c.name);
    const askedBefore = statusAsked;
    await routeNow(page, '**' + c.path, async (route) => {
      if (route.request().method() !== 'POST') return route.continue();
      const response = await route.fetch();
      unsaved = true;
      return route.fulfill({ response, headers: { ...response.headers(), 'x-store-saved': 'false' } });
    });
    await c.change();
    await page.waitForSelector('#store-unsaved-banner', { state: 'visible' });
    await waitForPageIdle(page);
    assert.equal(statusAsked, askedBefore + 1, `${c.name}: one status request, asked for by the answer`);
    assert.equal(await page.textContent('#store-unsaved-text'),
      'Your last changes are not saved to disk: No space left on device. Copperquill keeps retrying; free some space or fix the folder, then wait for this message to go.');
    await page.unroute('**' + c.path);

    // Saved again: the next check takes the banner away.
    unsaved = false;
    await callInPage(page, 'store-status.js', 'checkStoreStatus');
    assert.equal(await isVisible(page, '#store-unsaved-banner'), false, `${c.name}: saved again`);
  }
  assert.deepEqual(app.pageErrors, []);
}));
