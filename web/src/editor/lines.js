// The editor's lines: one row per line of goods or services, the product
// a line names filling its HSN, unit, price and rate, and the stock left.
import { registerActions } from '../actions.js';
import { apiRequest } from '../api.js';
import { escapeHtml, fieldValue, isDisplayed } from '../dom.js';
import { formatMoney, toNumber } from '../format.js';
import { taxRateOptionsHtml } from '../gst.js';
import { loadProducts } from '../lists.js';
import { showToast } from '../notice.js';
import { gstUnits, productsList, subscribe } from '../state.js';
import { gstUnitCode } from '../units.js';
import { triggerCalculation } from './calculation.js';
import { session } from './session.js';
import { STOCK_OUT_TYPES, isSupplierSide, takesInputCredit } from './types.js';

// The lines of the document in the editor, in their order.
export let currentLineItems = [];

export function setLineItems(lines) {
  currentLineItems = lines;
}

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

  if (field === 'description') {
    const product = productOfLine(line);
    if (product) {
      line.hsn_sac = product.hsn_sac || '';
      line.uom = gstUnitCode(product.uom) || 'PCS';
      line.price = productPrice(product);
      line.tax_rate = toNumber(product.tax_rate);
      line.supply_kind = product.supply_kind || '';
      line.cess_rate = toNumber(product.cess_rate);
      line.cess_per_unit = toNumber(product.cess_per_unit);
      renderLineItemsTable();
      focusLineDescription(currentLineItems.indexOf(line));
    }
  }
  if (field === 'description' || field === 'qty') refreshStockHints();
  triggerCalculation();
}

// The product a line names (its description, case ignored), if any.
export function productOfLine(line) {
  const wanted = String(line.description || '').toLowerCase();
  return wanted ? productsList.find((p) => String(p.name || '').toLowerCase() === wanted) : undefined;
}

// What a product costs on this document: its purchase price on a purchase, else its sale price.
function productPrice(product) {
  return toNumber(isSupplierSide(fieldValue('doc_type')) ? product.purchase_price : product.price);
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
  const suggestions = productSuggestionsHtml();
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
        <input type="text" class="form-control line-desc" list="products-datalist-${i}" autocomplete="off"
               value="${escapeHtml(line.description)}" placeholder="Item or service description"${field('description')}>
        <datalist id="products-datalist-${i}">${suggestions}</datalist>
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
  body.innerHTML = currentLineItems.map(lineRowHtml).join('');
  refreshStockHints();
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
  const suggestions = productSuggestionsHtml();
  document.querySelectorAll('#items-table-body datalist').forEach((list) => {
    list.innerHTML = suggestions;
  });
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
