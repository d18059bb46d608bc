// What a screen shows while its answer is on the way, requests cut short by
// leaving the page, and page requests that always reach the program.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForDialog, waitForPageIdle, waitUntil, routeNow } = require('./harness');
const { seedMasterData } = require('./fixtures');
const { openFromSidebar, tableCells, waitForRows } = require('./screens');

const env = useServerAndBrowser(async () => { await seedMasterData(env.server.baseUrl); });

const addCustomer = (name) => api(env.server.baseUrl, 'POST', '/api/customers', {
  id: '', name, gstin: '', pan: '', email: '', phone: '', address: '', state_name: '', state_code: '',
});

// Holds back the answers of one route: each request waits until the test
// lets it go with `release(i)` (the i-th request held, in arrival order).
async function holdAnswers(page, pattern) {
  const held = [];
  await routeNow(page, pattern, async (route) => {
    const response = await route.fetch();
    await new Promise((resolve) => held.push({ resolve }));
    await route.fulfill({ response }).catch(() => {}); // the page may have gone meanwhile
  });
  return {
    count: () => held.length,
    release: (i) => held[i].resolve(),
    waitFor: (n) => waitUntil(() => held.length >= n, () => `${n} held request(s); ${held.length} so far`),
  };
}

test('a screen opened again shows "Loading…", never the rows of its last visit, and drops a late earlier answer', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await openFromSidebar(page, 'Customers (Debtors)', 'Customers Master (Debtors)');
  const first = (await waitForRows(page, '#customers-table-body', 2)).map((r) => r[0]);

  await openFromSidebar(page, 'Business Overview', 'Business Overview');
  await addCustomer('Kolhapur Hardware');
  const customers = await holdAnswers(page, '**/api/customers');
  await openFromSidebar(page, 'Customers (Debtors)', 'Customers Master (Debtors)');
  await customers.waitFor(1);
  // While the answer is held back, the rows of the last visit are gone.
  const shown = await tableCells(page, '#customers-table-body');
  assert.deepEqual(shown, [['Loading…']]);
  assert.equal(await page.getAttribute('#customers-table-body', 'aria-busy'), 'true');
  await assert.rejects(waitForRows(page, '#customers-table-body', first.length, { timeout: 300 }),
    'the table is not taken as showing an answer');

  // Away and back again while that answer is still held: the second visit's
  // answer is drawn, and the first one, let go later, is dropped.
  await openFromSidebar(page, 'Business Overview', 'Business Overview');
  await addCustomer('Satara Steel');
  await openFromSidebar(page, 'Customers (Debtors)', 'Customers Master (Debtors)');
  await customers.waitFor(2);
  customers.release(1);
  const names = [...first, 'Kolhapur Hardware', 'Satara Steel'];
  assert.deepEqual((await waitForRows(page, '#customers-table-body', 4)).map((r) => r[0]), names);
  customers.release(0);
  await waitForPageIdle(page);
  assert.deepEqual((await waitForRows(page, '#customers-table-body', 4)).map((r) => r[0]), names);
  assert.equal(await page.getAttribute('#customers-table-body', 'aria-busy'), null);
  await page.unroute('**/api/customers');
  assert.deepEqual(app.pageErrors, []);
  assert.deepEqual(app.consoleErrors, []);
  await app.context.close();
});

test('a switch whose answer is cut short by a reload is no failure; a switch that fails says so and turns back', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await openFromSidebar(page, 'Backup & Sync', 'Backup & Data Management');
  await page.waitForFunction(() => document.getElementById('updater_auto_toggle').checked);

  // The program takes the change; its answer is still on the way when the page is reloaded.
  const toggles = await holdAnswers(page, '**/api/updater/toggle');
  await page.uncheck('#updater_auto_toggle');
  await toggles.waitFor(1);
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/updater/status')).auto_update_enabled, false);
  await page.reload({ waitUntil: 'networkidle' });
  toggles.release(0);
  await page.unroute('**/api/updater/toggle');
  await openFromSidebar(page, 'Backup & Sync', 'Backup & Data Management');
  await page.waitForFunction(() => !document.getElementById('updater_auto_toggle').checked);
  assert.deepEqual(app.consoleErrors, []);
  assert.deepEqual(app.dialogs, []);

  // A request that really fails: the user is told, and the switch shows what is stored.
  await routeNow(page, '**/api/updater/toggle', (route) => route.abort('connectionreset'));
  // A click, not check(): the switch turns back as soon as the request fails.
  await page.click('#updater_auto_toggle');
  assert.match(await waitForDialog(app, 1), /^Automatic updates were not changed: /);
  assert.equal(await page.isChecked('#updater_auto_toggle'), false);
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/updater/status')).auto_update_enabled, false);
  await page.unroute('**/api/updater/toggle');
  await page.check('#updater_auto_toggle');
  await waitForPageIdle(page);
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/updater/status')).auto_update_enabled, true);
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});

test('bursts of page POSTs on kept-alive connections, sent around the idle limit, are all answered', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const keepAlive = await page.evaluate(async () => {
    const res = await fetch('/api/updater/status');
    return res.headers.get('Keep-Alive');
  });
  const idleSeconds = Number((/timeout=(\d+)/.exec(keepAlive || '') || [])[1]);
  assert.ok(idleSeconds > 0, `the answer names the idle limit (Keep-Alive: ${keepAlive})`);
  // Each burst goes out when the connections the last one used have been
  // idle for about as long as the program keeps them: some just before it
  // closes them, some as it does, some after.
  const gaps = [-20, 0, 20].map((d) => idleSeconds * 1000 + d);
  const outcomes = await page.evaluate(async (waits) => {
    const burst = () => Promise.all(Array.from({ length: 8 }, () =>
      fetch('/api/updater/toggle', {
        method: 'POST', headers: { 'Content-Type': 'application/json' }, body: JSON.stringify({ enabled: true }),
      }).then((r) => r.status, (e) => String(e))));
    const results = [await burst()];
    for (const wait of waits) {
      await new Promise((r) => setTimeout(r, wait));
      results.push(await burst());
    }
    return results;
  }, gaps);
  assert.deepEqual(outcomes, outcomes.map((b) => b.map(() => 200)));
  assert.deepEqual(app.failedRequests, []);
  await app.context.close();
});
