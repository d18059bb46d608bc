// The GSTR-1 and day book screens over a store restored with documents of
// this month and the last: the period picker, cards that agree with the
// tables, warnings that open the editor, the portal file, the Excel and CSV
// exports (read back here), and the day book computed by the server.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const fs = require('node:fs');
const { useServerAndBrowser, api, openApp, waitForText, printPdf, pdfText } = require('./harness');
const { tableCells, waitForRows, inr, screenshot } = require('./screens');
const { readWorkbook } = require('./xlsx');

const pad = (n) => String(n).padStart(2, '0');
const round2 = (x) => Math.round(x * 100) / 100;
const now = new Date();
const year = now.getFullYear();
const month = now.getMonth() + 1;
const day = (d) => `${year}-${pad(month)}-${pad(d)}`;
// A date cell of a workbook: days since 1899-12-30.
const excelDate = (iso) => {
  const [y, m, d] = iso.split('-').map(Number);
  return (Date.UTC(y, m - 1, d) - Date.UTC(1899, 11, 30)) / 86400000;
};
const prev = new Date(year, month - 2, 10);
const prevDay = `${prev.getFullYear()}-${pad(prev.getMonth() + 1)}-10`;
const fp = `${pad(month)}${year}`;
const portalDate = (iso) => iso.split('-').reverse().join('-');

const COMPANY_GSTIN = '27AAPFU0939F1ZV';
const BUYER = '29AAGCB7383J1Z4';
const BAD_GSTIN = '27AAPFU0939F1ZA';
const KA = 'Karnataka ( 29 )';
const MH = 'Maharashtra ( 27 )';
const GJ = 'Gujarat ( 24 )';

// A stored document with its amounts worked here: IGST for another state, else halves.
function makeDoc(n, companyId, f, lines = []) {
  const inter = f.pos !== MH && f.pos !== '';
  const items = lines.map((l, i) => {
    const igst = inter ? round2(l.taxable * l.rate / 100) : 0;
    const half = inter ? 0 : round2(l.taxable * l.rate / 200);
    return {
      id: `item-${n}-${i}`, description: l.desc, hsn_sac: l.hsn, qty: l.qty, uom: l.uom,
      price: round2(l.taxable / l.qty), discount: 0, discount_type: 'flat', tax_rate: l.rate,
      taxable_value: l.taxable, cgst_rate: inter ? 0 : l.rate / 2, cgst_amount: half, sgst_rate: inter ? 0 : l.rate / 2,
      sgst_amount: half, igst_rate: inter ? l.rate : 0, igst_amount: igst, total: round2(l.taxable + igst + 2 * half),
    };
  });
  const sum = (key) => round2(items.reduce((s, it) => s + it[key], 0));
  const taxable = f.amount !== undefined ? f.amount : sum('taxable_value');
  const tax = round2(sum('igst_amount') + sum('cgst_amount') + sum('sgst_amount'));
  const grand = Math.round(taxable + tax);
  return {
    id: `doc-${1000 + n}`, doc_type: f.type || 'sale_invoice', company_id: companyId, invoice_number: f.number,
    date: f.date, due_date: '', customer_name: `Party of ${f.number}`, customer_address: '', customer_phone: '',
    customer_gstin: f.gstin || '', customer_state: '', customer_state_code: '', place_of_supply: f.pos,
    reverse_charge: false, delivery_mode: '', dispatch_through: '', transport_id: '', vehicle_no: '',
    trans_doc_no: '', trans_doc_date: '', distance_km: 0, bank_details: '', terms_conditions: '', notes: '',
    payment_type: '', payment_received: 0, ref_doc_no: f.ref || '', ref_doc_date: f.refDate || '', reason: '',
    payment_mode: '', cheque_utr_no: '', status: f.status || 'Issued', items, total_taxable: taxable,
    total_cgst: sum('cgst_amount'), total_sgst: sum('sgst_amount'), total_igst: sum('igst_amount'), total_tax: tax,
    round_off: round2(grand - taxable - tax), grand_total: grand, amount_in_words: '', created_at: '',
    updated_at: '', synced: false,
  };
}

const widget = (qty, rate, taxable) => ({ desc: 'Widget', hsn: '8471', uom: 'Nos', qty, rate, taxable });
const DOCS = [
  [{ number: 'S-1', date: day(5), gstin: BUYER, pos: KA }, [widget(2, 18, 1000),
    { desc: 'Butter', hsn: '0401', uom: 'kg', qty: 10, rate: 5, taxable: 400 }]],
  [{ number: 'S-2', date: day(5), pos: MH }, [widget(1, 18, 2000)]],
  [{ number: 'S-3', date: day(6), pos: GJ }, [widget(4, 18, 127118.64)]],
  [{ number: 'C-1', type: 'credit_note', date: day(7), gstin: BUYER, pos: KA, ref: 'S-1', refDate: day(5) },
    [widget(1, 18, 500)]],
  [{ number: 'S-4', date: day(5), pos: MH, status: 'Draft' }, [widget(1, 18, 999)]],
  [{ number: 'S-5', date: day(5), pos: MH, status: 'Cancelled' }, [widget(1, 18, 777)]],
  [{ number: 'S-6', date: day(8), gstin: BAD_GSTIN, pos: MH }, [widget(1, 18, 100)]],
  [{ number: 'Q-1', type: 'quotation', date: day(5), pos: MH }, [widget(1, 18, 500)]],
  [{ number: 'P-1', type: 'purchase_invoice', date: day(5), pos: MH }, [widget(1, 18, 1000)]],
  [{ number: 'R-1', type: 'inward_payment', date: day(5), pos: MH, amount: 300 }, []],
  [{ number: 'M-1', date: prevDay, pos: MH }, [widget(1, 18, 300)]],
];

// This month's return, worked by hand from the documents above.
const CARDS = {
  b2b: { taxable: 1400 + 100, tax: 200 + 18, count: 2 },
  b2c: { taxable: 127118.64 + 2000, tax: 22881.36 + 360, count: 2 },
  cdn: { taxable: -500, tax: -90, count: 1 },
};
const TOTAL = {
  taxable: CARDS.b2b.taxable + CARDS.b2c.taxable + CARDS.cdn.taxable,
  tax: CARDS.b2b.tax + CARDS.b2c.tax + CARDS.cdn.tax,
};

const env = useServerAndBrowser(async () => {
  const { baseUrl } = env.server;
  const store = await api(baseUrl, 'GET', '/api/backup');
  store.profile = { ...store.profile, company_name: 'Shree Ganesh Traders', gstin: COMPANY_GSTIN, state_code: '27',
    state_name: 'Maharashtra' };
  store.companies = [store.profile];
  store.active_company_id = store.profile.id;
  store.documents = DOCS.map(([f, lines], i) => makeDoc(i + 1, store.profile.id, f, lines));
  await api(baseUrl, 'POST', '/api/restore', store);
});
let app;

async function cards(page) {
  const text = async (id) => page.textContent(`#${id}`);
  return {
    b2b: [await text('gstr1-b2b-taxable'), await text('gstr1-b2b-tax')],
    b2c: [await text('gstr1-b2c-taxable'), await text('gstr1-b2c-tax')],
    cdn: [await text('gstr1-cdn-taxable'), await text('gstr1-cdn-tax')],
    total: [await text('gstr1-total-tax'), await text('gstr1-total-taxable')],
  };
}

const cardTexts = (c, total) => ({
  b2b: [inr(c.b2b.taxable), `Tax: ${inr(c.b2b.tax)} | Count: ${c.b2b.count}`],
  b2c: [inr(c.b2c.taxable), `Tax: ${inr(c.b2c.tax)} | Count: ${c.b2c.count}`],
  cdn: [inr(c.cdn.taxable), `Tax: ${inr(c.cdn.tax)} | Count: ${c.cdn.count}`],
  total: [inr(total.tax), 'Taxable: ' + inr(total.taxable)],
});

// The footer cell of a screen table under a heading.
async function footerCell(page, id, heading) {
  return page.evaluate(([tableId, h]) => {
    const table = document.getElementById(`gstr1-table-${tableId}`);
    const index = Array.from(table.tHead.rows[0].cells).findIndex((c) => c.textContent.trim() === h);
    return table.tFoot.rows[0].cells[index].textContent.trim();
  }, [id, heading]);
}

async function download(page, click) {
  const [file] = await Promise.all([page.waitForEvent('download'), click()]);
  return { name: file.suggestedFilename(), bytes: fs.readFileSync(await file.path()) };
}

test('the period picker offers the months, quarters and whole financial year, and a custom range', async () => {
  app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.keyboard.press('F2');
  await waitForText(page, '#page-title', 'GSTR-1 Outward Supplies Audit');
  // It opens on the month being filed: the last one until the 20th.
  const filed = now.getDate() <= 20 ? `${prev.getFullYear()}-${pad(prev.getMonth() + 1)}` : `${year}-${pad(month)}`;
  assert.equal((await api(env.server.baseUrl, 'GET', '/api/financial-year')).return_month, filed);
  await page.waitForFunction((want) => document.getElementById('gstr1-period-select').value === want, `m-${filed}`);
  const fy = month >= 4 ? year : year - 1;
  const [filedYear, filedMonth] = filed.split('-').map(Number);
  if ((filedMonth >= 4 ? filedYear : filedYear - 1) !== fy) await page.selectOption('#gstr1-fy-select', String(fy));
  await page.selectOption('#gstr1-period-select', `m-${year}-${pad(month)}`);
  const options = await page.$$eval('#gstr1-period-select option', (o) => o.map((x) => [x.value, x.textContent]));
  assert.equal(options.length, 12 + 4 + 2);
  assert.deepEqual(options[0], [`m-${fy}-04`, `April ${fy}`]);
  assert.deepEqual(options[11], [`m-${fy + 1}-03`, `March ${fy + 1}`]);
  assert.deepEqual(options[12], [`q-${fy}-06`, `Q1: April ${fy} – June ${fy}`]);
  assert.deepEqual(options[15], [`q-${fy + 1}-03`, `Q4: January ${fy + 1} – March ${fy + 1}`]);
  assert.deepEqual(options.slice(16).map((o) => o[0]), ['fy', 'custom']);
  assert.equal(await page.$$eval('#gstr1-fy-select option', (o) => o.length), 3);

  await waitForText(page, '#gstr1-b2b-taxable', inr(CARDS.b2b.taxable));
  assert.deepEqual(await cards(page), cardTexts(CARDS, TOTAL));

  // Last month (through the year picker when it belongs to the year before).
  const prevFy = prev.getMonth() >= 3 ? prev.getFullYear() : prev.getFullYear() - 1;
  if (prevFy !== fy) await page.selectOption('#gstr1-fy-select', String(prevFy));
  await page.selectOption('#gstr1-period-select', `m-${prev.getFullYear()}-${pad(prev.getMonth() + 1)}`);
  await waitForText(page, '#gstr1-b2c-taxable', inr(300));
  assert.equal(await page.textContent('#gstr1-b2b-taxable'), inr(0));
  assert.equal(await page.textContent('#gstr1-b2c-tax'), `Tax: ${inr(54)} | Count: 1`);
  if (prevFy !== fy) await page.selectOption('#gstr1-fy-select', String(fy));

  // A quarter is a return period too; the whole year is not.
  // The financial year's quarters end in June, September, December and March.
  const qMonth = Math.ceil(month / 3) * 3;
  await page.selectOption('#gstr1-period-select', `q-${year}-${pad(qMonth)}`);
  await waitForText(page, '#gstr1-b2b-taxable', inr(CARDS.b2b.taxable));
  assert.equal(await page.isDisabled('#gstr1-download-json'), false);
  await page.selectOption('#gstr1-period-select', 'fy');
  await waitForText(page, '#gstr1-b2b-taxable', inr(CARDS.b2b.taxable));
  assert.equal(await page.isDisabled('#gstr1-download-json'), true);

  // A custom range of one day: S-1 and S-2; the draft and the cancelled invoice of that day are not supplies.
  await page.selectOption('#gstr1-period-select', 'custom');
  assert.equal(await page.isVisible('#gstr1-from'), true);
  await page.fill('#gstr1-from', day(5));
  await page.fill('#gstr1-to', day(5));
  await page.dispatchEvent('#gstr1-to', 'change');
  await waitForText(page, '#gstr1-b2c-taxable', inr(2000));
  assert.equal(await page.textContent('#gstr1-b2b-taxable'), inr(1400));
  assert.equal(await page.textContent('#gstr1-cdn-taxable'), inr(0));
  await page.selectOption('#gstr1-period-select', `m-${year}-${pad(month)}`);
  await waitForText(page, '#gstr1-b2b-taxable', inr(CARDS.b2b.taxable));
  assert.equal(await page.isVisible('#gstr1-from'), false);
});

test('cards agree with the tables, and a warning opens its document in the editor', async () => {
  const { page } = app;
  assert.equal(await footerCell(page, 'b2b', 'Taxable Value'), inr(CARDS.b2b.taxable));
  assert.equal(await footerCell(page, 'rates', 'Taxable Value'), inr(TOTAL.taxable));
  assert.equal(await footerCell(page, 'rates', 'Total Tax'), inr(TOTAL.tax));
  const b2c = round2(Number((await footerCell(page, 'b2cl', 'Taxable Value')).replace(/[₹,]/g, '')) +
    Number((await footerCell(page, 'b2cs', 'Taxable Value')).replace(/[₹,]/g, '')));
  assert.equal(b2c, CARDS.b2c.taxable);
  assert.equal(await footerCell(page, 'cdnr', 'Taxable Value'), inr(CARDS.cdn.taxable));
  // HSN tables together hold the total too: 8471 net of the returned widget.
  const hsnB2b = await tableCells(page, '#gstr1-table-hsn_b2b tbody');
  assert.deepEqual(hsnB2b.map((r) => r.slice(0, 6)), [
    ['0401', 'Butter', 'KGS', '10', '5%', inr(400)],
    ['8471', 'Widget', 'NOS', String(2 + 1 - 1), '18%', inr(1000 + 100 - 500)],
  ]);
  assert.deepEqual((await tableCells(page, '#gstr1-table-docs tbody'))[0],
    ['Invoices for outward supply', 'S-1', 'S-6', '5', '1', '4']);
  await screenshot(page, 'gstr1.png');

  const warnings = await page.$$eval('#gstr1-warnings-list li', (li) => li.map((x) => x.textContent.trim()));
  assert.equal(warnings.length, 1);
  assert.match(warnings[0], /^S-6 — GSTIN 27AAPFU0939F1ZA has a wrong check character$/);

  // Printing puts the report on paper.
  await page.evaluate(() => { window.print = () => { window.printedReport = document.body.dataset.printReport; }; });
  await page.click('button:has-text("Print GSTR-1")');
  assert.equal(await page.evaluate(() => window.printedReport), 'gstr1-view');
  const text = pdfText(await printPdf(page, { format: 'A4' })).toLowerCase();
  for (const expected of ['Table 4: B2B Invoices', 'Table 12: HSN Summary (B2B)', 'Table 13: Documents Issued',
    inr(TOTAL.taxable)]) {
    assert.ok(text.includes(expected.toLowerCase()), `the print-out holds ${expected}`);
  }
  await page.evaluate(() => window.dispatchEvent(new Event('afterprint')));

  await page.click('#gstr1-warnings-list a:has-text("S-6")');
  await waitForText(page, '#page-title', 'Copperquill (Voucher Entry)');
  await page.waitForFunction(() => document.getElementById('doc_invoice_number').value === 'S-6');
});

test('"Download GSTR-1 JSON" saves the portal file of the month', async () => {
  const { page } = app;
  await page.keyboard.press('F2');
  await waitForText(page, '#gstr1-b2b-taxable', inr(CARDS.b2b.taxable));
  const file = await download(page, () => page.click('#gstr1-download-json'));
  assert.equal(file.name, `GSTR1_${COMPANY_GSTIN}_${fp}.json`);
  const j = JSON.parse(file.bytes.toString('utf8'));
  assert.equal(j.gstin, COMPANY_GSTIN);
  assert.equal(j.fp, fp);
  assert.deepEqual(j.b2b.map((b) => [b.ctin, b.inv.map((i) => i.inum)]), [[BAD_GSTIN, ['S-6']], [BUYER, ['S-1']]]);
  const s1 = j.b2b[1].inv[0];
  assert.deepEqual([s1.idt, s1.val, s1.pos, s1.rchrg, s1.inv_typ], [portalDate(day(5)), 1600, '29', 'N', 'R']);
  assert.deepEqual(s1.itms, [
    { num: 1, itm_det: { rt: 5, txval: 400, iamt: 20, csamt: 0 } },
    { num: 2, itm_det: { rt: 18, txval: 1000, iamt: 180, csamt: 0 } },
  ]);
  assert.deepEqual(j.b2cl, [{ pos: '24', inv: [{ inum: 'S-3', idt: portalDate(day(6)), val: 150000,
    itms: [{ num: 1, itm_det: { rt: 18, txval: 127118.64, iamt: 22881.36, csamt: 0 } }] }] }]);
  assert.deepEqual(j.b2cs, [{ sply_ty: 'INTRA', rt: 18, typ: 'OE', pos: '27', txval: 2000, camt: 180, samt: 180, csamt: 0 }]);
  assert.equal(j.cdnr[0].nt[0].ntty, 'C');
  assert.equal(j.cdnr[0].nt[0].val, 590);
  assert.equal(j.cdnur, undefined, 'empty sections are left out');
  assert.deepEqual(j.doc_issue.doc_det.map((d) => d.doc_num), [1, 5]);
});

test('"Export to Excel" saves every table with amounts as numbers', async () => {
  const { page } = app;
  const lastDay = new Date(year, month, 0).getDate();
  const file = await download(page, () => page.click('#gstr1-export-xlsx'));
  assert.equal(file.name, `GSTR1_${day(1)}_${day(lastDay)}.xlsx`);
  const book = readWorkbook(file.bytes);
  assert.deepEqual(Object.keys(book),
    ['B2B', 'B2CL', 'B2CS', 'EXP', 'Nil-Exempt', 'CDNR', 'CDNUR', 'HSN B2B', 'HSN B2C', 'Documents', 'Rates', 'Warnings']);
  const b2b = book.B2B;
  assert.equal(b2b[0][0], 'GSTIN of Recipient');
  assert.deepEqual(b2b[1], [BAD_GSTIN, 'Party of S-6', 'S-6', excelDate(day(8)), 118, '27', 'N', 'Regular', 18, 100,
    0, 9, 9, 0]);
  assert.deepEqual(b2b.slice(2, 4).map((r) => [r[2], r[8], r[9], r[10]]), [['S-1', 5, 400, 20], ['S-1', 18, 1000, 180]]);
  // The sheet's footers are the screen's.
  const rates = book.Rates;
  const footer = rates[rates.length - 1];
  assert.equal(footer[0], 'Total');
  assert.equal(footer[1], round2(TOTAL.taxable));
  assert.equal(inr(footer[6]), await footerCell(page, 'rates', 'Total Tax'));
  assert.deepEqual(book.Warnings[1], ['S-6', 'GSTIN 27AAPFU0939F1ZA has a wrong check character']);

  // One table as CSV from its own button.
  const csv = await download(page, () => page.click('#gstr1-tables .card:has(#gstr1-table-b2cs) button:has-text("CSV")'));
  assert.equal(csv.name, `GSTR1_b2cs_${day(1)}_${day(lastDay)}.csv`);
  assert.match(csv.bytes.toString('utf8'), /\r\nOE,INTRA,27,18,2000\.00,0\.00,180\.00,180\.00,0\.00\r\n/);
});

test('the day book is the server\'s: drafts and cancelled vouchers listed, not added; exports', async () => {
  const { page } = app;
  await page.keyboard.press('F4');
  await waitForText(page, '#page-title', 'Day Book & Daily Ledger');
  await page.fill('#daybook-date', day(5));
  await page.dispatchEvent('#daybook-date', 'change');
  const rows = await waitForRows(page, '#daybook-table-body', 7);
  assert.deepEqual(rows.map((r) => [r[1], r[4], r[5], r[6]]), [
    ['S-1', '-', inr(1600), 'Issued'],
    ['S-2', '-', inr(2360), 'Issued'],
    ['S-4', '-', inr(1179), 'Draft'],
    ['S-5', '-', inr(917), 'Cancelled'],
    ['Q-1', '-', inr(590), 'Issued'],
    ['P-1', inr(1180), '-', 'Issued'],
    ['R-1', inr(300), '-', 'Issued'],
  ]);
  assert.equal(await page.textContent('#db-stat-sales'), inr(1600 + 2360));
  assert.equal(await page.textContent('#db-stat-sales-count'), '2 voucher(s)');
  assert.equal(await page.textContent('#db-stat-purchases'), inr(1180));
  assert.equal(await page.textContent('#db-stat-receipts'), inr(300));
  assert.deepEqual((await tableCells(page, '#daybook-table-foot'))[0].slice(0, 3),
    ['Daily Total:', inr(1180 + 300), inr(1600 + 2360)]);

  const csv = await download(page, () => page.click('#daybook-view button:has-text("Export CSV")'));
  assert.equal(csv.name, `daybook_${day(5)}.csv`);
  const lines = csv.bytes.toString('utf8').split('\r\n');
  assert.equal(lines[4], `4,S-5,Sale Invoice,Party of S-5,,917.00,Cancelled,No`);
  assert.equal(lines[8], 'Daily Total,,,,1480.00,3960.00,,');

  const xlsx = await download(page, () => page.click('#daybook-view button:has-text("Export to Excel")'));
  const sheet = readWorkbook(xlsx.bytes)['Day Book'];
  assert.deepEqual(sheet[8], ['Daily Total', null, null, null, 1480, 3960]);

  await page.fill('#daybook-date', day(27));
  await page.dispatchEvent('#daybook-date', 'change');
  await waitForText(page, '#daybook-table-body',
    `No vouchers recorded for ${portalDate(day(27))}. Press [F8] to create a Sale Invoice or [F9] for a Purchase Bill.`);
  assert.equal(await page.textContent('#db-stat-sales'), inr(0));
  assert.deepEqual(app.pageErrors, []);
  assert.deepEqual(app.consoleErrors, []);
  await app.context.close();
});
