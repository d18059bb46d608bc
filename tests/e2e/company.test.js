// Company setup as a user drives it: the profile form with the GSTIN typing
// aid, logo and signature pictures, a second company and the switch between
// them, and the dashboard's missing-details alert.
'use strict';

const { test } = require('node:test');
const assert = require('node:assert/strict');
const { useServerAndBrowser, api, openApp, waitForText, waitForDialog, isVisible, waitForPageIdle, readInPage } = require('./harness');
const { screenshot, openFromSidebar } = require('./screens');

const env = useServerAndBrowser();
let app;

async function nextDialog(action) {
  const before = app.dialogs.length;
  await action();
  return waitForDialog(app, before + 1);
}

// A PNG of the given size drawn by the browser, as a file to upload.
async function pngFile(page, name, width, height) {
  const dataUrl = await page.evaluate(([w, h]) => {
    const canvas = document.createElement('canvas');
    canvas.width = w;
    canvas.height = h;
    const ctx = canvas.getContext('2d');
    ctx.fillStyle = '#0F5092';
    ctx.fillRect(0, 0, w, h);
    return canvas.toDataURL('image/png');
  }, [width, height]);
  return { name, mimeType: 'image/png', buffer: Buffer.from(dataUrl.split(',')[1], 'base64'), dataUrl };
}

const imageSize = (page, dataUrl) => page.evaluate((src) => new Promise((resolve) => {
  const img = new Image();
  img.onload = () => resolve([img.naturalWidth, img.naturalHeight]);
  img.onerror = () => resolve(null);
  img.src = src;
}), dataUrl);

const activeCompany = async () => {
  const list = await api(env.server.baseUrl, 'GET', '/api/companies');
  return list.companies.find((c) => c.id === list.active_company_id);
};

test('the first company: GSTIN typing aid, state split on save, top bar and dashboard alert', async () => {
  app = await openApp(env.browser, env.server.baseUrl);
  const { page } = app;
  // A new store lacks every detail the dashboard asks for.
  await waitForText(page, '#missing-fields-text', 'Company Name, GSTIN, Business Address, Bank Account missing.');
  assert.equal(await page.$eval('#missing-fields-text', (e) => e.textContent),
    ' Company Name, GSTIN, Business Address, Bank Account missing.');
  assert.equal(await page.textContent('#active-company-gstin-pill'), 'GSTIN Not Set');

  await openFromSidebar(page, 'Company Setup', 'Company & Multi-Company Settings');
  await page.fill('#set_company_name', 'Shree Ganesh Traders');
  // Typing the GSTIN: the state follows its first two digits, the PAN its
  // characters 3 to 12 once 10 to 15 characters are there.
  const aid = [
    ['2', null, ''],
    ['27', 'Maharashtra ( 27 )', ''],
    ['33aapfu0939', 'Tamil Nadu ( 33 )', 'AAPFU0939'],
    ['33aapfu0939f1zv', 'Tamil Nadu ( 33 )', 'AAPFU0939F'],
  ];
  for (const [text, state, pan] of aid) {
    const stateBefore = await page.inputValue('#set_state_code');
    await page.fill('#set_gstin', '');
    await page.type('#set_gstin', text);
    assert.equal(await page.inputValue('#set_state_code'), state || stateBefore, text);
    assert.equal(await page.inputValue('#set_pan'), pan, text);
  }
  assert.equal(await page.inputValue('#set_pan'), 'AAPFU0939F');
  // A sixteenth character leaves the PAN alone.
  await page.fill('#set_pan', 'KEEPME1234');
  await page.type('#set_gstin', 'X');
  assert.equal(await page.inputValue('#set_pan'), 'KEEPME1234');
  await page.fill('#set_gstin', '33AAPFU0939F1Z2');
  await page.fill('#set_pan', 'AAPFU0939F');

  await page.fill('#set_business_address', '12 Anna Salai, Chennai');
  await page.fill('#set_bank_name', 'Indian Bank');
  await page.fill('#set_bank_account_no', '60012345');
  await page.fill('#set_invoice_prefix', '');
  assert.equal(await nextDialog(() => page.click('text=Save Company Profile')), 'Company profile saved successfully!');
  await waitForText(page, '#active-company-name', 'Shree Ganesh Traders');
  assert.equal(await page.textContent('#active-company-gstin-pill'), '33AAPFU0939F1Z2');
  assert.equal(await page.getAttribute('#active-company-gstin-pill', 'class'), 'badge badge-paid');

  const stored = await activeCompany();
  assert.equal(stored.state_name, 'Tamil Nadu');
  assert.equal(stored.state_code, '33');
  assert.equal(stored.invoice_prefix, 'INV-', 'an empty prefix is saved as INV-');
  assert.equal(stored.gstin, '33AAPFU0939F1Z2');

  await page.click('.sidebar .nav-item:has-text("Business Overview")');
  await page.waitForFunction(() => getComputedStyle(document.getElementById('missing-profile-alert')).display === 'none');
  assert.equal(await page.textContent('#stat-companies'), '1');
});

test('logo and signature: pictures only, large ones scaled down, removed on request', async () => {
  const { page } = app;
  await openFromSidebar(page, 'Company Setup', 'Company & Multi-Company Settings');
  assert.equal(await isVisible(page, '#set_logo_preview_wrap'), false);

  // Not a picture: a text file, and a file that only claims to be a PNG.
  const refusals = [
    { name: 'notes.txt', mimeType: 'text/plain', buffer: Buffer.from('hello') },
    { name: 'fake.png', mimeType: 'image/png', buffer: Buffer.from('this is not a png') },
  ];
  for (const file of refusals) {
    assert.equal(await nextDialog(() => page.setInputFiles('#set_logo_file', file)),
      'The chosen file is not an image. Please choose a PNG, JPEG or GIF picture for the logo.', file.name);
    assert.equal((await readInPage(page, 'state.js', 'currentProfile')).logo, '');
    assert.equal(await page.inputValue('#set_logo_file'), '');
  }

  const small = await pngFile(page, 'small.png', 120, 40);
  await page.setInputFiles('#set_logo_file', small);
  await page.waitForSelector('#set_logo_preview_wrap', { state: 'visible' });
  assert.equal((await readInPage(page, 'state.js', 'currentProfile')).logo, small.dataUrl, 'a small picture is kept as it is');

  const large = await pngFile(page, 'signature.png', 1800, 450);
  await page.setInputFiles('#set_sig_file', large);
  await page.waitForSelector('#set_sig_preview_wrap', { state: 'visible' });
  const signature = (await readInPage(page, 'state.js', 'currentProfile')).signature;
  assert.match(signature, /^data:image\/png;base64,/);
  assert.deepEqual(await imageSize(page, signature), [600, 150]);

  assert.equal(await nextDialog(() => page.click('text=Save Company Profile')), 'Company profile saved successfully!');
  let stored = await activeCompany();
  assert.equal(stored.logo, small.dataUrl);
  assert.deepEqual(await imageSize(page, stored.signature), [600, 150]);
  await screenshot(page, 'company-setup.png');

  await page.click('#set_logo_preview_wrap button:has-text("Remove")');
  assert.equal(await isVisible(page, '#set_logo_preview_wrap'), false);
  await nextDialog(() => page.click('text=Save Company Profile'));
  stored = await activeCompany();
  assert.equal(stored.logo, '');
  assert.ok(stored.signature, 'the signature stays');
});

test('a second company: a blank form that survives the reload, saved inactive, then switched to', async () => {
  const { page } = app;
  const first = await activeCompany();
  await page.click('text=Add New Company');
  await waitForPageIdle(page); // the company list reload started by the view
  for (const id of ['#set_company_name', '#set_gstin', '#set_pan', '#set_business_address', '#set_bank_name']) {
    assert.equal(await page.inputValue(id), '', id);
  }
  assert.equal(await page.inputValue('#set_invoice_prefix'), 'INV-');
  assert.equal(await isVisible(page, '#set_sig_preview_wrap'), false);
  assert.equal(await page.evaluate(() => document.activeElement.id), 'set_company_name');

  await page.fill('#set_company_name', 'Ganesh Exports');
  await page.selectOption('#set_state_code', 'Gujarat ( 24 )');
  await nextDialog(() => page.click('text=Save Company Profile'));
  await page.waitForFunction(() => document.querySelectorAll('#companies-list-container .company-box').length === 2);
  const list = await api(env.server.baseUrl, 'GET', '/api/companies');
  assert.equal(list.companies.length, 2);
  assert.equal(list.active_company_id, first.id, 'the new company does not become active');
  const second = list.companies.find((c) => c.company_name === 'Ganesh Exports');
  assert.match(second.id, /^comp-\d+$/);
  assert.deepEqual([second.state_name, second.state_code], ['Gujarat', '24']);
  // The form is back on the active company.
  assert.equal(await page.inputValue('#set_company_name'), 'Shree Ganesh Traders');
  const boxes = await page.$$eval('#companies-list-container .company-box', (els) => els.map((e) => e.textContent.replace(/\s+/g, ' ').trim()));
  assert.deepEqual(boxes, ['Shree Ganesh Traders GSTIN: 33AAPFU0939F1Z2 ACTIVE', 'Ganesh Exports GSTIN: Not registered Switch']);

  assert.equal(await nextDialog(() => page.click('#companies-list-container .company-box:nth-child(2) button:has-text("Switch")')),
    'Switched active company successfully.');
  await waitForText(page, '#active-company-name', 'Ganesh Exports');
  assert.equal(await page.textContent('#active-company-gstin-pill'), 'GSTIN Not Set');
  assert.equal(await page.inputValue('#set_company_name'), 'Ganesh Exports');
  assert.equal(await page.inputValue('#set_state_code'), 'Gujarat ( 24 )');
  assert.equal(await page.inputValue('#set_sig_file'), '', 'no file of the other company is named');
  assert.equal(await isVisible(page, '#set_sig_preview_wrap'), false);
  assert.equal((await activeCompany()).id, second.id);
  await screenshot(page, 'companies.png');

  await page.click('.sidebar .nav-item:has-text("Business Overview")');
  await waitForText(page, '#stat-companies', '2');
  await waitForText(page, '#missing-fields-text', 'GSTIN, Business Address, Bank Account missing.');
  assert.deepEqual(app.pageErrors, []);
  assert.deepEqual(app.consoleErrors, []);
  await app.context.close();
});
