// Browser timings of the real program on generated stores, each next to a
// reference measured in the same run and page: the time the page takes to
// show the static dashboard (navigation to the dashboard view painted).
//
//   build/bench/copperquill_bench --write-only 1 --sizes 20000,100000 --dir /tmp/cq-stores
//   node bench/browser_bench.js --stores /tmp/cq-stores --sizes 20000,100000 [--rounds 5]
//
// Figures (medians over the rounds):
//   register   F6 pressed on the dashboard until the register's rows are painted
//   search     one key typed in the register's search box until the new rows
//              are painted (the typing debounce included)
//   day book   F4 with the day book's date on a day of the store until painted
//   GSTR-1     F2 with the month of the newest document as a custom range
//              until its tables are painted
//   outstanding  F3 pressed on the dashboard until the receivables are painted
//   ledger     the statement of the party owing most, opened from the
//              dashboard, until its rows are painted
//   heap       the page's JavaScript heap after visiting every screen, after a
//              garbage collection
// The server runs headless, started as the browser tests start it.
//
//   build/bench/copperquill_bench --write-only 1 --sizes 100000 --products 20000 --dir /tmp/cq-scan
//   node bench/browser_bench.js --stores /tmp/cq-scan --sizes 100000 --scan 1 [--rounds 21]
//
// measures the counter instead (medians over the rounds, in a new bill):
//   scan       a generated product's barcode typed 5 ms a key, from its Enter
//              until its line is painted (the lookup at the server included)
//   unknown    a code no product has, from its Enter until the note beside
//              the scan field is painted: the same lookup without a line
//              drawn (the reference)
'use strict';

const path = require('node:path');
const { startServer, launchBrowser, askShown } = require('../tests/e2e/harness');

function options() {
  const o = { stores: '', sizes: [20000, 100000], rounds: 5, timeout: 180000, scan: false };
  const argv = process.argv.slice(2);
  for (let i = 0; i + 1 < argv.length; i += 2) {
    const [key, value] = [argv[i], argv[i + 1]];
    if (key === '--stores') o.stores = value;
    else if (key === '--sizes') o.sizes = value.split(',').map(Number);
    else if (key === '--rounds') o.rounds = Number(value);
    else if (key === '--timeout') o.timeout = Number(value) * 1000;
    else if (key === '--scan') o.scan = value === '1';
    else throw new Error('unknown option ' + key);
  }
  if (!o.stores) throw new Error('--stores DIR is required (see the head of this file)');
  return o;
}

const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length ? s[Math.floor(s.length / 2)] : NaN;
};

// In the page: resolves with the milliseconds from the next key press (its
// event time) until `selector` has changed and the change has been painted,
// i.e. two animation frames after the first mutation.
function armPaintTimer(page, selector) {
  return page.evaluate((sel) => {
    window.__benchDone = new Promise((resolve) => {
      let pressedAt = null;
      window.addEventListener('keydown', (e) => { if (pressedAt === null) pressedAt = e.timeStamp; },
        { capture: true, once: true });
      const target = document.querySelector(sel);
      const observer = new MutationObserver(() => {
        if (pressedAt === null) return;
        observer.disconnect();
        requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - pressedAt)));
      });
      observer.observe(target, { childList: true, subtree: true, characterData: true });
    });
  }, selector);
}

async function timed(page, selector, press, timeout) {
  await armPaintTimer(page, selector);
  await press();
  return page.evaluate((ms) => Promise.race([
    window.__benchDone,
    new Promise((resolve) => setTimeout(() => resolve(Infinity), ms)),
  ]), timeout);
}

async function toDashboard(page) {
  await page.evaluate(async () => (await import('/js/views.js')).showView('dashboard-view'));
  await page.waitForSelector('#dashboard-view', { state: 'visible' });
}

// The reference: a navigation of the same page until the dashboard view is
// painted.
async function dashboardMs(page, url) {
  const started = Date.now();
  await page.goto(url, { waitUntil: 'domcontentloaded' });
  await page.waitForSelector('#dashboard-view', { state: 'visible' });
  await page.evaluate(() => new Promise((r) => requestAnimationFrame(() => requestAnimationFrame(r))));
  return Date.now() - started;
}

const SCREENS = ['dashboard-view', 'history-view', 'daybook-view', 'gstr1-view', 'outstanding-view', 'ledger-view',
  'customers-view', 'suppliers-view',
  'products-view', 'inventory-view', 'transporters-view', 'settings-view', 'backup-view', 'create-doc-view'];

async function measureSize(browser, stores, size, rounds, timeout) {
  const server = await startServer({ APPDATA: path.join(stores, String(size)), LOCALAPPDATA: path.join(stores, String(size)) });
  const f = { size, reference: [], register: [], search: [], daybook: [], gstr1: [], outstanding: [], ledger: [],
    heapMb: NaN };
  try {
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    const page = await context.newPage();
    page.setDefaultTimeout(timeout);
    // A day and a month of the store: the newest document's.
    const newest = await (await fetch(server.baseUrl + '/api/documents?limit=1')).json();
    const day = newest.items && newest.items[0] ? newest.items[0].date : '';
    // The party owing most: the ledger measured.
    const owing = await (await fetch(server.baseUrl + '/api/outstanding?side=receivable')).json();
    const top = (owing.parties || [])[0] || { name: '' };
    for (let round = 0; round < rounds; round++) {
      f.reference.push(await dashboardMs(page, server.baseUrl + '/'));
      f.register.push(await timed(page, '#history-table-body', () => page.keyboard.press('F6'), timeout));
      await page.waitForSelector('#history-view', { state: 'visible' });
      await page.click('#history-search');
      await page.fill('#history-search', '');
      await page.waitForTimeout(500);  // the clearing's own reload settles
      f.search.push(await timed(page, '#history-table-body', () => page.keyboard.type(String(round + 1)), timeout));
      await page.fill('#history-search', '');
      await page.waitForTimeout(500);
      await toDashboard(page);
      await page.evaluate((d) => { const input = document.getElementById('daybook-date'); if (input) input.value = d; }, day);
      f.daybook.push(await timed(page, '#daybook-table-body', () => page.keyboard.press('F4'), timeout));
      await toDashboard(page);
      await page.evaluate((d) => {  // the month of the newest document, as a custom range
        const set = (id, value) => { const el = document.getElementById(id); if (el) el.value = value; };
        set('gstr1-period-select', 'custom');
        set('gstr1-from', d.slice(0, 8) + '01');
        set('gstr1-to', d.slice(0, 8) + '31');
      }, day);
      f.gstr1.push(await timed(page, '#gstr1-tables', () => page.keyboard.press('F2'), timeout));
      await toDashboard(page);
      f.outstanding.push(await timed(page, '#outstanding-table-body', () => page.keyboard.press('F3'), timeout));
      await toDashboard(page);
      // No key opens a ledger: a key event marks the start, then the ledger opens.
      f.ledger.push(await timed(page, '#ledger-table-body', () => page.evaluate((p) => {
        window.dispatchEvent(new KeyboardEvent('keydown', { key: 'Shift' }));
        // Through the page's own action, as a click on a party's name opens it.
        const link = document.createElement('a');
        link.href = '#';
        if (p.customer_id) Object.assign(link.dataset, { action: 'party-ledger', key: 'customer_id', id: p.customer_id });
        else Object.assign(link.dataset, { action: 'party-ledger-by-name', name: p.name, side: 'receivable' });
        document.body.appendChild(link);
        link.click();
        link.remove();
      }, top), timeout));
      await toDashboard(page);
    }
    for (const view of SCREENS) {
      await page.evaluate(async (v) => (await import('/js/views.js')).showView(v), view);
      await page.waitForTimeout(Math.min(timeout, 3000));
    }
    await toDashboard(page);
    const cdp = await context.newCDPSession(page);
    await cdp.send('HeapProfiler.collectGarbage');
    const heap = await cdp.send('Runtime.getHeapUsage');
    f.heapMb = heap.usedSize / 1e6;
    await context.close();
  } finally {
    await server.stop();
  }
  return f;
}

function row(f) {
  const ref = median(f.reference);
  const cell = (xs) => {
    const m = median(xs);
    return Number.isFinite(m) ? `${m.toFixed(0)} | **${(m / ref).toFixed(2)}**` : 'timed out | -';
  };
  return `| ${f.size} | ${ref.toFixed(0)} | ${cell(f.register)} | ${cell(f.search)} | ${cell(f.daybook)} | ` +
    `${cell(f.gstr1)} | ${cell(f.outstanding)} | ${cell(f.ledger)} | ${f.heapMb.toFixed(1)} |`;
}

// The barcode of generated product `i` (bench/store_generator.cpp).
function productBarcode(i) {
  const body = '890' + String(i).padStart(9, '0');
  let sum = 0;
  for (let k = 0; k < body.length; k++) sum += Number(body[body.length - 1 - k]) * (k % 2 === 0 ? 3 : 1);
  return body + String((10 - (sum % 10)) % 10);
}

// In the page: resolves with the milliseconds from the next press of `key`
// (its event time, kept by a listener that runs before the page's own, see
// measureScan) until the items table has changed and been painted.
function armEnterTimer(page, key, selector = '#items-table-body') {
  return page.evaluate(([wanted, sel]) => {
    window.__keyWanted = wanted;
    window.__keyAt = null;
    window.__benchDone = new Promise((resolve) => {
      const observer = new MutationObserver(() => {
        if (window.__keyAt === null) return;
        observer.disconnect();
        const at = window.__keyAt;
        requestAnimationFrame(() => requestAnimationFrame(() => resolve(performance.now() - at)));
      });
      observer.observe(document.querySelector(sel), { childList: true, subtree: true, attributes: true, characterData: true });
    });
  }, [key, selector]);
}

async function measureScan(browser, stores, size, rounds, timeout) {
  const server = await startServer({ APPDATA: path.join(stores, String(size)), LOCALAPPDATA: path.join(stores, String(size)) });
  const f = { size, products: 0, scan: [], addLine: [] };
  try {
    f.products = (await (await fetch(server.baseUrl + '/api/products')).json()).length;
    const context = await browser.newContext({ viewport: { width: 1440, height: 900 } });
    // Before the page's scripts: the scan handler takes its Enter for itself.
    await context.addInitScript(() => {
      window.__keyAt = null;
      window.addEventListener('keydown', (e) => {
        if (e.key === window.__keyWanted && window.__keyAt === null) window.__keyAt = e.timeStamp;
      }, true);
    });
    const page = await context.newPage();
    page.setDefaultTimeout(timeout);
    await page.goto(server.baseUrl + '/', { waitUntil: 'networkidle' });
    await page.waitForFunction(() => document.documentElement.dataset.requests === '0');
    for (let round = 0; round < rounds; round++) {
      // Each round in a new bill of three lines already scanned (the last
      // round's bill is left unsaved).
      await page.keyboard.press('F8');
      await page.waitForFunction(() => document.getElementById('ask-modal').style.display !== 'none' ||
        document.activeElement.id === 'party_name');
      if (await askShown(page)) {
        await page.keyboard.press('Tab');
        await page.keyboard.press('Enter');
      }
      await page.waitForFunction(() => document.activeElement && document.activeElement.id === 'party_name');
      // The scan field has the focus: what is measured is the lookup and the
      // line, not how fast the driver's keys reach the page.
      await page.click('#scan_code');
      for (let i = 0; i < 3; i++) {
        await page.keyboard.type(productBarcode((round * 7 + i) % f.products), { delay: 5 });
        await page.keyboard.press('Enter');
      }
      await page.waitForFunction(() => document.querySelectorAll('#items-table-body tr').length === 3);
      await page.click('#scan_code');
      await armEnterTimer(page, 'Enter');
      await page.keyboard.type(productBarcode((round * 7 + 5) % f.products), { delay: 5 });
      await page.keyboard.press('Enter');
      f.scan.push(await page.evaluate(() => window.__benchDone));
      await armEnterTimer(page, 'Enter', '#scan-note');
      await page.keyboard.type('4006381333931', { delay: 5 });
      await page.keyboard.press('Enter');
      f.addLine.push(await page.evaluate(() => window.__benchDone));
      await page.click('#scan_code');
    }
    await context.close();
  } finally {
    await server.stop();
  }
  const scan = median(f.scan), ref = median(f.addLine);
  return `| ${size} | ${f.products} | ${scan.toFixed(1)} | ${ref.toFixed(1)} | **${(scan / ref).toFixed(2)}** | **${(scan / 50).toFixed(2)}** |`;
}

async function main() {
  const o = options();
  const browser = await launchBrowser();
  if (o.scan) {
    console.log('| documents | products | scan to painted line ms | unknown code to painted note ms | **scan / unknown** | **scan / 50 ms** |');
    console.log('|---:|---:|---:|---:|---:|---:|');
    try {
      for (const size of o.sizes) console.log(await measureScan(browser, o.stores, size, o.rounds, o.timeout));
    } finally {
      await browser.close();
    }
    return;
  }
  console.log('| documents | dashboard ms (reference) | register ms | register ratio | search ms | search ratio | ' +
    'day book ms | day book ratio | GSTR-1 ms | GSTR-1 ratio | outstanding ms | outstanding ratio | ' +
    'ledger ms | ledger ratio | heap MB |');
  console.log('|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|---:|');
  try {
    for (const size of o.sizes) console.log(row(await measureSize(browser, o.stores, size, o.rounds, o.timeout)));
  } finally {
    await browser.close();
  }
}

main().catch((e) => {
  console.error('browser benchmark failed:', e);
  process.exit(1);
});
