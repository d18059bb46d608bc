// Master data: customers, suppliers, products and transporters. The four
// screens share one pattern (a searchable table and an edit dialog), so each
// is described once in MASTER_SCREENS and driven by the functions below; the
// markup's actions name the kind (data-kind) and the record (data-id).
import { registerActions } from './actions.js';
import { apiRequest } from './api.js';
import { loadOverview } from './dashboard.js';
import { closeModal, openModal } from './dialogs.js';
import { escapeHtml, fieldValue, isDisplayed, setFieldValue, setText } from './dom.js';
import { clearFieldErrors, showRefusalAtKey } from './fields.js';
import { formatMoney, toNumber } from './format.js';
import { fillTaxRateSelect } from './gst.js';
import { openStockAdjustModal } from './inventory.js';
import { loadCustomers, loadProducts, loadSuppliers, loadTransporters } from './lists.js';
import { currentProfile, customersList, productsList, subscribe, suppliersList, transportersList } from './state.js';
import { hideStaleNotice, isStaleRefusal, showStaleNotice } from './stale.js';
import { INDIAN_STATES, selectStateEntry } from './states.js';
import { emptyRow, iconButton } from './table-bits.js';
import { gstUnitCode } from './units.js';
import { registerView } from './views.js';

// How a dialog field turns into a body value:
//   text   trimmed text        state  the state entry as chosen (untrimmed)
//   select the chosen value    number a number, 0 when empty or invalid
//   threshold  a number, 5 when empty, invalid or 0
//   rate   a number from the GST rate drop-down, filled when the dialog opens
const FIELD_READERS = {
  text: (value) => value.trim(),
  state: (value) => value,
  select: (value) => value,
  number: (value) => toNumber(value),
  threshold: (value) => toNumber(value) || 5,
  rate: (value) => toNumber(value),
};

export const dash = (value) => escapeHtml(value) || '-';

function partyFields(prefix) {
  // [input id, record key, kind, value shown for a new record (undefined keeps the field as it is)]
  return [
    [`${prefix}_name`, 'name', 'text', ''],
    [`${prefix}_gstin`, 'gstin', 'text', ''],
    [`${prefix}_state`, 'state_name', 'state', undefined],
    [`${prefix}_phone`, 'phone', 'text', ''],
    [`${prefix}_email`, 'email', 'text', ''],
    [`${prefix}_address`, 'address', 'text', ''],
    [`${prefix}_city`, 'city', 'text', '', ''],
    [`${prefix}_pin`, 'pin_code', 'text', '', ''],
    [`${prefix}_opening`, 'opening_balance', 'number', '0.00', 0],
    [`${prefix}_credit`, 'credit_days', 'number', '0', 0],
  ];
}

function partyRow(record) {
  return [
    `<td class="strong">${escapeHtml(record.name)}</td>`,
    `<td class="mono">${escapeHtml(record.gstin) || '<span class="muted">Unregistered</span>'}</td>`,
    `<td>${dash(record.state_name)}</td>`,
    `<td>${dash(record.phone)}</td>`,
    `<td>${dash(record.email)}</td>`,
  ];
}

function productTypeBadge(type) {
  const kind = type || 'goods';
  return `<span class="badge ${kind === 'service' ? 'badge-service' : 'badge-goods'}">${escapeHtml(kind)}</span>`;
}

const MASTER_SCREENS = {
  customer: {
    noun: 'customer',
    endpoint: '/api/customers',
    list: () => customersList,
    reload: () => loadCustomers(),
    afterChange: () => loadOverview(),
    modal: 'customer-modal',
    idField: 'modal_cust_id',
    titleId: 'cust-modal-title',
    titles: ['Add New Customer', 'Edit Customer'],
    nameMessage: 'Customer name is required.',
    fields: [...partyFields('modal_cust'), ['modal_cust_buyer_kind', 'buyer_kind', 'select', '', ''],
      ['modal_cust_price_list', 'price_list', 'select', 'retail', 'retail']],
    afterOpen: (record) => startPartyState('modal_cust_state', record),
    constants: { pan: '', state_code: '' },
    tableBody: 'customers-table-body',
    search: 'cust-search',
    searchKeys: ['name', 'gstin'],
    columns: 6,
    row: partyRow,
    emptyText: 'No customers found. Click "Add New Customer" to register one.',
    ledgerKey: 'customer_id',
  },
  supplier: {
    noun: 'supplier',
    endpoint: '/api/suppliers',
    list: () => suppliersList,
    reload: () => loadSuppliers(),
    afterChange: () => {},
    modal: 'supplier-modal',
    idField: 'modal_sup_id',
    titleId: 'sup-modal-title',
    titles: ['Add New Supplier', 'Edit Supplier'],
    nameMessage: 'Supplier name is required.',
    fields: partyFields('modal_sup'),
    afterOpen: (record) => startPartyState('modal_sup_state', record),
    constants: { pan: '', state_code: '' },
    tableBody: 'suppliers-table-body',
    search: 'sup-search',
    searchKeys: ['name', 'gstin'],
    columns: 6,
    row: partyRow,
    emptyText: 'No suppliers found. Click "Add New Supplier" to create your vendor directory.',
    ledgerKey: 'supplier_id',
  },
  product: {
    noun: 'product',
    endpoint: '/api/products',
    list: () => productsList,
    // Reloading the products also redraws the inventory screen.
    reload: () => loadProducts(),
    afterChange: () => {},
    modal: 'product-modal',
    idField: 'modal_prod_id',
    titleId: 'prod-modal-title',
    titles: ['Add New Product', 'Edit Product'],
    nameMessage: 'Product name is required.',
    afterOpen: (record) => showProductStockMode(record),
    // The fifth entry is the value an edit shows when the record lacks the key.
    fields: [
      ['modal_prod_name', 'name', 'text', ''],
      ['modal_prod_type', 'item_type', 'select', 'goods', 'goods'],
      ['modal_prod_sku', 'sku', 'text', ''],
      ['modal_prod_barcode', 'barcode', 'text', '', ''],
      ['modal_prod_hsn', 'hsn_sac', 'text', ''],
      ['modal_prod_uom', 'uom', 'select', 'PCS'],
      ['modal_prod_price', 'price', 'number', '0.00'],
      ['modal_prod_purchase_price', 'purchase_price', 'number', '0.00', 0],
      ['modal_prod_wholesale_price', 'wholesale_price', 'number', '', 0],
      ['modal_prod_mrp', 'mrp', 'number', '', 0],
      ['modal_prod_tax', 'tax_rate', 'rate', '18'],
      ['modal_prod_supply_kind', 'supply_kind', 'select', '', ''],
      ['modal_prod_cess_rate', 'cess_rate', 'number', '0', 0],
      ['modal_prod_cess_unit', 'cess_per_unit', 'number', '0', 0],
      ['modal_prod_stock', 'current_stock', 'number', '0', 0],
      ['modal_prod_threshold', 'low_stock_threshold', 'threshold', '5', 5],
      ['modal_prod_desc', 'description', 'text', ''],
    ],
    constants: {},
    tableBody: 'products-table-body',
    search: 'prod-search',
    searchKeys: ['name', 'sku', 'hsn_sac', 'barcode'],
    columns: 10,
    row: (p) => [
      `<td class="strong">${escapeHtml(p.name)}</td>`,
      `<td class="mono">${dash(p.sku)}${p.barcode ? `<div class="muted-line">${escapeHtml(p.barcode)}</div>` : ''}</td>`,
      `<td class="mono">${dash(p.hsn_sac)}</td>`,
      `<td>${productTypeBadge(p.item_type)}</td>`,
      `<td>${escapeHtml(p.uom)}</td>`,
      `<td class="num amount">${formatMoney(p.price)}</td>`,
      `<td class="num amount">${formatMoney(p.purchase_price)}</td>`,
      `<td class="num">${toNumber(p.tax_rate)}%</td>`,
      `<td class="num">${p.item_type === 'service' ? '-' : toNumber(p.current_stock)}</td>`,
    ],
    emptyText: 'No products found. Click "Add New Product" to create your catalog.',
  },
  transporter: {
    noun: 'transporter',
    endpoint: '/api/transporters',
    list: () => transportersList,
    reload: () => loadTransporters(),
    afterChange: () => loadOverview(),
    modal: 'transporter-modal',
    idField: 'modal_trans_id',
    titleId: 'trans-modal-title',
    titles: ['Add Transporter', 'Edit Transporter'],
    nameMessage: 'Transporter name is required.',
    fields: [
      ['modal_trans_name', 'name', 'text', ''],
      ['modal_trans_id_field', 'transport_id', 'text', ''],
      ['modal_trans_vehicle', 'vehicle_no', 'text', ''],
      ['modal_trans_phone', 'phone', 'text', ''],
    ],
    constants: {},
    tableBody: 'transporters-table-body',
    search: 'trans-search',
    searchKeys: ['name', 'transport_id', 'vehicle_no'],
    columns: 5,
    row: (t) => [
      `<td class="strong">${escapeHtml(t.name)}</td>`,
      `<td class="mono">${dash(t.transport_id)}</td>`,
      `<td class="mono">${dash(t.vehicle_no)}</td>`,
      `<td>${dash(t.phone)}</td>`,
    ],
    emptyText: 'No transporters found. Click "Add Transporter" to register one.',
  },
};

// ---------------------------------------------------------------- tables

function renderMasterTable(kind) {
  const screen = MASTER_SCREENS[kind];
  const body = document.getElementById(screen.tableBody);
  if (!body) return;
  // Thousands of product rows kept in a hidden view slow every change of
  // the page (the editor's lines above all): the table is drawn when shown.
  if (kind === 'product' && !isDisplayed(document.getElementById('products-view'))) {
    body.innerHTML = '';
    return;
  }
  const list = Array.isArray(screen.list()) ? screen.list() : [];
  const search = fieldValue(screen.search).toLowerCase();
  const kept = list.filter((record) => !search ||
    screen.searchKeys.some((key) => String(record[key] || '').toLowerCase().includes(search)));
  if (!kept.length) {
    body.innerHTML = emptyRow(screen.columns, escapeHtml(screen.emptyText));
    return;
  }
  body.innerHTML = kept.map((record) => {
    return `<tr>${screen.row(record).join('')}
      <td class="actions-col">
        ${screen.ledgerKey ? iconButton('party-ledger', { key: screen.ledgerKey, id: record.id }, 'fa-solid fa-book-open', 'Ledger') : ''}
        ${iconButton('edit-master', { kind, id: record.id }, 'fa-solid fa-pen', 'Edit')}
        ${iconButton('delete-master', { kind, id: record.id }, 'fa-solid fa-trash', 'Delete', 'btn-icon-danger')}
      </td></tr>`;
  }).join('');
}

// ---------------------------------------------------------------- dialogs

// A new party starts in the company's own state, not in the last one chosen.
function startPartyState(selectId, record) {
  if (!record) selectStateEntry(selectId, (currentProfile || {}).state_name || INDIAN_STATES[0]);
}


// The revision of the record each dialog opened (0 for a new one): the save
// sends it back, and one made from an older copy than the stored is refused.
const openedRevisions = {};

export function openMasterModal(kind, id) {
  const screen = MASTER_SCREENS[kind];
  const record = id ? screen.list().find((r) => r.id === id) : null;
  openedRevisions[kind] = record ? record.revision || 0 : 0;
  hideStaleNotice(document.querySelector(`#${screen.modal} .modal-body`));
  setFieldValue(screen.idField, id || '');
  setText(screen.titleId, screen.titles[id ? 1 : 0]);
  screen.fields.forEach(([input, key, reader, fresh, missing]) => {
    if (reader === 'rate') {
      fillTaxRateSelect(input, record ? record[key] : fresh);
      return;
    }
    if (!record) {
      if (fresh !== undefined) setFieldValue(input, fresh);
      return;
    }
    const value = record[key] === undefined || record[key] === null ? missing : record[key];
    if (reader === 'state') selectStateEntry(input, value);
    else setFieldValue(input, value);
  });
  if (screen.afterOpen) screen.afterOpen(record);
  clearFieldErrors(document.getElementById(screen.modal));
  openModal(screen.modal);
}

// A new product's stock is its opening stock; afterwards the stock is shown
// read-only: it changes through documents and stock adjustments, each in the
// stock ledger, and the server keeps it whatever the form sends.
function showProductStockMode(record) {
  const input = document.getElementById('modal_prod_stock');
  if (input) input.readOnly = Boolean(record);
  setText('modal_prod_stock_label', record ? 'Current Stock' : 'Opening Stock');
  const note = document.getElementById('modal_prod_stock_note');
  if (note) note.style.display = record && record.item_type !== 'service' ? '' : 'none';
}

function adjustStockFromProductModal() {
  const id = fieldValue('modal_prod_id');
  closeModal('product-modal');
  openStockAdjustModal(id);
}

function masterBody(screen) {
  const body = { id: fieldValue(screen.idField) };
  screen.fields.forEach(([input, key, reader]) => {
    body[key] = FIELD_READERS[reader](fieldValue(input));
  });
  return Object.assign(body, screen.constants);
}

// The dialog closes only when the server stored the record; a refusal is
// reported and the entered values stay for the user to correct.
async function saveMaster(kind) {
  const screen = MASTER_SCREENS[kind];
  const body = masterBody(screen);
  body.revision = body.id ? openedRevisions[kind] || 0 : 0;
  if (!body.name) {
    alert(screen.nameMessage);
    return;
  }
  clearFieldErrors(document.getElementById(screen.modal));
  try {
    await apiRequest(screen.endpoint, body);
  } catch (e) {
    if (isStaleRefusal(e)) {
      showStaleNotice(document.querySelector(`#${screen.modal} .modal-body`), e.message, 'reload-stale-master',
        { kind, id: body.id });
      return;
    }
    showRefusalAtKey(screen.fields, e.message);
    alert(`Failed to save ${screen.noun}: ${e.message}`);
    return;
  }
  closeModal(screen.modal);
  await screen.reload();
  screen.afterChange();
}

// The Reload of a save refused as stale: the list read again and the record
// opened as it is stored now.
async function reloadStaleMaster(kind, id) {
  await MASTER_SCREENS[kind].reload();
  openMasterModal(kind, id);
}

async function deleteMaster(kind, id) {
  const screen = MASTER_SCREENS[kind];
  if (!confirm(`Are you sure you want to delete this ${screen.noun}?`)) return;
  try {
    await apiRequest(`${screen.endpoint}/${encodeURIComponent(id)}`, undefined, 'DELETE');
  } catch (e) {
    alert('Failed to delete: ' + e.message);
    return;
  }
  await screen.reload();
  screen.afterChange();
}

registerView('products-view', { title: 'Products & Services Master', load: loadProducts });
registerView('customers-view', { title: 'Customers Master (Debtors)', load: loadCustomers });
registerView('suppliers-view', { title: 'Suppliers Master (Creditors)', load: loadSuppliers });
registerView('transporters-view', { title: 'Transporters Master', load: loadTransporters });

subscribe('customers', () => renderMasterTable('customer'));
subscribe('suppliers', () => renderMasterTable('supplier'));
subscribe('products', () => renderMasterTable('product'));
subscribe('transporters', () => renderMasterTable('transporter'));

// The product form's unit drop-down offers the GST unit list and keeps its
// choice while it is refilled.
subscribe('units', (units) => {
  const select = document.getElementById('modal_prod_uom');
  if (!select) return;
  const chosen = select.value;
  select.innerHTML = units.map((u) =>
    `<option value="${escapeHtml(u.code)}">${escapeHtml(u.code)} (${escapeHtml(u.name)})</option>`).join('');
  select.value = gstUnitCode(chosen) || 'PCS';
});

// The product form's rate drop-down offers the rate list as it arrives,
// keeping the rate chosen.
subscribe('gstRates', () => {
  const select = document.getElementById('modal_prod_tax');
  if (select) fillTaxRateSelect('modal_prod_tax', select.value || '18');
});

registerActions({
  'filter-master': { input: (el) => renderMasterTable(el.dataset.kind) },
  'open-master': { click: (el) => openMasterModal(el.dataset.kind) },
  'edit-master': { click: (el) => openMasterModal(el.dataset.kind, el.dataset.id) },
  'save-master': { click: (el) => saveMaster(el.dataset.kind) },
  'delete-master': { click: (el) => deleteMaster(el.dataset.kind, el.dataset.id) },
  'adjust-stock-from-product': { click: () => adjustStockFromProductModal() },
  'reload-stale-master': { click: (el) => reloadStaleMaster(el.dataset.kind, el.dataset.id) },
});
