// The document register on a store of a few thousand documents: one page at a
// time, newest first, searched and filtered by the server, with the totals of
// the filtered set; the page never asks for the whole document list. The
// expected figures are worked out here from the generated documents.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { useServerAndBrowser, startServer, openApp, waitForText, callInPage } = require('./harness');
const { DOCUMENT_KEYS } = require('./fixtures');
const { tableCells, inr } = require('./screens');

const COUNT = 3000;
const PAGE = 50;
const TYPES = ['sale_invoice', 'purchase_invoice', 'credit_note', 'quotation'];
const NAMES = ['Asha Traders', 'ASHA Stores', 'Bharat Steel', 'Chetan & Sons', 'Dev Rao'];
const GSTINS = ['27AAPFU0939F1ZV', '', '29AABCB1234C1ZA', '', '24AAACM4567D1ZQ'];

// Dates from 2025-04-01 on, about nine documents a day, a few days out of
// creation order so that "newest" means the date and not the position.
function dateOf(i) {
  const day = Math.floor(i / 9) + (i % 97 === 5 ? 30 : 0);
  return new Date(Date.UTC(2025, 3, 1 + day)).toISOString().slice(0, 10);
}

function generated() {
  const docs = [];
  for (let i = 0; i < COUNT; i++) {
    const doc = {};
    for (const key of DOCUMENT_KEYS) doc[key] = '';
    doc.settlements = [];
    doc.payments = [];
    doc.amount_tendered = 0;
    const grand = 100 + ((i * 7919) % 100000) / 100;
    const taxable = Math.round(grand / 1.18 * 100) / 100;
    Object.assign(doc, {
      id: `doc-${1700000000000 + i}`,
      doc_type: TYPES[i % TYPES.length],
      invoice_number: `GEN-${String(i + 1).padStart(5, '0')}`,
      date: dateOf(i),
      customer_name: NAMES[i % NAMES.length],
      customer_gstin: GSTINS[i % GSTINS.length],
      reverse_charge: false,
      distance_km: 0,
      payment_received: 0,
      status: i % 10 === 3 ? 'Cancelled' : i % 7 === 2 ? 'Draft' : 'Issued',
      items: [],
      total_taxable: taxable,
      total_cgst: 0,
      total_sgst: 0,
      total_igst: Math.round((grand - taxable) * 100) / 100,
      total_tax: Math.round((grand - taxable) * 100) / 100,
      round_off: 0,
      grand_total: grand,
      synced: i % 2 === 0,
    });
    docs.push(doc);
  }
  return docs;
}

const DOCS = generated();
let storeRoot;

// A store file as the program writes it (from a first start on an empty
// folder) with the generated documents put in.
async function preparedStore() {
  const seed = await startServer();
  const text = fs.readFileSync(path.join(seed.dataRoot, 'Copperquill', 'data.json'), 'utf8');
  await seed.stop();
  const store = JSON.parse(text);
  store.documents = DOCS;
  store.next_invoice_num = COUNT + 1;
  storeRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'copperquill-register-'));
  fs.mkdirSync(path.join(storeRoot, 'Copperquill'));
  fs.writeFileSync(path.join(storeRoot, 'Copperquill', 'data.json'), JSON.stringify(store));
  return { APPDATA: storeRoot, LOCALAPPDATA: storeRoot };
}

const env = useServerAndBrowser(null, { env: preparedStore });
test.after(() => { if (storeRoot) fs.rmSync(storeRoot, { recursive: true, force: true }); });

// What the register should show for a filter, worked out from DOCS.
function expected({ q = '', type = '', status = '', from = '', to = '' } = {}) {
  const needle = q.toLowerCase();
  const kept = DOCS.map((d, position) => ({ d, position })).filter(({ d }) =>
    (!type || d.doc_type === type) && (!status || d.status === status) &&
    (!from || d.date >= from) && (!to || d.date <= to) &&
    (!needle || [d.invoice_number, d.customer_name, d.customer_gstin].some((s) => s.toLowerCase().includes(needle))));
  kept.sort((a, b) => (a.d.date === b.d.date ? b.position - a.position : a.d.date < b.d.date ? 1 : -1));
  const counted = kept.filter(({ d }) => d.status === 'Issued');
  const sum = (key) => counted.reduce((s, { d }) => s + Math.round(d[key] * 100), 0) / 100;
  return {
    numbers: kept.map(({ d }) => d.invoice_number),
    taxable: sum('total_taxable'), tax: sum('total_tax'), grand: sum('grand_total'),
  };
}

const grouped = (n) => n.toLocaleString('en-IN');

async function shownNumbers(page) {
  return (await tableCells(page, '#history-table-body')).map((cells) => cells[0]);
}

// Waits until the register shows the page of `want` starting at `offset`,
// with its count and totals.
async function expectPage(page, want, offset = 0) {
  const total = want.numbers.length;
  const info = total === 0 ? 'No documents'
    : `${grouped(offset + 1)}–${grouped(Math.min(offset + PAGE, total))} of ${grouped(total)}`;
  await waitForText(page, '#history-page-info', info, 10000);
  const numbers = want.numbers.slice(offset, offset + PAGE);
  if (numbers.length) {
    await page.waitForFunction((first) => {
      const cell = document.querySelector('#history-table-body tr td');
      return cell && cell.textContent.trim() === first;
    }, numbers[0], { timeout: 10000 });
    assert.deepEqual(await shownNumbers(page), numbers);
  }
  await waitForText(page, '#history-total-taxable', inr(want.taxable));
  await waitForText(page, '#history-total-tax', inr(want.tax));
  await waitForText(page, '#history-total-grand', inr(want.grand));
}

let app;

test('the register opens on the newest page with the totals of every document', async () => {
  app = await openApp(env.browser, env.server.baseUrl);
  await app.page.keyboard.press('F6');
  await waitForText(app.page, '#page-title', 'Document Register');
  await expectPage(app.page, expected());
  const first = (await tableCells(app.page, '#history-table-body'))[0];
  const doc = DOCS.find((d) => d.invoice_number === first[0]);
  assert.equal(first[3], doc.customer_name);
  assert.equal(first[5], inr(doc.grand_total));
});

test('PageDown and PageUp, and the buttons, move one page at a time', async () => {
  const { page } = app;
  const all = expected();
  await page.keyboard.press('PageDown');
  await expectPage(page, all, PAGE);
  await page.keyboard.press('PageDown');
  await expectPage(page, all, 2 * PAGE);
  await page.keyboard.press('PageUp');
  await expectPage(page, all, PAGE);
  await page.click('#history-prev');
  await expectPage(page, all, 0);
  assert.equal(await page.isDisabled('#history-prev'), true);
  await page.keyboard.press('PageUp');  // nothing before the first page
  await expectPage(page, all, 0);
  await page.click('#history-next');
  await expectPage(page, all, PAGE);
});

test('typing searches number, party and GSTIN on the server, once typing pauses', async () => {
  const { page } = app;
  const before = app.requests.length;
  await page.click('#history-search');
  await page.keyboard.type('asha', { delay: 20 });
  await expectPage(page, expected({ q: 'asha' }));
  const searches = app.requests.slice(before).filter((r) => r.url.includes('/api/documents?') && r.url.includes('q='));
  assert.ok(searches.length >= 1 && searches.length < 4, `one request per pause, not per key: ${searches.length}`);
  assert.ok(searches.at(-1).url.includes('q=asha'), searches.at(-1).url);

  for (const q of ['aapfu0939', 'gen-0012', 'no such party']) {
    await page.fill('#history-search', q);
    await expectPage(page, expected({ q }));
  }
  await waitForText(page, '#history-table-body', 'No documents match your search criteria.');
  await page.fill('#history-search', '');
  await expectPage(page, expected());
});

test('type, status and date filters narrow the set and its totals together', async () => {
  const { page } = app;
  await page.keyboard.press('PageDown');  // a filter change goes back to the first page
  await page.selectOption('#history-type-filter', 'credit_note');
  await expectPage(page, expected({ type: 'credit_note' }));
  await page.selectOption('#history-status-filter', 'Cancelled');
  await expectPage(page, expected({ type: 'credit_note', status: 'Cancelled' }));
  await page.selectOption('#history-status-filter', '');
  await page.fill('#history-from', '2025-06-01');
  await page.fill('#history-to', '2025-06-30');
  await expectPage(page, expected({ type: 'credit_note', from: '2025-06-01', to: '2025-06-30' }));
  await page.fill('#history-search', 'bharat');
  await expectPage(page, expected({ type: 'credit_note', from: '2025-06-01', to: '2025-06-30', q: 'bharat' }));
  for (const id of ['#history-search', '#history-from', '#history-to']) await page.fill(id, '');
  await page.selectOption('#history-type-filter', '');
  await expectPage(page, expected());
});

test('the export holds every document the filters keep, not only the page, in date order', async () => {
  const { page } = app;
  const filters = { q: 'aapfu0939', type: 'sale_invoice' };
  await page.fill('#history-search', filters.q);
  await page.selectOption('#history-type-filter', filters.type);
  const want = expected(filters);
  await expectPage(page, want);
  assert.ok(want.numbers.length > PAGE, 'the filtered set is longer than a page');
  const [file] = await Promise.all([page.waitForEvent('download'), page.click('button:has-text("Export CSV")')]);
  assert.equal(file.suggestedFilename(), 'documents.csv');
  const lines = fs.readFileSync(await file.path(), 'utf8').split('\r\n').filter(Boolean);
  assert.match(lines[0], /^\uFEFFNumber,Type,Date,Party,GSTIN,/);
  assert.deepEqual(lines.slice(1).map((l) => l.split(',')[0]), [...want.numbers].reverse());
  await page.fill('#history-search', '');
  await page.selectOption('#history-type-filter', '');
  await expectPage(page, expected());
});

test('the dashboard lists the newest documents, and nothing asks for the whole list', async () => {
  const { page } = app;
  await callInPage(page, 'views.js', 'showView', 'dashboard-view');
  const newest = expected().numbers.slice(0, 10);
  await page.waitForFunction((first) => {
    const cell = document.querySelector('#recent-invoices-body tr td');
    return cell && cell.textContent.trim() === first;
  }, newest[0], { timeout: 10000 });
  assert.deepEqual((await tableCells(page, '#recent-invoices-body')).map((c) => c[0]), newest);

  const whole = app.requests.filter((r) => {
    const url = new URL(r.url);
    return url.pathname === '/api/documents' && r.method === 'GET' && !url.searchParams.has('limit');
  });
  assert.deepEqual(whole.map((r) => r.url), []);
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});
