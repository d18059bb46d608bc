// The master lists the screens share (customers, suppliers, products,
// transporters): loaded from the server into state.js, which hands each new
// list to the screens that draw it.
import { apiRequest, cutShort } from './api.js';
import { beginLoad } from './loads.js';
import { setCustomers, setProducts, setSuppliers, setTransporters } from './state.js';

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

// Loads one list into the state, drawn into the tables `targetIds`.
async function loadInto(name, url, targetIds, set) {
  const load = beginLoad(name, targetIds);
  const list = await loadList(url, name);
  if (!list || !load.latest()) return;
  set(list);
  load.shown();
}

export function loadCustomers() {
  return loadInto('customers', '/api/customers', ['customers-table-body'], setCustomers);
}

export function loadSuppliers() {
  return loadInto('suppliers', '/api/suppliers', ['suppliers-table-body'], setSuppliers);
}

export function loadProducts() {
  return loadInto('products', '/api/products', ['products-table-body', 'inventory-table-body'], setProducts);
}

export function loadTransporters() {
  return loadInto('transporters', '/api/transporters', ['transporters-table-body'], setTransporters);
}
