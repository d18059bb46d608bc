// Browser-test harness: starts the real program headless on a free port with a
// fresh data folder, drives Debian's Chromium through playwright-core, and
// records what a page does (console errors, requests, alert texts).
'use strict';

const { spawn, execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { before, after } = require('node:test');
const { chromium } = require('playwright-core');

const REPO_ROOT = path.resolve(__dirname, '..', '..');
const BINARY = process.env.COPPERQUILL_BIN || path.join(REPO_ROOT, 'build', 'copperquill');
// The same program with the update key taken from COPPERQUILL_TEST_UPDATE_KEY
// (tests/support/test_host_main.cpp), for tests that sign their own updates.
const TEST_HOST = process.env.COPPERQUILL_TEST_HOST_BIN || path.join(REPO_ROOT, 'build', 'copperquill_test_host');
const CHROMIUM = process.env.CHROMIUM_PATH || '/usr/bin/chromium';
// The address the program prints, with the connection token it made at start.
const HEADLESS_LINE = /Copperquill running in headless mode at ((http:\/\/127\.0\.0\.1:\d+)\/\?token=([0-9a-f]+))\n/;

// The connection token of every server a test started, by origin. A user's
// own programs get in with it: this process's fetch sends it as
// "Authorization: Bearer" to the server it belongs to (unless the request
// names an Authorization or Cookie header itself), and every browser context
// opens the page's ?token= address first, which keeps it in the context's
// cookie as the address printed does for a user.
const tokens = new Map();

function tokenFor(url) {
  try {
    return tokens.get(new URL(String(url instanceof Request ? url.url : url)).origin);
  } catch (e) {
    return undefined;
  }
}

const plainFetch = globalThis.fetch;
globalThis.fetch = (input, init = {}) => {
  const token = tokenFor(input);
  if (!token) return plainFetch(input, init);
  const headers = new Headers(init.headers || (input instanceof Request ? input.headers : undefined));
  if (!headers.has('Authorization') && !headers.has('Cookie')) headers.set('Authorization', `Bearer ${token}`);
  return plainFetch(input, { ...init, headers });
};

// The same fetch without the token (another user's or program's request).
function fetchWithoutToken(input, init) {
  return plainFetch(input, init);
}

// The headers with which a request outside this process's fetch (a child
// process, a raw socket) proves the token for `baseUrl`.
function authHeaders(baseUrl) {
  const token = tokenFor(baseUrl);
  return token ? { Authorization: `Bearer ${token}` } : {};
}

// Opens every known server's ?token= address in `context`, so its pages
// carry the cookie that lets them in.
async function landIn(context) {
  for (const [origin, token] of tokens) {
    const res = await context.request.get(`${origin}/?token=${token}`, { maxRedirects: 0 });
    if (res.status() !== 200) throw new Error(`${origin}: the page's address answered ${res.status()}`);
    await res.dispose();
  }
}

// Starts one server process on its own temporary data folder; `extraEnv` adds
// to (or overrides) its environment. `testHost`: the test host program, which
// trusts the update key given in COPPERQUILL_TEST_UPDATE_KEY.
async function startServer(extraEnv = {}, { testHost = false } = {}) {
  const dataRoot = fs.mkdtempSync(path.join(os.tmpdir(), 'copperquill-e2e-'));
  const env = {
    ...process.env,
    APPDATA: dataRoot,
    LOCALAPPDATA: dataRoot,
    XDG_DATA_HOME: path.join(dataRoot, 'xdg-data'),
    XDG_STATE_HOME: path.join(dataRoot, 'xdg-state'),
    ...extraEnv,
  };
  const child = spawn(testHost ? TEST_HOST : BINARY, ['--headless', '--port', '0'], { env, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  const { pageUrl, baseUrl, token } = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`no headless line within 20 s; output so far:\n${output}`)), 20000);
    const onData = (chunk) => {
      output += chunk.toString();
      const match = HEADLESS_LINE.exec(output);
      if (match) {
        clearTimeout(timer);
        tokens.set(match[2], match[3]);
        resolve({ pageUrl: match[1], baseUrl: match[2], token: match[3] });
      }
    };
    child.stdout.on('data', onData);
    child.stderr.on('data', (chunk) => { output += chunk.toString(); });
    child.on('error', (err) => { clearTimeout(timer); reject(err); });
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`server exited (${code}) before it was ready:\n${output}`)); });
  });
  child.removeAllListeners('exit');
  // A program that ended (killed by a test, say) lets nobody in any more.
  child.once('exit', () => { if (tokens.get(baseUrl) === token) tokens.delete(baseUrl); });
  return {
    baseUrl,
    pageUrl,
    token,
    dataRoot,
    child,
    async stop() {
      if (child.exitCode === null) {
        const exited = new Promise((resolve) => child.once('exit', resolve));
        child.kill('SIGTERM');
        await exited;
      }
      if (tokens.get(baseUrl) === token) tokens.delete(baseUrl);
      fs.rmSync(dataRoot, { recursive: true, force: true });
    },
  };
}

// Chromium, whose new contexts are let in to every known server (landIn);
// `{ landed: false }` as newContext's second argument makes one that is not.
async function launchBrowser() {
  const browser = await chromium.launch({
    executablePath: CHROMIUM,
    args: ['--no-sandbox', '--disable-gpu', '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--no-first-run'],
  });
  const newContext = browser.newContext.bind(browser);
  browser.newContext = async (options, { landed = true } = {}) => {
    const context = await newContext(options);
    if (landed) await landIn(context);
    return context;
  };
  const newPage = browser.newPage.bind(browser);
  browser.newPage = async (options) => {
    const page = await newPage(options);
    await landIn(page.context());
    return page;
  };
  return browser;
}

// One server and one browser for the test file that calls it; the returned
// object is filled before the first test runs, then `setup` runs with it.
// `options.env` (an object, or a function giving one when the server starts)
// is added to the server's environment; `options.testHost` starts the test
// host program (see startServer).
function useServerAndBrowser(setup, options = {}) {
  const env = { server: null, browser: null };
  before(async () => {
    const extraEnv = typeof options.env === 'function' ? await options.env() : options.env;
    env.server = await startServer(extraEnv, { testHost: !!options.testHost });
    env.browser = await launchBrowser();
    if (setup) await setup(env);
  });
  after(async () => {
    if (env.browser) await env.browser.close();
    if (env.server) await env.server.stop();
  });
  return env;
}

// JSON request to the local API; rejects on an error status.
async function api(baseUrl, method, urlPath, body) {
  const res = await fetch(baseUrl + urlPath, {
    method,
    headers: body === undefined ? {} : { 'Content-Type': 'application/json' },
    body: body === undefined ? undefined : JSON.stringify(body),
  });
  const data = await res.json();
  if (!res.ok) throw new Error(`${method} ${urlPath}: ${res.status} ${JSON.stringify(data)}`);
  return data;
}

// Opens the app in a new page and records what happens in it. Alerts and
// confirmations are accepted and their texts kept in `dialogs`. `initScript`
// (a function) runs in the page before any of the page's own scripts.
async function openApp(browser, baseUrl, { viewport = { width: 1440, height: 900 }, initScript } = {}) {
  const context = await browser.newContext({ viewport });
  if (initScript) await context.addInitScript(initScript);
  const page = await context.newPage();
  const record = { page, context, consoleErrors: [], pageErrors: [], requests: [], failedRequests: [], dialogs: [] };
  page.on('console', (msg) => { if (msg.type() === 'error') record.consoleErrors.push(msg.text()); });
  page.on('pageerror', (err) => record.pageErrors.push(String(err)));
  page.on('request', (req) => record.requests.push({ method: req.method(), url: req.url(), body: req.postData() }));
  page.on('requestfailed', (req) => record.failedRequests.push(req.url()));
  page.on('dialog', async (dialog) => {
    record.dialogs.push(dialog.message());
    await dialog.accept();
  });
  await page.goto(baseUrl + '/', { waitUntil: 'networkidle' });
  return record;
}

// Calls `name` of the page's module `modulePath` (under /js/, e.g.
// 'editor/open.js') with `args` in the page, on the module the page itself
// runs, and answers its result once any promise it returns has settled.
function callInPage(page, modulePath, name, ...args) {
  return page.evaluate(async ([m, n, a]) => (await import('/js/' + m))[n](...a), [modulePath, name, args]);
}

// The same, without waiting for what the call starts (a question it asks,
// the server's answer it awaits).
function startInPage(page, modulePath, name, ...args) {
  return page.evaluate(async ([m, n, a]) => { (await import('/js/' + m))[n](...a); }, [modulePath, name, args]);
}

// A value a module of the page exports (the page's shared state, say), as it
// is now: readInPage(page, 'state.js', 'currentProfile').
function readInPage(page, modulePath, name) {
  return page.evaluate(async ([m, n]) => (await import('/js/' + m))[n], [modulePath, name]);
}

// Waits until the element's text equals the expected text; the error names
// what was shown instead.
async function waitForText(page, selector, expected, timeout = 5000) {
  try {
    await page.waitForFunction(
      ([sel, want]) => {
        const el = document.querySelector(sel);
        return !!el && el.textContent.trim() === want;
      },
      [selector, expected],
      { timeout },
    );
  } catch (e) {
    const shown = await page.evaluate((sel) => {
      const el = document.querySelector(sel);
      return el ? el.textContent.trim() : '(missing)';
    }, selector);
    throw new Error(`${selector}: expected "${expected}", shown "${shown}"`);
  }
}

// Waits until a form field holds the expected value (fields filled after an
// awaited fetch lag behind the heading that announces the form).
async function waitForValue(page, selector, expected, timeout = 5000) {
  try {
    await page.waitForFunction(
      ([sel, want]) => {
        const el = document.querySelector(sel);
        return !!el && el.value === want;
      },
      [selector, expected],
      { timeout },
    );
  } catch (e) {
    const shown = await page.evaluate((sel) => {
      const el = document.querySelector(sel);
      return el ? el.value : '(missing)';
    }, selector);
    throw new Error(`${selector}: expected value "${expected}", holds "${shown}"`);
  }
}

// page.route, and then a wait until the page's requests are really routed:
// the browser takes up interception a moment after the call returns, and a
// request the page sends in that moment would pass unrouted. A probe request
// is sent until the routing sees it.
async function routeNow(page, pattern, handler) {
  await page.route(pattern, handler);
  let seen = false;
  // An address the program answers (so a probe that passes unrouted is no error).
  const probe = '**/assets/icon.ico?routing-probe=*';
  await page.route(probe, (route) => { seen = true; return route.fulfill({ status: 204 }); });
  for (let i = 0; !seen; i++) {
    if (i >= 200) throw new Error('the page\'s requests were not routed');
    await page.evaluate((n) => fetch(`/assets/icon.ico?routing-probe=${n}`).catch(() => {}), i);
  }
  await page.unroute(probe);
}

// Waits until the page has no request of its own on the way (its API client
// counts them): what an action started, and what followed it, has come back.
async function waitForPageIdle(page, timeout = 5000) {
  await page.waitForFunction(() => (document.documentElement.dataset.requests || '0') === '0', null, { timeout })
    .catch(async () => {
      const n = await page.evaluate(() => document.documentElement.dataset.requests);
      throw new Error(`the page still has ${n} request(s) on the way`);
    });
}

// Polls a condition of the test's own state (recorded requests, dialogs).
async function waitUntil(predicate, describe, timeout = 5000) {
  const start = Date.now();
  while (!predicate()) {
    if (Date.now() - start > timeout) throw new Error(`timed out waiting for ${describe()}`);
    await new Promise((r) => setTimeout(r, 25));
  }
}

async function waitForDialog(record, count = 1, timeout = 5000) {
  await waitUntil(() => record.dialogs.length >= count,
    () => `${count} dialog(s); saw ${JSON.stringify(record.dialogs)}`, timeout);
  return record.dialogs[count - 1];
}

// Waits for the page's toast to show a text matching `pattern`; returns the
// text. A toast once returned is not returned again, so two saves in a row
// each wait for their own.
async function waitForToast(page, pattern, timeout = 5000) {
  try {
    await page.waitForFunction((source) => {
      const toast = document.getElementById('page-toast');
      if (!toast || toast.style.display === 'none' || toast.dataset.serial === toast.dataset.seen) return false;
      if (!new RegExp(source).test(toast.textContent)) return false;
      toast.dataset.seen = toast.dataset.serial;
      return true;
    }, pattern.source, { timeout });
  } catch (e) {
    const shown = await page.evaluate(() => {
      const toast = document.getElementById('page-toast');
      return toast && toast.style.display !== 'none' ? toast.textContent : '(no toast)';
    });
    throw new Error(`toast: expected ${pattern}, shown "${shown}"`);
  }
  return page.textContent('#page-toast');
}

// Waits for a save to end in its toast ("Sale Invoice INV-0003 saved"),
// answering "Issue anyway" to the questions issuing may ask on the way (a
// line without a product or price); returns the toast's text.
async function waitForSaved(page, timeout = 8000) {
  const end = Date.now() + timeout;
  for (;;) {
    const state = await page.evaluate(() => {
      const modal = document.getElementById('ask-modal');
      if (modal && modal.style.display !== 'none') return 'ask';
      const toast = document.getElementById('page-toast');
      if (!toast || toast.style.display === 'none' || toast.dataset.serial === toast.dataset.seen) return '';
      if (!/ saved$/.test(toast.textContent)) return '';
      toast.dataset.seen = toast.dataset.serial;
      return 'saved';
    });
    if (state === 'saved') return page.textContent('#page-toast');
    if (state === 'ask') await page.click('#ask-yes');
    if (Date.now() > end) return waitForToast(page, / saved$/, 10);
    await new Promise((r) => setTimeout(r, 25));
  }
}

// The page's own question box: its text while open, null while closed.
function askShown(page) {
  return page.evaluate(() => {
    const modal = document.getElementById('ask-modal');
    return modal && modal.style.display !== 'none' ? document.getElementById('ask-message').textContent : null;
  });
}

async function waitForAsk(page, timeout = 5000) {
  await page.waitForFunction(() => {
    const modal = document.getElementById('ask-modal');
    return !!modal && modal.style.display !== 'none';
  }, null, { timeout });
  return askShown(page);
}

function isVisible(page, selector) {
  return page.evaluate((sel) => {
    const el = document.querySelector(sel);
    return !!el && el.getClientRects().length > 0 && getComputedStyle(el).visibility !== 'hidden';
  }, selector);
}

// Prints the page to a PDF once the web fonts it uses have loaded, so the
// print-out is set in the page's own type.
async function printPdf(page, options) {
  await page.evaluate(() => document.fonts.ready.then(() => undefined));
  return page.pdf(options);
}

// Runs of white space (line ends included) as one space: text checks then do
// not depend on where a line wraps.
function collapseSpace(text) {
  return text.replace(/\s+/g, ' ').trim();
}

// The text of a PDF in reading order (poppler's pdftotext without -layout, so
// columns side by side are not interleaved), white space collapsed.
function pdfText(buffer) {
  const file = path.join(os.tmpdir(), `copperquill-e2e-${process.pid}-${Date.now()}.pdf`);
  fs.writeFileSync(file, buffer);
  try {
    return collapseSpace(execFileSync('pdftotext', ['-enc', 'UTF-8', file, '-'], { encoding: 'utf8' }));
  } finally {
    fs.rmSync(file, { force: true });
  }
}

module.exports = { startServer, launchBrowser, authHeaders, fetchWithoutToken, landIn, useServerAndBrowser, api, openApp, callInPage, startInPage, readInPage, waitForText, waitForValue, waitForPageIdle, routeNow, waitUntil, waitForDialog, waitForToast, waitForSaved, askShown, waitForAsk, isVisible, printPdf, pdfText, REPO_ROOT };
