// Copperquill front end: the shell shared by every screen.
//
// The served app.js is this file followed by the screen sources (editor,
// print layout, registers, masters, sync), concatenated in that order. Every
// function is a global: the markup calls them from inline event attributes,
// so their names are the contract between index.html and the script.
//
// The shell owns the shared state (the globals below and the loaders that
// fill them) and navigation. Screens draw themselves; when a list arrives the
// shell calls the screen's drawing function if that screen is part of the
// build (see runScreenHook), so a screen that is not there costs nothing.
'use strict';

// ---------------------------------------------------------------- shared state

let currentProfile = {};
let companiesList = [];
let activeCompanyId = '';
let customersList = [];
let suppliersList = [];
let productsList = [];
let transportersList = [];
let stockAdjustmentsList = [];
let currentEditingDocId = null;
let currentLineItems = [];
// A company being entered in the setup form and not yet saved: while it is
// set, loadCompanies leaves currentProfile alone so the blank form survives
// the reload that showing the setup view starts.
let newCompanyDraft = null;
// Counts the user's changes in the company setup form. A company list that
// was requested before such a change must not overwrite it on arrival.
let settingsFormEdits = 0;

const ENGINE_LABEL = 'C++ Engine';
// The operating system the program runs on, as the server names it.
let platformName = 'Desktop';

const INDIAN_STATES = [
  'Andaman and Nicobar ( 35 )',
  'Andhra Pradesh ( 37 )',
  'Arunachal Pradesh ( 12 )',
  'Assam ( 18 )',
  'Bihar ( 10 )',
  'Chandigarh ( 04 )',
  'Chhattisgarh ( 22 )',
  'Dadra and Nagar Haveli and Daman and Diu ( 26 )',
  'Delhi ( 07 )',
  'Goa ( 30 )',
  'Gujarat ( 24 )',
  'Haryana ( 06 )',
  'Himachal Pradesh ( 02 )',
  'Jammu and Kashmir ( 01 )',
  'Jharkhand ( 20 )',
  'Karnataka ( 29 )',
  'Kerala ( 32 )',
  'Ladakh ( 38 )',
  'Lakshadweep ( 31 )',
  'Madhya Pradesh ( 23 )',
  'Maharashtra ( 27 )',
  'Manipur ( 14 )',
  'Meghalaya ( 17 )',
  'Mizoram ( 15 )',
  'Nagaland ( 13 )',
  'Odisha ( 21 )',
  'Other Territory ( 97 )',
  'Other Countries ( 96 )',
  'Puducherry ( 34 )',
  'Punjab ( 03 )',
  'Rajasthan ( 08 )',
  'Sikkim ( 11 )',
  'Tamil Nadu ( 33 )',
  'Telangana ( 36 )',
  'Tripura ( 16 )',
  'Uttar Pradesh ( 09 )',
  'Uttarakhand ( 05 )',
  'West Bengal ( 19 )',
];

// The GST unit list (UQC) as the server gives it: [{code, name}], in its order.
let gstUnits = [];
// The unit spelling earlier versions offered for quintal.
const LEGACY_UNITS = { QNT: 'QTL' };

// The GST unit code of a stored unit text: a code of the list in any case, an
// earlier spelling, or the text as it is.
function gstUnitCode(uom) {
  const text = String(uom || '').trim().toUpperCase();
  if (gstUnits.some((u) => u.code === text)) return text;
  return LEGACY_UNITS[text] || text;
}

const GST_MODULES = [
  { id: 'sale_invoice', name: 'Sale Invoice', bg: '#0F5092', accent: '#0F5092', icon: 'fa-solid fa-file-invoice' },
  { id: 'purchase_invoice', name: 'Purchase Invoice', bg: '#047857', accent: '#047857', icon: 'fa-solid fa-receipt' },
  { id: 'quotation', name: 'Quotation', bg: '#0369a1', accent: '#0369a1', icon: 'fa-solid fa-calculator' },
  { id: 'delivery_challan', name: 'Delivery Challan', bg: '#b45309', accent: '#b45309', icon: 'fa-solid fa-truck-fast' },
  { id: 'proforma', name: 'Proforma', bg: '#1e40af', accent: '#1e40af', icon: 'fa-solid fa-file-contract' },
  { id: 'purchase_order', name: 'Purchase Order', bg: '#4338ca', accent: '#4338ca', icon: 'fa-solid fa-boxes-packing' },
  { id: 'sale_order', name: 'Sale Order', bg: '#9f1239', accent: '#9f1239', icon: 'fa-solid fa-cash-register' },
  { id: 'job_work', name: 'Job Work', bg: '#334155', accent: '#334155', icon: 'fa-solid fa-industry' },
  { id: 'credit_note', name: 'Credit Note', bg: '#c2410c', accent: '#c2410c', icon: 'fa-solid fa-building-columns' },
  { id: 'debit_note', name: 'Debit Note', bg: '#b91c1c', accent: '#b91c1c', icon: 'fa-solid fa-wallet' },
  { id: 'inward_payment', name: 'Inward Payment', bg: '#15803d', accent: '#15803d', icon: 'fa-solid fa-coins' },
  { id: 'outward_payment', name: 'Outward Payment', bg: '#7f1d1d', accent: '#7f1d1d', icon: 'fa-solid fa-credit-card' },
];

// View id -> title in the top bar and the loaders started when it is shown.
const VIEW_TABLE = {
  'dashboard-view': { title: 'Business Overview', loaders: ['loadOverview'] },
  'create-doc-view': { title: 'Copper Quill (Voucher Entry)', loaders: [] },
  'history-view': { title: 'Document Register', loaders: ['loadHistory'] },
  'daybook-view': { title: 'Day Book & Daily Ledger', loaders: ['loadDayBook'] },
  'gstr1-view': { title: 'GSTR-1 Outward Supplies Audit', loaders: ['loadGstr1Summary'] },
  'gstr3b-view': { title: 'GSTR-3B Summary Return', loaders: ['loadGstr3b'] },
  'outstanding-view': { title: 'Outstanding Receivables & Payables', loaders: ['loadOutstanding'] },
  'ledger-view': { title: 'Party Ledger (Statement of Account)', loaders: ['loadLedger'] },
  'products-view': { title: 'Products & Services Master', loaders: ['loadProducts'] },
  'inventory-view': { title: 'Inventory Stock Manager', loaders: ['loadProducts', 'loadStockAdjustments'] },
  'customers-view': { title: 'Customers Master (Debtors)', loaders: ['loadCustomers'] },
  'suppliers-view': { title: 'Suppliers Master (Creditors)', loaders: ['loadSuppliers'] },
  'transporters-view': { title: 'Transporters Master', loaders: ['loadTransporters'] },
  'settings-view': { title: 'Company & Multi-Company Settings', loaders: ['loadCompanies', 'populateSettingsForm'] },
  'backup-view': { title: 'Backup & Data Management', loaders: ['loadDailyBackups'] },
};

// Dialogs in the order Escape closes them, one per key press.
const MODAL_IDS = [
  'print-modal', 'customer-modal', 'supplier-modal', 'product-modal',
  'transporter-modal', 'stock-adjust-modal', 'account-modal',
];

// ---------------------------------------------------------------- helpers

// Calls a global function of a screen by name when that screen is part of the
// page, and returns its result (undefined when it is not there).
function runScreenHook(name, ...args) {
  const fn = globalThis[name];
  return typeof fn === 'function' ? fn(...args) : undefined;
}

function escapeHtml(str) {
  if (!str) return '';
  return String(str)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#039;');
}

// How every date is shown in the page: day first, "05-06-2024". A stored
// yyyy-mm-dd is a calendar date and is rewritten as it stands; a local time
// stamp ("2024-06-05 14:30", the stock ledger) keeps its time; text already
// written day first (the server's report tables) is shown as it is; an instant
// (RFC 3339) shows its local calendar date. Anything else is shown unchanged.
function formatDate(d) {
  if (!d) return '-';
  const text = String(d);
  const stored = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}:\d{2}))?$/.exec(text);
  if (stored) return `${stored[3]}-${stored[2]}-${stored[1]}` + (stored[4] ? ' ' + stored[4] : '');
  if (/^\d{2}-\d{2}-\d{4}$/.test(text)) return text;
  const when = /^\d{4}-\d{2}-\d{2}T/.test(text) ? new Date(text) : null;
  if (!when || Number.isNaN(when.getTime())) return text;
  const two = (n) => String(n).padStart(2, '0');
  return `${two(when.getDate())}-${two(when.getMonth() + 1)}-${when.getFullYear()}`;
}

function formatDocTypeName(type) {
  const module = GST_MODULES.find((m) => m.id === type);
  if (module) return module.name;
  return String(type).replace('_', ' ').toUpperCase();
}

function toNumber(value) {
  const n = parseFloat(value);
  return Number.isFinite(n) ? n : 0;
}

// Days of credit as whole days, none for anything negative or unreadable.
function creditDaysOf(value) {
  return Math.max(0, Math.round(toNumber(value)));
}

// "₹1234.50": two decimals, no grouping.
function formatMoney(value) {
  return '₹' + toNumber(value).toFixed(2);
}

// "₹1,23,456.50": Indian lakh/crore grouping, at least two decimals.
function formatMoneyIndian(value) {
  return '₹' + toNumber(value).toLocaleString('en-IN', { minimumFractionDigits: 2 });
}

// The local calendar date (yyyy-mm-dd) `daysAhead` days from today: new
// documents, the day book, report ranges and backup names are dated as the
// user's own clock reads.
function localDateText(daysAhead = 0) {
  const d = new Date();
  d.setDate(d.getDate() + daysAhead);
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}

// First INDIAN_STATES entry whose text contains the given text, ignoring case.
function findStateEntry(text) {
  const needle = String(text || '').toLowerCase();
  if (!needle) return undefined;
  return INDIAN_STATES.find((entry) => entry.toLowerCase().includes(needle));
}

function setText(id, text) {
  const el = document.getElementById(id);
  if (el) el.textContent = text;
}

function isDisplayed(el) {
  return !!el && getComputedStyle(el).display !== 'none';
}

// Requests of the page still on their way; the page's root element carries
// the count (data-requests) so that whoever drives the page can tell when
// what an action started has come back.
let requestsInFlight = 0;
// Set once the page is being left (reload, navigation, closing): requests
// then cut short by the browser are not failures of the program.
let pageLeaving = false;
window.addEventListener('beforeunload', () => { pageLeaving = true; });
window.addEventListener('pagehide', () => { pageLeaving = true; });
window.addEventListener('pageshow', () => { pageLeaving = false; });

function countRequest(step) {
  requestsInFlight += step;
  document.documentElement.dataset.requests = String(requestsInFlight);
}

// A request the browser cut short because the page is being left; callers
// drop it without a word (nothing was lost: the page that follows loads
// afresh).
class RequestCutShort extends Error {
  constructor() {
    super('The request was cut short by leaving the page');
    this.name = 'RequestCutShort';
    this.cutShort = true;
  }
}

function cutShort(e) {
  return !!(e && e.cutShort);
}

// GET or POST to the local API. Resolves with the decoded answer of a success
// status; an error status rejects with the server's error message. A request
// cut by leaving the page rejects with RequestCutShort.
async function apiRequest(url, body, method) {
  const options = {};
  if (body !== undefined) {
    options.method = method || 'POST';
    options.headers = { 'Content-Type': 'application/json' };
    options.body = JSON.stringify(body);
  } else if (method) {
    options.method = method;
  }
  countRequest(1);
  try {
    let res;
    try {
      res = await fetch(url, options);
    } catch (e) {
      if (pageLeaving) throw new RequestCutShort();
      throw e;
    }
    if (res.headers.get('X-Store-Saved') === 'false') checkStoreStatus();
    let data;
    try {
      data = await res.json();
    } catch (e) {
      if (pageLeaving) throw new RequestCutShort();
      throw new Error(res.ok ? 'The server answer could not be read' : `HTTP ${res.status}`);
    }
    if (!res.ok) {
      const err = new Error((data && data.error) || `HTTP ${res.status}`);
      err.status = res.status;
      throw err;
    }
    return data;
  } finally {
    countRequest(-1);
  }
}

// ---------------------------------------------------------------- loads

// Which answer a table shows. Every load of a list takes the next serial;
// only the newest load of a list is drawn (an answer to an earlier request
// that lands late is dropped). A table carries the serial it was drawn from
// (data-load) and the one it waits for (data-wanted); while they differ it is
// marked busy. Opening a view starts its serial (data-opening): a table whose
// rows were drawn before that is emptied to a "Loading…" row when its new load
// starts, so rows from an earlier visit are never shown as current.
let loadSerial = 0;
const newestLoad = {};

function openingOf(el) {
  const view = el.closest('.app-view');
  return view ? Number(view.dataset.opening || 0) : 0;
}

function loadingRow(body) {
  const table = body.closest('table');
  const head = table && table.tHead && table.tHead.rows[0];
  const columns = head ? Array.from(head.cells).reduce((n, c) => n + (c.colSpan || 1), 0) : 1;
  return `<tr class="loading-row"><td colspan="${columns}" class="empty-cell">Loading…</td></tr>`;
}

// Starts a load of the list `name`, drawn into the elements `targetIds`.
// Answers {latest(), shown()}: whether no later load of the list has started,
// and the mark that the targets now show this load's answer.
function nextLoadSerial() {
  loadSerial += 1;
  document.documentElement.dataset.loadSerial = String(loadSerial);
  return loadSerial;
}

function beginLoad(name, targetIds = []) {
  const serial = nextLoadSerial();
  newestLoad[name] = serial;
  const targets = targetIds.map((id) => document.getElementById(id)).filter(Boolean);
  targets.forEach((el) => {
    if (Number(el.dataset.load || 0) < openingOf(el)) {
      if (el.tagName === 'TBODY') el.innerHTML = loadingRow(el);
      else el.innerHTML = '<div class="muted loading-row">Loading…</div>';
      el.dataset.load = '';
    }
    el.dataset.wanted = String(serial);
    el.setAttribute('aria-busy', 'true');
  });
  return {
    serial,
    latest: () => newestLoad[name] === serial,
    shown: () => targets.forEach((el) => {
      if (Number(el.dataset.wanted) !== serial) return;
      el.dataset.load = String(serial);
      el.removeAttribute('aria-busy');
    }),
  };
}

// ---------------------------------------------------------------- field messages

// Shows a refusal's message right under the field it names.
function showFieldError(field, message) {
  if (!field) return;
  field.classList.add('is-invalid');
  let note = field.parentElement.querySelector(':scope > .field-error');
  if (!note) {
    note = document.createElement('div');
    note.className = 'field-error';
    field.insertAdjacentElement('afterend', note);
  }
  note.textContent = message;
}

// A refusal whose message starts with a record key ("price must not be
// negative") is shown under the form field of that key; `fields` pairs field
// ids with keys. Answers whether a field was found.
function showRefusalAtKey(fields, message) {
  const key = ((/^(\w+)/.exec(String(message || '')) || [])[1] || '').replace(/^GSTIN$/, 'gstin');
  const pair = fields.find(([, k]) => k === key);
  if (!pair) return false;
  showFieldError(document.getElementById(pair[0]), message);
  return true;
}

// ---------------------------------------------------------------- GSTIN fields

// The INDIAN_STATES entry of a two-digit state code: "27" -> "Maharashtra ( 27 )".
function stateEntryOfCode(code) {
  return /^\d{2}$/.test(code) ? INDIAN_STATES.find((s) => s.endsWith('( ' + code + ' )')) : undefined;
}

// While a GSTIN is typed: capital letters, and the state follows its first
// two digits.
function followGstinState(input, stateSelectId) {
  const upper = input.value.toUpperCase();
  if (upper !== input.value) {
    const at = input.selectionStart;
    input.value = upper;
    input.setSelectionRange(at, at);
  }
  const entry = stateEntryOfCode(upper.slice(0, 2));
  if (entry && stateSelectId) setFieldValue(stateSelectId, entry);
}

// Leaving a GSTIN field: the server checks it and its refusal ("GSTIN ... is
// not valid: its check character should be V") is shown under the field.
async function checkGstinField(input) {
  const gstin = input.value.trim();
  const clear = () => {
    input.classList.remove('is-invalid');
    const note = input.parentElement.querySelector(':scope > .field-error');
    if (note) note.remove();
  };
  let answer;
  try {
    answer = await apiRequest('/api/gstin-check?gstin=' + encodeURIComponent(gstin));
  } catch (e) {
    return;
  }
  if (input.value.trim() !== gstin) return; // typed on meanwhile
  clear();
  if (!answer.valid) showFieldError(input, answer.error);
}

function clearFieldErrors(root) {
  if (!root) return;
  root.querySelectorAll('.field-error').forEach((note) => note.remove());
  root.querySelectorAll('.is-invalid').forEach((field) => field.classList.remove('is-invalid'));
}

// ---------------------------------------------------------------- financial year

// The financial year of today's local date, as the server reckons it:
// {financial_year, today, starts, ends}; the top bar's badge names it.
let currentFinancialYear = null;

async function loadFinancialYear() {
  let fy;
  try {
    currentFinancialYear = await apiRequest('/api/financial-year');
    fy = currentFinancialYear.financial_year;
  } catch (e) {
    console.warn('Failed to load the financial year:', e);
    return;
  }
  if (!fy) return;
  document.querySelectorAll('.fy-badge').forEach((badge) => { badge.textContent = 'FY ' + fy; });
}

// ---------------------------------------------------------------- dialogs

function openModal(id) {
  const modal = document.getElementById(id);
  if (!modal) return;
  modal.style.display = 'flex';
  if (id === 'print-modal') document.body.classList.add('printing-document');
}

function closeModal(id) {
  const modal = document.getElementById(id);
  if (!modal) return;
  modal.style.display = 'none';
  if (id === 'print-modal') document.body.classList.remove('printing-document');
}

// ---------------------------------------------------------------- shared loaders

async function loadList(url, what) {
  try {
    const data = await apiRequest(url);
    if (!Array.isArray(data)) throw new Error('the answer is not a list');
    return data;
  } catch (e) {
    if (!cutShort(e)) console.error(`Failed to load ${what}:`, e);
    return null;
  }
}

async function loadCustomers() {
  const load = beginLoad('customers', ['customers-table-body']);
  const list = await loadList('/api/customers', 'customers');
  if (!list || !load.latest()) return;
  customersList = list;
  runScreenHook('renderCustomersTable');
  load.shown();
}

async function loadSuppliers() {
  const load = beginLoad('suppliers', ['suppliers-table-body']);
  const list = await loadList('/api/suppliers', 'suppliers');
  if (!list || !load.latest()) return;
  suppliersList = list;
  runScreenHook('renderSuppliersTable');
  load.shown();
}

async function loadProducts() {
  const load = beginLoad('products', ['products-table-body', 'inventory-table-body']);
  const list = await loadList('/api/products', 'products');
  if (!list || !load.latest()) return;
  productsList = list;
  runScreenHook('renderProductsTable');
  runScreenHook('renderInventoryTable');
  load.shown();
  if (isDisplayed(document.getElementById('create-doc-view'))) refreshProductSuggestions();
}

async function loadTransporters() {
  const load = beginLoad('transporters', ['transporters-table-body']);
  const list = await loadList('/api/transporters', 'transporters');
  if (!list || !load.latest()) return;
  transportersList = list;
  runScreenHook('renderTransportersTable');
  runScreenHook('renderTransporterOptions');
  load.shown();
}

// The stock ledger grows with every invoice, so the page holds one page of
// it (newest first) and asks the server for others.
const LEDGER_PAGE_SIZE = 100;
// productId: the one product the ledger shows, '' for all of them.
let ledgerPage = { offset: 0, total: 0, productId: '' };
let stockLedgerSeq = 0;

async function loadStockAdjustments() {
  const seq = ++stockLedgerSeq;
  const load = beginLoad('stock-ledger', ['stock-adjustments-body']);
  let answer;
  try {
    const product = ledgerPage.productId ? `&product_id=${encodeURIComponent(ledgerPage.productId)}` : '';
    answer = await apiRequest(`/api/inventory/adjustments?limit=${LEDGER_PAGE_SIZE}&offset=${ledgerPage.offset}${product}`);
    if (!answer || !Array.isArray(answer.items)) throw new Error('the answer is not a ledger page');
  } catch (e) {
    console.error('Failed to load stock adjustments:', e);
    return;
  }
  // A later request (another product, another page) has the say.
  if (seq !== stockLedgerSeq) return;
  if (!answer.items.length && answer.total > 0 && ledgerPage.offset > 0) {
    // The page asked for is past the end (the ledger shrank): show the last one.
    ledgerPage.offset = Math.floor((answer.total - 1) / LEDGER_PAGE_SIZE) * LEDGER_PAGE_SIZE;
    return loadStockAdjustments();
  }
  stockAdjustmentsList = answer.items;
  ledgerPage.total = answer.total;
  runScreenHook('renderStockAdjustments');
  load.shown();
}

function moveLedgerPage(step) {
  const offset = ledgerPage.offset + step * LEDGER_PAGE_SIZE;
  if (offset < 0 || offset >= ledgerPage.total) return;
  ledgerPage.offset = offset;
  loadStockAdjustments();
}

function renderActiveCompanyPill(company) {
  setText('active-company-name', (company && company.company_name) || 'Setup Company');
  const pill = document.getElementById('active-company-gstin-pill');
  if (!pill) return;
  const gstin = company && company.gstin ? String(company.gstin).trim() : '';
  pill.textContent = gstin || 'GSTIN Not Set';
  pill.className = gstin ? 'badge badge-paid' : 'badge badge-draft';
}

async function loadCompanies() {
  const editsAtStart = settingsFormEdits;
  const load = beginLoad('companies', ['companies-list-container']);
  let data;
  try {
    data = await apiRequest('/api/companies');
  } catch (e) {
    if (!cutShort(e)) console.error('Failed to load companies:', e);
    return;
  }
  if (!load.latest()) return;
  companiesList = Array.isArray(data.companies) ? data.companies : [];
  activeCompanyId = data.active_company_id || (companiesList[0] ? companiesList[0].id : '');
  const active = companiesList.find((c) => c.id === activeCompanyId) || companiesList[0];
  const editedMeanwhile = settingsFormEdits !== editsAtStart && !!active &&
    !!currentProfile && currentProfile.id === active.id;
  const keepWorkingCopy = !!newCompanyDraft || editedMeanwhile;
  if (active && !keepWorkingCopy) currentProfile = active;
  renderActiveCompanyPill(active);
  runScreenHook('renderCompaniesList');
  load.shown();
  if (!keepWorkingCopy) runScreenHook('populateSettingsForm');
}

function loadAllData() {
  return Promise.all([
    runScreenHook('loadOverview'),
    loadCustomers(),
    loadSuppliers(),
    loadProducts(),
    loadTransporters(),
    loadStockAdjustments(),
  ]);
}

// Names the platform in the texts that mention it (.platform-name) and the page title.
async function loadPlatformName() {
  try {
    const data = await apiRequest('/api/platform');
    if (!data.platform) return;
    platformName = data.platform;
  } catch (e) {
    console.error('Failed to load the platform name:', e);
    return;
  }
  document.querySelectorAll('.platform-name').forEach((el) => { el.textContent = platformName; });
  document.title = `Copperquill — ${platformName} Desktop Software`;
}

async function loadUnits() {
  const list = await loadList('/api/units', 'the GST unit list');
  if (!list) return;
  gstUnits = list;
  // The product form's unit drop-down keeps its choice while it is refilled.
  const select = document.getElementById('modal_prod_uom');
  if (select) {
    const chosen = select.value;
    select.innerHTML = gstUnits.map((u) =>
      `<option value="${escapeHtml(u.code)}">${escapeHtml(u.code)} (${escapeHtml(u.name)})</option>`).join('');
    select.value = gstUnitCode(chosen) || 'PCS';
  }
  runScreenHook('refreshLineUnits');
}

function refreshCurrentView() {
  loadCompanies();
  loadAllData();
}

// ---------------------------------------------------------------- navigation

// Whether leaving the editor now would throw away changes.
function editorWouldLoseWork() {
  const editor = document.getElementById('create-doc-view');
  const open = editor && editor.style.display !== 'none';
  return !!open && !!runScreenHook('editorHoldsUnsavedWork');
}

// The question asked before unsaved work is dropped, naming the document type.
function discardQuestion() {
  return 'Discard the unsaved ' + (runScreenHook('editorDocumentName') || 'document') + '?';
}

// Leaving the editor while it holds unsaved changes asks first, in the page's
// own box with "Keep editing" as the default; resolves whether the caller may
// go on.
async function confirmLeavingEditor() {
  if (!editorWouldLoseWork()) return true;
  if (!(await askInPage(discardQuestion()))) return false;
  runScreenHook('forgetEditorChanges');
  return true;
}

function showView(viewId) {
  if (viewId !== 'create-doc-view' && editorWouldLoseWork()) {
    confirmLeavingEditor().then((leave) => { if (leave) showView(viewId); });
    return;
  }
  document.querySelectorAll('.app-view').forEach((view) => {
    view.style.display = 'none';
  });
  const target = document.getElementById(viewId);
  if (target) target.style.display = 'block';
  document.body.classList.toggle('editor-open', viewId === 'create-doc-view');

  highlightNavigation(viewId);

  const entry = VIEW_TABLE[viewId];
  setText('page-title', entry ? entry.title : 'Copperquill');
  const content = document.getElementById('content-area');
  if (content) content.scrollTop = 0;

  // This visit's loads: tables drawn before it show "Loading…" until theirs land.
  if (target) target.dataset.opening = String(nextLoadSerial());
  if (entry) entry.loaders.forEach((loader) => runScreenHook(loader));
}

// The desktop window asks before it closes: true when it may close now;
// otherwise the page asks the user and, on "Discard", tells the window to
// close through its bridge.
function windowCloseRequested() {
  if (!editorWouldLoseWork()) return true;
  confirmLeavingEditor().then((leave) => {
    const bridge = runScreenHook('nativeBridge');
    if (leave && bridge) bridge.postMessage(JSON.stringify({ action: 'close-window' }));
  });
  return false;
}

// Marks the sidebar entry and module pill of what is shown: for the editor the
// entry of the document type being edited (data-doc-types), else the view's own.
function highlightNavigation(viewId) {
  const typeSelect = document.getElementById('doc_type');
  const type = viewId === 'create-doc-view' && typeSelect ? typeSelect.value : '';
  document.querySelectorAll('.nav-item, .module-pill').forEach((item) => {
    const types = (item.dataset.docTypes || '').split(' ').filter(Boolean);
    const active = types.length ? types.includes(type) : !!item.dataset.view && item.dataset.view === viewId;
    item.classList.toggle('active', active);
  });
}

function populateStateDropdowns() {
  const options = INDIAN_STATES
    .map((s) => `<option value="${escapeHtml(s)}">${escapeHtml(s)}</option>`)
    .join('');
  ['place_of_supply', 'set_state_code', 'modal_cust_state', 'modal_sup_state'].forEach((id) => {
    const select = document.getElementById(id);
    if (select) select.innerHTML = options;
  });
}

function renderModulesGrid() {
  const container = document.getElementById('modules-container');
  if (!container) return;
  container.innerHTML = GST_MODULES.map((m) => `
    <div class="module-card">
      <div class="module-icon" style="background:${m.bg}" title="Create ${escapeHtml(m.name)}"
           onclick="startNewDocument('${m.id}')"><i class="${m.icon}"></i></div>
      <div class="module-body">
        <div class="module-name" title="${escapeHtml(m.name)}">${escapeHtml(m.name)}</div>
        <div class="module-links">
          <a href="#" class="module-new" style="color:${m.accent};background:${m.accent}15"
             onclick="event.preventDefault(); startNewDocument('${m.id}')">+ New</a>
          <a href="#" class="module-history"
             onclick="event.preventDefault(); filterHistoryByType('${m.id}')">History &rarr;</a>
        </div>
      </div>
    </div>`).join('');
}

// ---------------------------------------------------------------- keyboard

const FUNCTION_KEYS = {
  F8: () => startNewDocument('sale_invoice'),
  F9: () => startNewDocument('purchase_invoice'),
  F4: () => showView('daybook-view'),
  F7: () => showView('inventory-view'),
  F6: () => showView('history-view'),
  F2: () => showView('gstr1-view'),
  F3: () => showView('outstanding-view'),
};

function setupKeyboardShortcuts() {
  window.addEventListener('keydown', (e) => {
    if (e.ctrlKey && !e.altKey && (e.code === 'KeyP' || String(e.key).toLowerCase() === 'p') &&
        isDisplayed(document.getElementById('create-doc-view'))) {
      e.preventDefault();
      runScreenHook('saveAndPrint');
      return;
    }
    if (e.altKey && (e.code === 'KeyS' || String(e.key).toLowerCase() === 's')) {
      e.preventDefault();
      triggerSaveHotKey();
      return;
    }
    const action = FUNCTION_KEYS[e.key];
    if (action) {
      e.preventDefault();
      action();
      return;
    }
    if (e.key === 'Escape') handleEscapeKey();
  });
}

function triggerSaveHotKey() {
  const editor = document.getElementById('create-doc-view');
  if (editor && editor.style.display !== 'none') saveDocument('Issued');
}

function handleEscapeKey() {
  for (const id of MODAL_IDS) {
    const modal = document.getElementById(id);
    if (modal && modal.style.display && modal.style.display !== 'none') {
      closeModal(id);
      return;
    }
  }
  const editor = document.getElementById('create-doc-view');
  if (editor && editor.style.display !== 'none') showView('dashboard-view');
}

// ---------------------------------------------------------------- start-up

function countSettingsFormEdit(event) {
  const target = event.target;
  if (target && target.closest && target.closest('#settings-view')) settingsFormEdits += 1;
}

document.addEventListener('input', countSettingsFormEdit, true);
document.addEventListener('change', countSettingsFormEdit, true);

// ---------------------------------------------------------------- store on disk

const STORE_POLL_MS = 5000;
const RECOVERED_DISMISSED_KEY = 'copperquill.recoveredNoticeDismissed';
const JOURNAL_DISMISSED_KEY = 'copperquill.journalNoticeDismissed';
let lastRecoveredFrom = '';
let lastKeptJournal = null;

function showBanner(id, visible) {
  const banner = document.getElementById(id);
  if (banner) banner.style.display = visible ? 'flex' : 'none';
}

// The red banner while saves fail, and the notices of a damaged store file
// and of a journal set aside at start until the user dismisses them (the
// journal's with its saves to apply, when they still fit).
async function checkStoreStatus() {
  let status;
  try {
    status = await apiRequest('/api/store/status');
  } catch (e) {
    return;
  }
  // A copy that may not write its data folder says why (it does not retry).
  if (status.read_only) {
    setText('store-unsaved-text', String(status.read_only));
  } else if (!status.saved) {
    const reason = String(status.error || '').replace(/^Save failed: /, '');
    setText('store-unsaved-text', `Your last changes are not saved to disk: ${reason}. Copperquill keeps retrying; free some space or fix the folder, then wait for this message to go.`);
  }
  showBanner('store-unsaved-banner', !status.saved || !!status.read_only);

  lastRecoveredFrom = status.recovered_from || '';
  const dismissed = localStorage.getItem(RECOVERED_DISMISSED_KEY) === lastRecoveredFrom;
  if (lastRecoveredFrom && !dismissed) {
    setText('store-recovered-text', `The data file could not be read when Copperquill started. It was kept as ${lastRecoveredFrom} in the data folder. To get your data back, open Backup & Sync and restore one of the daily backups listed there, or a backup file you exported.`);
  }
  showBanner('store-recovered-banner', !!lastRecoveredFrom && !dismissed);

  const kept = status.journal_set_aside || null;
  lastKeptJournal = kept;
  const journalDismissed = !!kept && localStorage.getItem(JOURNAL_DISMISSED_KEY) === `${kept.name}:${kept.replayed}`;
  if (kept && !journalDismissed) setText('store-journal-text', kept.message);
  const replay = document.getElementById('store-journal-replay');
  if (replay) replay.style.display = kept && kept.replayable ? '' : 'none';
  showBanner('store-journal-banner', !!kept && !journalDismissed);
}

function dismissRecoveredNotice() {
  localStorage.setItem(RECOVERED_DISMISSED_KEY, lastRecoveredFrom);
  showBanner('store-recovered-banner', false);
}

async function replayKeptJournal() {
  const name = lastKeptJournal ? lastKeptJournal.name : '';
  if (!name || !confirm(`Apply the saves kept in ${name} to your data as it is now? Your data is kept first: "Undo restore" on the Backup & Sync screen takes it back.`)) return;
  try {
    const answer = await apiRequest('/api/store/replay-journal', { name });
    alert(answer.message);
    await reloadAfterRestore();
  } catch (e) {
    alert('The saves could not be applied: ' + e.message);
  }
  await checkStoreStatus();
}

function dismissJournalNotice() {
  if (lastKeptJournal) localStorage.setItem(JOURNAL_DISMISSED_KEY, `${lastKeptJournal.name}:${lastKeptJournal.replayed}`);
  showBanner('store-journal-banner', false);
}

document.addEventListener('DOMContentLoaded', () => {
  checkStoreStatus();
  setInterval(checkStoreStatus, STORE_POLL_MS);
  populateStateDropdowns();
  renderModulesGrid();
  loadPlatformName();
  loadUnits();
  loadCompanies();
  loadAllData();
  runScreenHook('initSyncAndNetwork');
  setupKeyboardShortcuts();
  loadFinancialYear();
});
