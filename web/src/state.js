// What the page holds of the server's data, shared by the screens. Other
// modules read these bindings (they follow every change) and change them only
// through the setters below; a screen that draws a list subscribes to it and
// is called with the new list each time it is set.

// The company profile the page works with: the active company, or the one
// being entered in the setup form.
export let currentProfile = {};
export let companiesList = [];
export let activeCompanyId = '';
// A company being entered in the setup form and not yet saved: while it is
// set, the company list leaves currentProfile alone so the blank form
// survives the reload that showing the setup view starts.
export let newCompanyDraft = null;
export let customersList = [];
export let suppliersList = [];
export let productsList = [];
export let transportersList = [];
// One page of the stock ledger (see stock-ledger.js).
export let stockAdjustmentsList = [];
// The GST unit list (UQC) as the server gives it: [{code, name}], in its order.
export let gstUnits = [];
// The GST rates the rate drop-downs offer, as the server gives them:
// [{rate, current}], the slabs in force first.
export let gstRates = [];
// The operating system the program runs on, as the server names it.
export let platformName = 'Desktop';
// The financial year of today's local date, as the server reckons it:
// {financial_year, today, starts, ends}.
export let currentFinancialYear = null;

const subscribers = {};

// Calls `fn(value)` whenever `topic` is set: customers, suppliers, products,
// transporters, stockAdjustments, companies, units or gstRates.
export function subscribe(topic, fn) {
  (subscribers[topic] = subscribers[topic] || []).push(fn);
}

function publish(topic, value) {
  (subscribers[topic] || []).forEach((fn) => fn(value));
}

export function setCustomers(list) {
  customersList = list;
  publish('customers', list);
}

export function setSuppliers(list) {
  suppliersList = list;
  publish('suppliers', list);
}

export function setProducts(list) {
  productsList = list;
  publish('products', list);
}

export function setTransporters(list) {
  transportersList = list;
  publish('transporters', list);
}

export function setStockAdjustments(list) {
  stockAdjustmentsList = list;
  publish('stockAdjustments', list);
}

// The company list and which of them is active.
export function setCompanies(list, activeId) {
  companiesList = list;
  activeCompanyId = activeId;
  publish('companies', list);
}

export function setCurrentProfile(profile) {
  currentProfile = profile;
}

export function setNewCompanyDraft(draft) {
  newCompanyDraft = draft;
}

export function setUnits(list) {
  gstUnits = list;
  publish('units', list);
}

export function setGstRates(list) {
  gstRates = list;
  publish('gstRates', list);
}

export function setPlatformName(name) {
  platformName = name;
}

export function setFinancialYear(year) {
  currentFinancialYear = year;
}
