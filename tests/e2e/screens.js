// Helpers shared by the browser tests of the list, report and settings
// screens: navigation as a user does it, table contents, money as the
// screens write it, and pictures for a person to look at.
'use strict';

const fs = require('node:fs');
const path = require('node:path');
const { waitForText } = require('./harness');

// With E2E_SCREENSHOT_DIR set, pictures of what the user sees are kept there.
async function screenshot(page, name) {
  const dir = process.env.E2E_SCREENSHOT_DIR;
  if (!dir) return;
  fs.mkdirSync(dir, { recursive: true });
  await page.screenshot({ path: path.join(dir, name), fullPage: true });
}

// Clicks the sidebar entry with this label and waits for the view's title.
async function openFromSidebar(page, label, title) {
  await page.click(`.sidebar .nav-item:has-text("${label}")`);
  await waitForText(page, '#page-title', title);
}

// The text of every cell of every row of a table body (or foot).
function tableCells(page, selector) {
  return page.$$eval(`${selector} tr`, (rows) =>
    rows.map((r) => Array.from(r.cells).map((c) => c.textContent.replace(/\s+/g, ' ').trim())));
}

// The page's newest load serial: taken before an action, a table drawn from a
// later load shows what followed the action.
async function loadMark(page) {
  return Number(await page.evaluate(() => document.documentElement.dataset.loadSerial || 0));
}

// Waits until the table body shows the answer of its newest load (requested
// at or after the opening of its view, and after `after` when given, see
// loadMark) and that answer has this many rows (an empty-table message is no
// row); returns their cells.
async function waitForRows(page, selector, count, { after = 0, timeout = 5000 } = {}) {
  await page.waitForFunction(([sel, n, since]) => {
    const body = document.querySelector(sel);
    if (!body || !body.dataset.load || body.dataset.load !== body.dataset.wanted) return false;
    const view = body.closest('.app-view');
    const load = Number(body.dataset.load);
    if (view && load < Number(view.dataset.opening || 0)) return false;
    if (load <= since) return false;
    return body.querySelectorAll('tr:not(:has(.empty-cell))').length === n;
  }, [selector, count, after], { timeout }).catch(async () => {
    const marks = await page.evaluate((sel) => {
      const body = document.querySelector(sel);
      const view = body && body.closest('.app-view');
      return body ? { load: body.dataset.load, wanted: body.dataset.wanted, opening: view && view.dataset.opening } : null;
    }, selector);
    throw new Error(`${selector}: expected ${count} rows of its newest load${after ? ` after load ${after}` : ''}, ` +
      `shown ${JSON.stringify(await tableCells(page, selector))} (marks ${JSON.stringify(marks)})`);
  });
  return tableCells(page, selector);
}

// Rupees as the page writes money, from a figure the test computed: Indian
// grouping, two decimals, a true minus sign before the rupee sign.
function inr(amount) {
  const rounded = Math.round(amount * 100) / 100;
  const text = '₹' + Math.abs(rounded).toLocaleString('en-IN', { minimumFractionDigits: 2, maximumFractionDigits: 2 });
  return rounded < 0 ? '\u2212' + text : text;
}

// Today's local calendar date, yyyy-mm-dd, as the page dates things.
const localToday = () => {
  const d = new Date();
  return `${d.getFullYear()}-${String(d.getMonth() + 1).padStart(2, '0')}-${String(d.getDate()).padStart(2, '0')}`;
};

module.exports = { screenshot, openFromSidebar, tableCells, loadMark, waitForRows, inr, localToday };
