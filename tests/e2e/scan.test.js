// The shop counter's scanner, bills on hold, wholesale prices, thermal
// receipts and barcode labels: a scanner is driven as one is, keys 5 ms
// apart and Enter, into whatever field has the focus.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { useServerAndBrowser, startServer, api, openApp, waitForText, waitForToast, askShown, callInPage, printPdf } = require('./harness');
const { seedMasterData } = require('./fixtures');

let seed;
let products;

const env = useServerAndBrowser(async () => {
  seed = await seedMasterData(env.server.baseUrl);
  products = await seedCounterProducts(env.server.baseUrl);
});

async function seedCounterProducts(baseUrl) {
  const product = (name, extra) => ({
    id: '', name, item_type: 'goods', sku: '', hsn_sac: '8467', uom: 'PCS', price: 0, purchase_price: 0,
    tax_rate: 18, current_stock: 50, low_stock_threshold: 5, description: '', ...extra,
  });
  return {
    drill: await api(baseUrl, 'POST', '/api/products',
      product('Drill Bit 6mm', { barcode: '8901234567890', price: 120, wholesale_price: 100, mrp: 150 })),
    tape: await api(baseUrl, 'POST', '/api/products',
      product('Measuring Tape 5m', { barcode: '96385074', hsn_sac: '9017', price: 250, tax_rate: 12 })),
    gloves: await api(baseUrl, 'POST', '/api/products',
      product('Work Gloves', { barcode: 'GLV-0042', hsn_sac: '6116', price: 80, wholesale_price: 65, tax_rate: 5 })),
  };
}

// A scanner: the code's keys 5 ms apart, then Enter.
async function scan(page, code) {
  await page.keyboard.type(code, { delay: 5 });
  await page.keyboard.press('Enter');
}

async function newBill(page) {
  await page.keyboard.press('F8');
  if (await askShown(page)) {
    await page.keyboard.press('Tab');
    await page.keyboard.press('Enter');
  }
  await page.waitForFunction(() => document.activeElement.id === 'party_name');
}

const lines = (page) => page.$$eval('#items-table-body tr', (rows) => rows.map((r) => ({
  description: r.querySelector('.line-desc').value,
  qty: Number(r.querySelector('.line-qty').value),
  price: Number(r.querySelector('.line-price').value),
})));

async function waitForLines(page, expected) {
  await page.waitForFunction((want) => {
    const rows = Array.from(document.querySelectorAll('#items-table-body tr')).map((r) =>
      `${r.querySelector('.line-desc').value}|${Number(r.querySelector('.line-qty').value)}`);
    return JSON.stringify(rows) === JSON.stringify(want);
  }, expected.map(([d, q]) => `${d}|${q}`), { timeout: 5000 }).catch(async () => {
    assert.deepEqual(await lines(page), expected);
  });
}

test('a scan adds its product, a repeat adds one, an unknown code stays, the party field is left alone', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await newBill(page);

  // The focus is in the party's name: the scan does not land there.
  await page.keyboard.type('Ram', { delay: 60 });
  await scan(page, '8901234567890');
  await waitForLines(page, [['Drill Bit 6mm', 1]]);
  assert.equal(await page.inputValue('#party_name'), 'Ram');
  assert.equal(await page.evaluate(() => document.activeElement.id), 'party_name');
  assert.equal((await lines(page))[0].price, 120);

  await scan(page, '96385074');
  await waitForLines(page, [['Drill Bit 6mm', 1], ['Measuring Tape 5m', 1]]);
  await scan(page, '8901234567890');
  await waitForLines(page, [['Drill Bit 6mm', 2], ['Measuring Tape 5m', 1]]);

  // An unknown code: said beside the scan field, kept there, nothing added.
  await scan(page, '4006381333931');
  await waitForText(page, '#scan-note', 'No product has the barcode 4006381333931');
  assert.equal(await page.inputValue('#scan_code'), '4006381333931');
  assert.equal(await page.inputValue('#party_name'), 'Ram');
  assert.equal((await lines(page)).length, 2);

  // A scan while a line's quantity has the focus leaves the quantity as it was.
  await page.click('#items-table-body tr:nth-child(2) .line-qty');
  await scan(page, 'GLV-0042');
  await waitForLines(page, [['Drill Bit 6mm', 2], ['Measuring Tape 5m', 1], ['Work Gloves', 1]]);
  assert.equal(await page.textContent('#scan-note'), '');

  // Typed by hand into the scan field (slowly) and Enter: the same.
  await page.click('#scan_code');
  await page.fill('#scan_code', '');
  await page.keyboard.type('96385074', { delay: 90 });
  await page.keyboard.press('Enter');
  await waitForLines(page, [['Drill Bit 6mm', 2], ['Measuring Tape 5m', 2], ['Work Gloves', 1]]);
  // A person typing a name and Enter is no scan: Enter picks the party.
  await page.click('#party_name');
  await page.fill('#party_name', '');
  await page.keyboard.type('Walk', { delay: 90 });
  await page.keyboard.press('Enter');
  assert.equal(await page.inputValue('#party_name'), 'Walk-in Retail');
  assert.equal(await page.inputValue('#party_select'), seed.walkIn.id);
  assert.equal((await lines(page)).length, 3);
  assert.deepEqual(app.pageErrors, []);
  await app.context.close();
});

test('a wholesale customer gets the wholesale price; lines priced by hand keep theirs', async () => {
  const wholesale = await api(env.server.baseUrl, 'POST', '/api/customers', {
    id: '', name: 'Kumar Hardware Wholesale', gstin: '', pan: '', email: '', phone: '7000000003', address: '',
    state_name: 'Maharashtra ( 27 )', state_code: '', price_list: 'wholesale',
  });
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await callInPage(page, 'lists.js', 'loadCustomers');
  await newBill(page);
  await scan(page, '8901234567890');
  await scan(page, 'GLV-0042');
  await scan(page, '96385074');
  await waitForLines(page, [['Drill Bit 6mm', 1], ['Work Gloves', 1], ['Measuring Tape 5m', 1]]);
  // The gloves' price typed by hand.
  await page.fill('#items-table-body tr:nth-child(2) .line-price', '70');

  await page.click('#party_name');
  await page.fill('#party_name', 'Kumar Hard');
  await page.press('#party_name', 'Enter');
  assert.equal(await page.inputValue('#party_select'), wholesale.id);
  await waitForToast(page, "1 line now at Kumar Hardware Wholesale's wholesale price");
  // Drill: wholesale 100; gloves: typed 70 stays; tape has no wholesale price.
  assert.deepEqual((await lines(page)).map((l) => l.price), [100, 70, 250]);
  // A scan now takes the wholesale price at once.
  await callInPage(page, 'editor/lines.js', 'setLineItems', []);
  await callInPage(page, 'editor/lines.js', 'renderLineItemsTable');
  await scan(page, 'GLV-0042');
  await waitForLines(page, [['Work Gloves', 1]]);
  assert.equal((await lines(page))[0].price, 65);
  await app.context.close();
});

// Kills the server without removing its data folder, and starts the program
// again on the same folder.
async function restartServer(server) {
  const exited = new Promise((resolve) => server.child.once('exit', resolve));
  server.child.kill('SIGTERM');
  await exited;
  const again = await startServer({
    APPDATA: server.dataRoot, LOCALAPPDATA: server.dataRoot,
    XDG_DATA_HOME: path.join(server.dataRoot, 'xdg-data'), XDG_STATE_HOME: path.join(server.dataRoot, 'xdg-state'),
  });
  const stop = again.stop;
  again.stop = async () => {
    await stop();
    fs.rmSync(server.dataRoot, { recursive: true, force: true });
  };
  return again;
}

test('Alt+H parks a bill without a number; it survives a restart and comes back to be saved', async () => {
  let app = await openApp(env.browser, env.server.baseUrl);
  let page = app.page;
  await newBill(page);
  await page.fill('#party_name', 'Suresh (held)');
  await scan(page, '8901234567890');
  await scan(page, '8901234567890');
  await waitForLines(page, [['Drill Bit 6mm', 2]]);
  const numberBefore = await page.inputValue('#doc_invoice_number');
  await page.keyboard.press('Alt+H');
  await waitForToast(page, 'Bill for Suresh (held) put on hold (1 on hold)');
  // A new bill is started, with the same number: the held one took none.
  await page.waitForFunction(() => document.getElementById('party_name').value === '');
  await page.waitForFunction((n) => document.getElementById('doc_invoice_number').value === n, numberBefore);
  assert.equal(await page.textContent('#held-count'), '1');
  await app.context.close();

  const server = await restartServer(env.server);
  env.server = server;
  app = await openApp(env.browser, server.baseUrl);
  page = app.page;
  await newBill(page);
  await page.keyboard.press('Alt+L');
  await page.waitForSelector('#held-bills-modal', { state: 'visible' });
  const rows = await page.$$eval('#held-bills-body tr', (trs) => trs.map((tr) => tr.textContent.replace(/\s+/g, ' ').trim()));
  assert.equal(rows.length, 1);
  assert.match(rows[0], /Suresh \(held\) 1 ₹283\.00 Bring back Discard/);
  await page.click('#held-bills-body [data-action="bring-back-held"]');
  await waitForLines(page, [['Drill Bit 6mm', 2]]);
  assert.equal(await page.inputValue('#party_name'), 'Suresh (held)');
  await page.waitForFunction((n) => document.getElementById('doc_invoice_number').value === n, numberBefore);
  await page.keyboard.press('Alt+S');
  await waitForToast(page, `Sale Invoice ${numberBefore} saved`);
  await page.waitForFunction(async () => {
    const res = await fetch('/api/held-bills');
    return (await res.json()).length === 0;
  });
  assert.deepEqual(await api(server.baseUrl, 'GET', '/api/held-bills'), []);
  await app.context.close();
});

// The PDF's text row by row (pdftotext -layout: a label and its amount stay
// on one line), white space collapsed.
function rowText(pdf) {
  const file = path.join(os.tmpdir(), `copperquill-rc-${process.pid}-${Date.now()}.pdf`);
  fs.writeFileSync(file, pdf);
  try {
    return execFileSync('pdftotext', ['-layout', '-enc', 'UTF-8', file, '-'], { encoding: 'utf8' }).replace(/\s+/g, ' ');
  } finally {
    fs.rmSync(file, { force: true });
  }
}

// The page size of a PDF in millimetres, as pdfinfo reads it.
function pageSizeMm(pdf) {
  const file = path.join(os.tmpdir(), `copperquill-rc-${process.pid}-${Date.now()}.pdf`);
  fs.writeFileSync(file, pdf);
  try {
    const info = execFileSync('pdfinfo', [file], { encoding: 'utf8' });
    const m = /Page size:\s+([\d.]+) x ([\d.]+) pts/.exec(info);
    return { width: (Number(m[1]) * 25.4) / 72, height: (Number(m[2]) * 25.4) / 72, pages: Number(/Pages:\s+(\d+)/.exec(info)[1]) };
  } finally {
    fs.rmSync(file, { force: true });
  }
}

async function storeBill(lines, extra = {}) {
  const doc = {
    id: '', doc_type: 'sale_invoice', invoice_number: '', date: '2026-04-10', due_date: '2026-04-10',
    customer_id: seed.bangalore.id, customer_name: 'Bangalore Tools Pvt Ltd', customer_address: '12 MG Road, Bengaluru',
    customer_phone: '8000000002', customer_gstin: '29AABCB1234C1ZA', customer_state: 'Karnataka ( 29 )',
    customer_state_code: '', place_of_supply: 'Karnataka ( 29 )', reverse_charge: false, delivery_mode: '',
    dispatch_through: '', transport_id: '', vehicle_no: '', trans_doc_no: '', trans_doc_date: '', distance_km: 0,
    bank_details: '', terms_conditions: '', notes: '', payment_type: '', payment_received: 0, status: 'Issued',
    items: lines, total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0, round_off: 0,
    grand_total: 0, amount_in_words: '', created_at: '', updated_at: '', ...extra,
  };
  return api(env.server.baseUrl, 'POST', '/api/documents', doc);
}

const line = (id, description, hsn, qty, uom, price, rate, extra = {}) => ({
  id, description, hsn_sac: hsn, qty, uom, price, discount: 0, discount_type: 'percentage', tax_rate: rate,
  taxable_value: 0, total: 0, ...extra,
});

test('thermal receipts: 80 mm and 58 mm wide PDFs carry every particular of a tax invoice and a bill of supply', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await callInPage(page, 'company.js', 'loadCompanies');
  const invoice = await storeBill([
    line('item-1', 'Drill Bit 6mm', '8467', 2, 'PCS', 120, 18, { mrp: 150 }),
    line('item-2', 'Measuring Tape 5m', '9017', 1, 'PCS', 250, 12),
  ]);
  const exempt = await storeBill([line('item-1', 'Fresh Milk 1L', '0401', 3, 'LTR', 60, 0, { supply_kind: 'exempt' })],
    { customer_id: seed.walkIn.id, customer_name: 'Walk-in Retail', customer_gstin: '', customer_address: 'Shop 3',
      place_of_supply: 'Maharashtra ( 27 )', customer_state: 'Maharashtra ( 27 )' });

  const cases = [
    { doc: invoice, format: '80mm', width: 80, wanted: [
      'TAX INVOICE', 'Shree Ganesh Traders', `Bill No: ${invoice.invoice_number}`, 'Date: 10-04-2026',
      'Bill to: Bangalore Tools Pvt Ltd', '12 MG Road, Bengaluru', 'GSTIN: 29AABCB1234C1ZA',
      'Place of supply: Karnataka ( 29 )', 'Reverse charge: No', '1. Drill Bit 6mm', 'HSN 8467', 'MRP ₹150.00',
      '2 PCS × 120.00 240.00', 'Taxable @ 18% GST 43.20 240.00', '2. Measuring Tape 5m', 'HSN 9017',
      'IGST', 'TOTAL', 'Rupees'] },
    { doc: invoice, format: '58mm', width: 58, wanted: ['TAX INVOICE', 'GSTIN: 29AABCB1234C1ZA', 'HSN 8467', 'IGST', 'Reverse charge: No'] },
    { doc: exempt, format: '80mm', width: 80, wanted: [
      'BILL OF SUPPLY', 'Shree Ganesh Traders', `Bill No: ${exempt.invoice_number}`, 'Date: 10-04-2026',
      'Bill to: Walk-in Retail', 'Place of supply: Maharashtra ( 27 )', '1. Fresh Milk 1L', 'HSN 0401',
      '3 LTR × 60.00 180.00', 'Value 180.00', 'Total value 180.00', 'Rupees One Hundred Eighty Only'],
      unwanted: ['TAX INVOICE', 'CGST', 'Reverse charge'] },
  ];
  for (const c of cases) {
    await callInPage(page, 'print.js', 'viewPrintDocument', c.doc.id, c.format);
    await page.waitForSelector(`#printable-invoice .receipt-${c.format}`);
    await page.waitForFunction(() => {
      const qr = document.querySelector('#printable-invoice .inv-upi-qr');
      return !qr || (qr.complete && qr.naturalWidth > 0);
    });
    const pdf = await printPdf(page, { preferCSSPageSize: true, printBackground: true });
    const size = pageSizeMm(pdf);
    assert.ok(Math.abs(size.width - c.width) < 0.5, `${c.format}: ${size.width} mm wide`);
    assert.equal(size.pages, 1, `${c.format}: one page of roll`);
    const text = rowText(pdf);
    for (const w of c.wanted) assert.ok(text.includes(w), `${c.format}: "${w}" not in: ${text}`);
    for (const w of c.unwanted || []) assert.ok(!text.includes(w), `${c.format}: "${w}" printed in: ${text}`);
    await callInPage(page, 'print.js', 'closePrintModal');
  }

  // The company's own format is what the print dialog opens on; A4 is one choice away.
  const company = (await api(env.server.baseUrl, 'GET', '/api/companies')).companies[0];
  await api(env.server.baseUrl, 'POST', '/api/companies', { ...company, receipt_format: '58mm' });
  await callInPage(page, 'company.js', 'loadCompanies');
  await callInPage(page, 'print.js', 'viewPrintDocument', invoice.id);
  await page.waitForSelector('#printable-invoice .receipt-58mm');
  assert.equal(await page.inputValue('#print-format'), '58mm');
  await page.selectOption('#print-format', 'a4');
  await page.waitForSelector('#printable-invoice .inv-frame');
  const a4 = pageSizeMm(await printPdf(page, { preferCSSPageSize: true }));
  assert.ok(Math.abs(a4.width - 210) < 0.5, `A4: ${a4.width} mm`);
  await callInPage(page, 'print.js', 'closePrintModal');
  // Back to A4 from the company as it now stands (a copy from before the change is stale).
  const changed = (await api(env.server.baseUrl, 'GET', '/api/companies')).companies[0];
  await api(env.server.baseUrl, 'POST', '/api/companies', { ...changed, receipt_format: 'a4' });
  await app.context.close();
});

// The barcodes zbarimg reads on every page of a PDF.
function barcodesIn(pdf) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'copperquill-labels-'));
  try {
    fs.writeFileSync(path.join(dir, 'labels.pdf'), pdf);
    execFileSync('pdftoppm', ['-r', '300', '-gray', path.join(dir, 'labels.pdf'), path.join(dir, 'page')]);
    const found = [];
    for (const image of fs.readdirSync(dir).filter((f) => f.startsWith('page')).sort()) {
      try {
        found.push(...execFileSync('zbarimg', ['--raw', '-q', path.join(dir, image)], { encoding: 'utf8' }).trim().split('\n'));
      } catch (e) {
        // status 4: nothing found on this page
      }
    }
    return found.sort();
  } finally {
    fs.rmSync(dir, { recursive: true, force: true });
  }
}

test('barcode labels print on an A4 label sheet and on a 50 × 25 mm roll, readable by a scanner', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  await page.click('[data-view="products-view"]');
  await page.click('[data-action="open-labels"]');
  await page.waitForSelector('#labels-modal', { state: 'visible' });
  await page.fill(`[data-action="label-count"][data-id="${products.drill.id}"]`, '2');
  await waitForText(page, '#label-note', '4 labels on 1 page');

  const expected = ['8901234567890', '8901234567890', '96385074', 'GLV-0042'].sort();
  await callInPage(page, 'labels.js', 'prepareLabelPrint');
  const sheet = await printPdf(page, { preferCSSPageSize: true });
  const sheetSize = pageSizeMm(sheet);
  assert.ok(Math.abs(sheetSize.width - 210) < 0.5 && Math.abs(sheetSize.height - 297) < 0.5, JSON.stringify(sheetSize));
  assert.equal(sheetSize.pages, 1);
  // zbarimg tells each code once per page, however many labels carry it.
  assert.deepEqual(barcodesIn(sheet), [...new Set(expected)]);
  assert.equal(await page.$$eval('#label-sheet .label-cell', (cells) => cells.length), 4);

  await page.selectOption('#label-layout', 'roll-50x25');
  await waitForText(page, '#label-note', '4 labels on 4 pages');
  await callInPage(page, 'labels.js', 'prepareLabelPrint');
  const roll = await printPdf(page, { preferCSSPageSize: true });
  const rollSize = pageSizeMm(roll);
  assert.ok(Math.abs(rollSize.width - 50) < 0.5 && Math.abs(rollSize.height - 25) < 0.5, JSON.stringify(rollSize));
  assert.equal(rollSize.pages, 4);
  assert.deepEqual(barcodesIn(roll), expected);
  await app.context.close();
});

test('a scanned walk-in cash sale: F8, three scans, the cash tendered and Alt+S', async (t) => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  let keys = 0;
  let typed = 0;
  const press = async (key) => { keys += 1; await page.keyboard.press(key); };
  await newBill(page);
  keys += 1; // F8
  // The scanner's keys are not the user's.
  await scan(page, '8901234567890');
  await scan(page, '96385074');
  await scan(page, 'GLV-0042');
  await waitForLines(page, [['Drill Bit 6mm', 1], ['Measuring Tape 5m', 1], ['Work Gloves', 1]]);
  // 120 + 18 % = 141.60, 250 + 12 % = 280, 80 + 5 % = 84: ₹505.60, rounded ₹506.
  await waitForText(page, '#calc-grandtotal', '₹506.00');
  await press('Alt+T');
  await page.keyboard.type('1000');
  keys += 4;
  typed += 4;
  await waitForText(page, '#calc-change', '₹494.00');
  await press('Alt+S');
  const toast = await waitForToast(page, /^Sale Invoice \S+ saved$/);
  t.diagnostic(`scanned walk-in cash sale: ${keys} keys, ${keys - typed} besides the scans and the digits`);
  assert.ok(keys - typed <= 6, `${keys - typed} keys besides the scans and the digits`);
  const number = toast.split(' ')[2];
  const doc = (await api(env.server.baseUrl, 'GET', '/api/documents')).find((d) => d.invoice_number === number);
  assert.deepEqual(doc.payments, [{ mode: 'cash', amount: 506, reference: '' }]);
  assert.equal(doc.amount_tendered, 1000);
  await app.context.close();
});
