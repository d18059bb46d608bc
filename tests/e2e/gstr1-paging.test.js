// The GSTR-1 screen over the month it opens on, with more B2B invoices and HSN codes than a
// page holds: each table shows one page with a pager, and what the screen
// shows in all (cards, footers, the rows of every page) is the portal file's.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText } = require('./harness');
const { loadMark, tableCells, inr } = require('./screens');
const { makeDoc, round2 } = require('./stored-docs');

const PAGE_ROWS = 50;
const B2B_INVOICES = 61;
const B2C_INVOICES = 7;
const pad = (n, w = 2) => String(n).padStart(w, '0');
// The month the screen opens on (the month being filed), as the server names it.
let filed = '';
const day = (d) => `${filed}-${pad(d)}`;
const fp = () => `${filed.slice(5, 7)}${filed.slice(0, 4)}`;
const BUYERS = ['29AAGCB7383J1Z4', '29AABCB1234C1ZA'];
const KA = 'Karnataka ( 29 )';
const MH = 'Maharashtra ( 27 )';

// Each B2B invoice has an HSN code of its own, so the HSN table pages too.
const b2bDoc = (i) => [{ number: `S-${pad(i, 3)}`, date: day(1 + (i % 28)), gstin: BUYERS[i % 2], pos: KA },
  [{ desc: `Part ${i}`, hsn: `847100${pad(i)}`, uom: 'Nos', qty: 1 + (i % 3), rate: i % 2 ? 18 : 12,
    taxable: round2(1000 + i * 7.31) }]];
const b2cDoc = (i) => [{ number: `R-${pad(i, 3)}`, date: day(2 + i), pos: MH },
  [{ desc: 'Counter sale', hsn: '8471', uom: 'Nos', qty: 1, rate: 18, taxable: 150 + i }]];

const env = useServerAndBrowser(async () => {
  const { baseUrl } = env.server;
  filed = (await api(baseUrl, 'GET', '/api/financial-year')).return_month;
  const store = await api(baseUrl, 'GET', '/api/backup');
  store.profile = { ...store.profile, company_name: 'Shree Ganesh Traders', gstin: '27AAPFU0939F1ZV', state_code: '27',
    state_name: 'Maharashtra' };
  store.companies = [store.profile];
  store.active_company_id = store.profile.id;
  const docs = [...Array.from({ length: B2B_INVOICES }, (_, i) => b2bDoc(i + 1)),
    ...Array.from({ length: B2C_INVOICES }, (_, i) => b2cDoc(i + 1))];
  store.documents = docs.map(([f, lines], i) => makeDoc(i + 1, store.profile.id, f, lines));
  await api(baseUrl, 'POST', '/api/restore', store);
});

// Waits until a table's holder shows the answer of a load after `since`
// with `count` body rows; answers the rows, the footer and the pager's text.
async function waitForPage(page, id, count, since) {
  await page.waitForFunction(([tableId, n, after]) => {
    const wrap = document.getElementById(`gstr1-wrap-${tableId}`);
    const holder = document.getElementById('gstr1-tables');
    const drawnBy = (el) => el && el.dataset.load && el.dataset.load === el.dataset.wanted ? Number(el.dataset.load) : 0;
    if (Math.max(drawnBy(wrap), drawnBy(holder)) <= after) return false;
    const table = document.getElementById(`gstr1-table-${tableId}`);
    return !!table && table.tBodies[0].rows.length === n;
  }, [id, count, since], { timeout: 5000 });
  return {
    rows: await tableCells(page, `#gstr1-table-${id} tbody`),
    footer: (await tableCells(page, `#gstr1-table-${id} tfoot`))[0],
    pager: (await page.textContent(`#gstr1-wrap-${id} .register-page-info`)).trim(),
  };
}

const column = (headings, name) => {
  const i = headings.indexOf(name);
  assert.ok(i >= 0, `a column ${name}`);
  return i;
};

test('the paged GSTR-1 screen adds up to the portal file of the month', async () => {
  const { baseUrl } = env.server;
  const portal = await api(baseUrl, 'GET', `/api/reports/gstr1/portal?period=${fp()}`);
  const invoices = portal.b2b.flatMap((b) => b.inv);
  assert.equal(invoices.length, B2B_INVOICES);
  const items = invoices.flatMap((inv) => inv.itms.map((it) => it.itm_det));
  const sum = (xs, key) => round2(xs.reduce((s, x) => s + (x[key] || 0), 0));
  const hsnRows = portal.hsn.hsn_b2b;
  assert.ok(hsnRows.length > PAGE_ROWS, 'the HSN table is longer than a page');

  const app = await openApp(env.browser, baseUrl);
  const { page } = app;
  const mark = await loadMark(page);
  await page.keyboard.press('F2');
  await waitForText(page, '#page-title', 'GSTR-1 Outward Supplies Audit');
  await waitForText(page, '#gstr1-b2b-taxable', inr(sum(items, 'txval')));
  assert.equal(await page.textContent('#gstr1-b2b-tax'),
    `Tax: ${inr(sum(items, 'iamt'))} | Count: ${B2B_INVOICES}`);
  const b2cTaxable = round2(portal.b2cs.reduce((s, r) => s + r.txval, 0));
  assert.equal(await page.textContent('#gstr1-b2c-taxable'), inr(b2cTaxable));

  const headings = await page.$$eval('#gstr1-table-b2b thead th', (th) => th.map((h) => h.textContent.trim()));
  const [numberAt, taxableAt, igstAt] = ['Invoice Number', 'Taxable Value', 'IGST'].map((h) => column(headings, h));
  const first = await waitForPage(page, 'b2b', PAGE_ROWS, mark);
  assert.equal(first.pager, `1–${PAGE_ROWS} of ${B2B_INVOICES}`);
  // The footer is the whole table's, not the page's.
  assert.equal(first.footer[taxableAt], inr(sum(items, 'txval')));
  assert.equal(first.footer[igstAt], inr(sum(items, 'iamt')));
  assert.equal(await page.isDisabled('#gstr1-wrap-b2b button:has-text("Previous")'), true);

  let before = await loadMark(page);
  await page.click('#gstr1-wrap-b2b button:has-text("Next")');
  const second = await waitForPage(page, 'b2b', B2B_INVOICES - PAGE_ROWS, before);
  assert.equal(second.pager, `${PAGE_ROWS + 1}–${B2B_INVOICES} of ${B2B_INVOICES}`);
  assert.deepEqual(second.footer, first.footer);
  assert.equal(await page.isDisabled('#gstr1-wrap-b2b button:has-text("Next")'), true);
  // The pages together hold every invoice of the file once, with its own amounts.
  const shown = [...first.rows, ...second.rows];
  assert.deepEqual(shown.map((r) => r[numberAt]).sort(), invoices.map((inv) => inv.inum).sort());
  const byNumber = new Map(invoices.map((inv) => [inv.inum, inv.itms[0].itm_det]));
  for (const r of shown) assert.equal(r[taxableAt], inr(byNumber.get(r[numberAt]).txval), r[numberAt]);
  // Another table keeps its own page while this one moves.
  assert.equal((await tableCells(page, '#gstr1-table-hsn_b2b tbody')).length, PAGE_ROWS);

  before = await loadMark(page);
  await page.click('#gstr1-wrap-b2b button:has-text("Previous")');
  assert.deepEqual((await waitForPage(page, 'b2b', PAGE_ROWS, before)).rows, first.rows);

  // The HSN table: its pages are the file's HSN rows, its footer their sum.
  const hsnHead = await page.$$eval('#gstr1-table-hsn_b2b thead th', (th) => th.map((h) => h.textContent.trim()));
  const [hsnAt, hsnTaxableAt] = ['HSN', 'Taxable Value'].map((h) => column(hsnHead, h));
  const hsnFirst = await waitForPage(page, 'hsn_b2b', PAGE_ROWS, 0);
  before = await loadMark(page);
  await page.click('#gstr1-wrap-hsn_b2b button:has-text("Next")');
  const hsnSecond = await waitForPage(page, 'hsn_b2b', hsnRows.length - PAGE_ROWS, before);
  assert.equal(hsnSecond.pager, `${PAGE_ROWS + 1}–${hsnRows.length} of ${hsnRows.length}`);
  assert.deepEqual([...hsnFirst.rows, ...hsnSecond.rows].map((r) => r[hsnAt]).sort(),
    hsnRows.map((r) => r.hsn_sc).sort());
  assert.equal(hsnSecond.footer[hsnTaxableAt], inr(sum(hsnRows, 'txval')));

  // A short table has no pager.
  assert.equal(await page.$$eval('#gstr1-wrap-b2cs .register-pager', (p) => p.length), 0);
  // The screen asked for pages, never the whole report.
  const reports = app.requests.filter((r) => r.url.includes('/api/reports/gstr1?'));
  assert.ok(reports.length > 0);
  for (const r of reports) assert.match(r.url, new RegExp(`[?&]limit=${PAGE_ROWS}(&|$)`));
  assert.deepEqual(app.pageErrors, []);
  assert.deepEqual(app.consoleErrors, []);
  await app.context.close();
});
