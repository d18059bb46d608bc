// The page's own type: every weight the style sheet uses is drawn from the
// bundled Noto Sans, and amounts from the bundled Noto Sans Mono, the rupee
// sign included, on screen and on the printed sheet, whatever fonts the
// machine has.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, openApp } = require('./harness');

const env = useServerAndBrowser();

// The fonts Chromium actually drew an element's text with.
async function fontsDrawing(page, selector) {
  const cdp = await page.context().newCDPSession(page);
  await cdp.send('DOM.enable');
  await cdp.send('CSS.enable');
  const { root } = await cdp.send('DOM.getDocument');
  const { nodeId } = await cdp.send('DOM.querySelector', { nodeId: root.nodeId, selector });
  const { fonts } = await cdp.send('CSS.getPlatformFontsForNode', { nodeId });
  await cdp.detach();
  return fonts.map((f) => ({ family: f.familyName, custom: f.isCustomFont }));
}

test('text of every weight, rupee sign included, is set in the bundled Noto Sans', async () => {
  const app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  const weights = [400, 600, 700, 800];
  await page.evaluate((list) => {
    for (const weight of list) {
      const line = document.createElement('div');
      line.id = `type-sample-${weight}`;
      line.style.fontWeight = weight;
      line.textContent = 'Total Payments Made: ₹1,23,456.50';
      document.querySelector('.content-area').append(line);
    }
    const amount = document.createElement('span');
    amount.id = 'amount-sample';
    amount.className = 'amount';
    amount.textContent = '₹1,23,456.50';
    document.querySelector('.content-area').append(amount);
  }, weights);
  await page.evaluate(() => document.fonts.ready.then(() => undefined));

  for (const weight of weights) {
    assert.deepEqual(await fontsDrawing(page, `#type-sample-${weight}`), [{ family: 'Noto Sans', custom: true }],
      `weight ${weight}`);
  }
  assert.deepEqual(await fontsDrawing(page, '#amount-sample'), [{ family: 'Noto Sans Mono', custom: true }]);
  const paths = app.requests.map((r) => new URL(r.url).pathname);
  for (const face of ['noto-sans', 'noto-sans-mono']) {
    for (const subset of ['latin', 'latin-ext']) {
      const file = `/assets/noto-sans/${face}-${subset}-wght-normal.woff2`;
      assert.ok(paths.includes(file), `${file} was loaded`);
    }
  }
  assert.deepEqual(app.failedRequests, []);

  // The printed sheet follows the page's type.
  await page.evaluate(async () => {
    const { setCurrentProfile } = await import('/js/state.js');
    const { renderPrintInvoice } = await import('/js/print.js');
    const { openModal } = await import('/js/dialogs.js');
    setCurrentProfile({ company_name: 'Type Test Traders' });
    renderPrintInvoice({
      doc_type: 'sale_invoice', invoice_number: 'INV-1', invoice_date: '2026-04-01', customer_name: 'Ravi',
      items: [], total_taxable: 0, total_cgst: 0, total_sgst: 0, total_igst: 0, total_tax: 0, round_off: 0,
      grand_total: 0, amount_in_words: 'Rupees Zero Only',
    });
    openModal('print-modal');
  });
  await page.emulateMedia({ media: 'print' });
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  assert.deepEqual(await fontsDrawing(page, '#printable-invoice .inv-company-name'), [{ family: 'Noto Sans', custom: true }]);
  await page.emulateMedia({ media: null });
});
