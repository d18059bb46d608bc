// The editor's lines: one row per line of goods or services, the product
// a line names filling its HSN, unit, price and rate, and the stock left.
import { registerActions } from '../actions.js';
import { apiRequest } from '../api.js';
import { escapeHtml, fieldValue, isDisplayed } from '../dom.js';
import { formatMoney, toNumber } from '../format.js';
import { taxRateOptionsHtml } from '../gst.js';
import { loadProducts } from '../lists.js';
import { showToast } from '../notice.js';
import { customersList, gstUnits, productsList, subscribe } from '../state.js';
import { gstUnitCode } from '../units.js';
import { triggerCalculation } from './calculation.js';
import { session } from './session.js';
import { STOCK_OUT_TYPES, isSupplierSide, takesInputCredit } from './types.js';

// The lines of the document in the editor, in their order.
export let currentLineItems = [];

export function setLineItems(lines) {
  currentLineItems = lines;
  handPriced.clear();
}

// The lines whose price the user typed: a change of party leaves them alone.
const handPriced = new Set();

const NUMERIC_LINE_FIELDS = ['qty', 'price', 'discount', 'tax_rate', 'cess_rate'];

export function createEmptyLineItem() {
  return {
    id: 'item-' + Date.now() + '-' + Math.random().toString(36).slice(2, 7).padEnd(5, '0'),
    description: '',
    hsn_sac: '',
    qty: 1,
    uom: 'PCS',
    price: 0,
    discount: 0,
    discount_type: 'percentage',
    tax_rate: 18,
    taxable_value: 0,
    total: 0,
    supply_kind: '',
    cess_rate: 0,
    cess_per_unit: 0,
    credit_blocked: false,
  };
}

export function addItemRow() {
  session.changed = true;
  currentLineItems.push(createEmptyLineItem());
  renderLineItemsTable();
  triggerCalculation();
  focusLineDescription(currentLineItems.length - 1);
}

function removeItemRow(lineId) {
  if (currentLineItems.length <= 1) return;
  const index = currentLineItems.findIndex((line) => line.id === lineId);
  if (index < 0) return;
  currentLineItems.splice(index, 1);
  session.changed = true;
  renderLineItemsTable();
  triggerCalculation();
}

export function updateLineItem(lineId, field, value) {
  const line = currentLineItems.find((l) => l.id === lineId);
  if (!line) return;
  line[field] = NUMERIC_LINE_FIELDS.includes(field) ? toNumber(value) : value;
  if (field === 'price') handPriced.add(line.id);

  if (field === 'description') {
    const product = productOfLine(line);
    if (product) {
      takeProduct(line, product);
      renderLineItemsTable();
      focusLineDescription(currentLineItems.indexOf(line));
    }
  }
  if (field === 'description' || field === 'qty') refreshStockHints();
  triggerCalculation();
}

// The product carrying this barcode among the loaded products (a UPC-A
// also as its EAN-13 with a leading 0), if any.
export function productByBarcode(text) {
  const code = String(text || '').trim();
  return code ? indexedProducts().byCode.get(barcodeKey(code)) : undefined;
}

// The products by lower-cased name (the first of a name) and by barcode
// key, made again when the list is loaded again: a line's product is found
// at once however many products there are.
let productIndex = { of: null, byName: new Map(), byCode: new Map() };

function barcodeKey(code) {
  return /^\d{12}$/.test(code) ? '0' + code : code;
}

function indexedProducts() {
  if (productIndex.of === productsList) return productIndex;
  const byName = new Map(), byCode = new Map();
  productsList.forEach((p) => {
    const name = String(p.name || '').toLowerCase();
    if (name && !byName.has(name)) byName.set(name, p);
    const code = String(p.barcode || '');
    if (code && !byCode.has(barcodeKey(code))) byCode.set(barcodeKey(code), p);
  });
  productIndex = { of: productsList, byName, byCode };
  return productIndex;
}

// The product a line names (its description, case ignored), if any.
export function productOfLine(line) {
  const wanted = String(line.description || '').toLowerCase();
  return wanted ? indexedProducts().byName.get(wanted) : undefined;
}

// A line takes a product's HSN, unit, price (of the party's list), rate and MRP.
function takeProduct(line, product) {
  line.hsn_sac = product.hsn_sac || '';
  line.uom = gstUnitCode(product.uom) || 'PCS';
  line.price = productPrice(product);
  line.tax_rate = toNumber(product.tax_rate);
  line.supply_kind = product.supply_kind || '';
  line.cess_rate = toNumber(product.cess_rate);
  line.cess_per_unit = toNumber(product.cess_per_unit);
  line.mrp = toNumber(product.mrp);
  handPriced.delete(line.id);
}

// The price list of the customer chosen on a sale: "wholesale" or "retail".
export function partyPriceList() {
  if (isSupplierSide(fieldValue('doc_type'))) return 'retail';
  const id = fieldValue('party_select');
  const party = id ? customersList.find((p) => p.id === id) : undefined;
  return party && party.price_list === 'wholesale' ? 'wholesale' : 'retail';
}

// What a product costs on this document: its purchase price on a purchase;
// on a sale its wholesale price for a customer on the wholesale list (where
// the product has one), else its selling price.
function productPrice(product) {
  if (isSupplierSide(fieldValue('doc_type'))) return toNumber(product.purchase_price);
  const wholesale = toNumber(product.wholesale_price);
  return partyPriceList() === 'wholesale' && wholesale > 0 ? wholesale : toNumber(product.price);
}

// The party changed: lines priced from their product take the new party's
// price; a price the user typed stays. Answers how many lines changed.
export function repriceLines() {
  let changed = 0;
  currentLineItems.forEach((line) => {
    const product = productOfLine(line);
    if (!product || handPriced.has(line.id)) return;
    const price = productPrice(product);
    if (price !== toNumber(line.price)) {
      line.price = price;
      changed += 1;
    }
  });
  fillProductSuggestions();
  if (changed) {
    renderLineItemsTable();
    triggerCalculation();
  }
  return changed;
}

// A scanned product: one more on its line when the bill has it, else a new
// line of 1 (in the empty line the bill ends with, when there is one).
// Answers the line's position.
export function addProductLine(product) {
  session.changed = true;
  let index = currentLineItems.findIndex((line) => {
    const named = productOfLine(line);
    return named ? named.id === product.id : String(line.description || '').toLowerCase() === String(product.name).toLowerCase();
  });
  if (index >= 0) {
    currentLineItems[index].qty = toNumber(currentLineItems[index].qty) + 1;
  } else {
    const last = currentLineItems[currentLineItems.length - 1];
    if (!last || String(last.description || '').trim()) currentLineItems.push(createEmptyLineItem());
    index = currentLineItems.length - 1;
    currentLineItems[index].description = product.name;
    takeProduct(currentLineItems[index], product);
    currentLineItems[index].qty = 1;
  }
  renderLineItemsTable();
  triggerCalculation();
  return index;
}

// Shows the stock left beside each goods line. On a document that takes stock
// out, lines asking for more than is left (all lines of one product counted
// together) are marked; saving is not blocked.
function refreshStockHints() {
  const takesStock = STOCK_OUT_TYPES.includes(fieldValue('doc_type'));
  const asked = new Map();
  currentLineItems.forEach((line) => {
    const product = productOfLine(line);
    if (product) asked.set(product.id, (asked.get(product.id) || 0) + toNumber(line.qty));
  });
  document.querySelectorAll('#items-table-body tr').forEach((row) => {
    const line = currentLineItems[Number(row.dataset.lineIndex)];
    const hint = row.querySelector('.line-stock');
    if (!line || !hint) return;
    const product = productOfLine(line);
    if (!product && String(line.description || '').trim()) {
      hint.className = 'line-stock';
      hint.innerHTML = '<button type="button" class="btn-link line-add-product" data-action="line-add-product"' +
        ' title="Add this item to the products">+ Add to products</button>';
      return;
    }
    if (!product || product.item_type === 'service') {
      hint.textContent = '';
      hint.className = 'line-stock';
      return;
    }
    const stock = toNumber(product.current_stock);
    const short = takesStock && asked.get(product.id) > stock;
    hint.textContent = `Stock: ${+stock.toFixed(3)} ${gstUnitCode(product.uom)}`.trim() +
      (short ? ' (less than this sale takes)' : '');
    hint.className = short ? 'line-stock line-stock-short' : 'line-stock';
  });
}

function toggleDiscountType(lineId) {
  const line = currentLineItems.find((l) => l.id === lineId);
  if (!line) return;
  line.discount_type = line.discount_type === 'percentage' ? 'flat' : 'percentage';
  session.changed = true;
  renderLineItemsTable();
  // The key that flipped it may flip it back.
  const toggle = document.querySelector(
    `#items-table-body tr[data-line-index="${currentLineItems.indexOf(line)}"] .discount-toggle`);
  if (toggle) toggle.focus();
  triggerCalculation();
}

// A line naming no product becomes a product of the list, with the line's
// HSN/SAC, unit, price and rate (a SAC code, 99..., makes it a service).
async function addLineToProducts(lineId) {
  const line = currentLineItems.find((l) => l.id === lineId);
  const name = line ? String(line.description || '').trim() : '';
  if (!name || productOfLine(line)) return;
  const purchase = isSupplierSide(fieldValue('doc_type'));
  const body = {
    id: '', name, item_type: String(line.hsn_sac || '').startsWith('99') ? 'service' : 'goods', sku: '',
    hsn_sac: String(line.hsn_sac || '').trim(), uom: gstUnitCode(line.uom) || 'PCS',
    price: purchase ? 0 : toNumber(line.price), purchase_price: purchase ? toNumber(line.price) : 0,
    tax_rate: toNumber(line.tax_rate), supply_kind: line.supply_kind || '', current_stock: 0,
    low_stock_threshold: 5, description: '',
  };
  try {
    await apiRequest('/api/products', body);
  } catch (e) {
    showToast(`Could not add ${name} to the products: ${e.message}`, 'error');
    return;
  }
  line.description = name;
  await loadProducts();
  showToast(`${name} added to the products`);
  const index = currentLineItems.indexOf(line);
  const qty = document.querySelector(`#items-table-body tr[data-line-index="${index}"] .line-qty`);
  if (qty) qty.focus();
}

function productSuggestionsHtml() {
  return productsList.map((p) =>
    `<option value="${escapeHtml(p.name)}" label="${escapeHtml(p.name)} (${escapeHtml(formatMoney(productPrice(p)))})"></option>`,
  ).join('');
}

// Rows refer to their line by position (data-line-index), never by putting
// a stored line id into the markup.
function lineRowHtml(line, i) {
  const field = (name) => ` data-action="line-field" data-field="${name}"`;
  const choice = (name) => ` data-action="line-choice" data-field="${name}"`;
  const uom = gstUnitCode(line.uom);
  const known = gstUnits.some((u) => u.code === uom);
  const units = (known || !uom ? '' : `<option value="${escapeHtml(uom)}" selected>${escapeHtml(uom)}</option>`) +
    gstUnits.map((u) => `<option value="${escapeHtml(u.code)}" title="${escapeHtml(u.name)}"` +
      `${uom === u.code ? ' selected' : ''}>${escapeHtml(u.code)}</option>`).join('');
  const rates = taxRateOptionsHtml(line.tax_rate);
  const flat = line.discount_type === 'flat';
  // On a bill or note from a supplier: credit the law does not allow (s. 17(5)).
  const blocked = takesInputCredit(fieldValue('doc_type')) ? `
        <label class="line-credit-blocked" title="Input tax credit not allowed under section 17(5): food, motor vehicles, works contracts for immovable property and the like">
          <input type="checkbox" class="line-blocked" data-action="line-check" data-field="credit_blocked"${line.credit_blocked ? ' checked' : ''}> ITC blocked (s.17(5))
        </label>` : '';
  return `
    <tr data-line-index="${i}">
      <td class="col-num">${i + 1}</td>
      <td>
        <input type="text" class="form-control line-desc" list="products-datalist" autocomplete="off"
               value="${escapeHtml(line.description)}" placeholder="Item or service description"${field('description')}>
        <div class="line-stock"></div>${blocked}
      </td>
      <td><input type="text" class="form-control mono line-hsn" value="${escapeHtml(line.hsn_sac)}"${field('hsn_sac')}></td>
      <td><input type="number" class="form-control mono num line-qty" min="0.01" step="any"
                 value="${escapeHtml(String(line.qty))}"${field('qty')}></td>
      <td><select class="form-control line-uom"${choice('uom')}>${units}</select></td>
      <td><input type="number" class="form-control mono num line-price" min="0" step="any"
                 value="${escapeHtml(String(line.price))}"${field('price')}></td>
      <td>
        <div class="discount-cell">
          <input type="number" class="form-control mono num line-discount" min="0" step="any"
                 value="${escapeHtml(String(line.discount))}"${field('discount')}>
          <button type="button" class="btn btn-sm btn-light discount-toggle" title="Switch between percentage and flat discount"
                  data-action="line-discount-type">${flat ? '₹' : '%'}</button>
        </div>
      </td>
      <td>
        <div class="rate-cell">
          <select class="form-control line-rate"${choice('tax_rate')}>${rates}</select>
          <input type="number" class="form-control mono num line-cess" min="0" step="any" placeholder="Cess %"
                 aria-label="Cess %" title="Compensation cess, % of the taxable value${toNumber(line.cess_per_unit)
    ? ` (and ₹${escapeHtml(String(toNumber(line.cess_per_unit)))} a unit)` : ''}"
                 value="${toNumber(line.cess_rate) ? escapeHtml(String(toNumber(line.cess_rate))) : ''}"${field('cess_rate')}>
        </div>
      </td>
      <td class="col-total amount line-total">${formatMoney(line.total)}</td>
      <td class="col-remove"><button type="button" class="btn-remove" title="Remove line"
              data-action="remove-line">&times;</button></td>
    </tr>`;
}

// The id of the line whose row holds `el`.
function lineIdOf(el) {
  const row = el.closest('tr[data-line-index]');
  const line = row ? currentLineItems[Number(row.dataset.lineIndex)] : undefined;
  return line ? line.id : undefined;
}

export function renderLineItemsTable() {
  const body = document.getElementById('items-table-body');
  if (!body) return;
  fillProductSuggestions();
  body.innerHTML = currentLineItems.map(lineRowHtml).join('');
  refreshStockHints();
}

// The one list of product suggestions every line's description offers,
// drawn again only when the products or the prices they show change (a list
// of thousands of products drawn into each row made every line added cost
// the whole list again).
let suggestionsDrawn = null;

function fillProductSuggestions() {
  const list = document.getElementById('products-datalist');
  if (!list) return;
  const key = [productsList, isSupplierSide(fieldValue('doc_type')), partyPriceList()];
  if (suggestionsDrawn && key.every((part, i) => part === suggestionsDrawn[i])) return;
  suggestionsDrawn = key;
  list.innerHTML = productSuggestionsHtml();
}

export function focusLineDescription(index) {
  const input = document.querySelector(`#items-table-body tr[data-line-index="${index}"] .line-desc`);
  if (!input) return;
  input.focus();
  input.setSelectionRange(input.value.length, input.value.length);
}

// The unit or rate list arrived: the open editor's lines offer it.
function refreshLineLists() {
  if (isDisplayed(document.getElementById('create-doc-view'))) renderLineItemsTable();
}

// Products reloaded while the editor is open: refresh each row's suggestions.
export function refreshProductSuggestions() {
  fillProductSuggestions();
  refreshStockHints();
}

export function showLineTotals() {
  document.querySelectorAll('#items-table-body tr').forEach((row) => {
    const line = currentLineItems[Number(row.dataset.lineIndex)];
    const cell = row.querySelector('.line-total');
    if (line && cell) cell.textContent = formatMoney(line.total);
  });
}

// Products reloaded while the editor is open: each row's suggestions follow.
subscribe('products', () => {
  if (isDisplayed(document.getElementById('create-doc-view'))) refreshProductSuggestions();
});
subscribe('units', refreshLineLists);
subscribe('gstRates', refreshLineLists);

registerActions({
  'add-line': { click: () => addItemRow() },
  'line-field': { input: (el) => updateLineItem(lineIdOf(el), el.dataset.field, el.value) },
  'line-choice': { change: (el) => updateLineItem(lineIdOf(el), el.dataset.field, el.value) },
  'line-discount-type': { click: (el) => toggleDiscountType(lineIdOf(el)) },
  'line-check': { change: (el) => updateLineItem(lineIdOf(el), el.dataset.field, el.checked) },
  'line-add-product': { click: (el) => addLineToProducts(lineIdOf(el)) },
  'remove-line': { click: (el) => removeItemRow(lineIdOf(el)) },
});
