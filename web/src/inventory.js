// Inventory: stock figures of the goods, their status, manual stock
// adjustments and the stock ledger.
import { actionAttrs, registerActions } from './actions.js';
import { apiAnswer, cutShort } from './api.js';
import { closeModal, openModal } from './dialogs.js';
import { escapeHtml, fieldValue, setFieldValue, setText } from './dom.js';
import { formatDate, formatMoney, toNumber } from './format.js';
import { loadProducts } from './lists.js';
import { dash } from './masters.js';
import { productsList, stockAdjustmentsList, subscribe } from './state.js';
import { ledgerPage, loadStockAdjustments, moveLedgerPage, showLedgerOf } from './stock-ledger.js';
import { emptyRow } from './table-bits.js';
import { registerView } from './views.js';

const STOCK_STATUS = {
  outofstock: { text: 'Out of Stock', badge: 'badge-outofstock' },
  lowstock: { text: 'Low Stock', badge: 'badge-lowstock' },
  instock: { text: 'In Stock', badge: 'badge-instock' },
};

const isGoods = (product) => product.item_type !== 'service';

function stockStatus(product) {
  const stock = toNumber(product.current_stock);
  const threshold = toNumber(product.low_stock_threshold) || 5;
  if (stock <= 0) return 'outofstock';
  if (stock <= threshold) return 'lowstock';
  return 'instock';
}

// Stock is valued at the purchase cost, or at the selling price when no cost is known.
function stockValue(product) {
  const cost = toNumber(product.purchase_price);
  return toNumber(product.current_stock) * (cost > 0 ? cost : toNumber(product.price));
}

// The stock held per unit, "120 KGS · 4 QTL · 35 NOS": quantities of
// different units are never added together. Units in the order first met;
// units holding nothing are left out ("0" when none holds anything); goods
// without a unit are counted on their own, with none named.
export function stockByUnitText(goods) {
  const totals = new Map();
  goods.forEach((p) => {
    const unit = String(p.uom || '').trim().toUpperCase();
    totals.set(unit, (totals.get(unit) || 0) + toNumber(p.current_stock));
  });
  const parts = [...totals].filter(([, qty]) => Math.abs(qty) > 1e-9)
    .map(([unit, qty]) => `${Number(qty.toFixed(3)).toLocaleString('en-IN')}${unit ? ' ' + unit : ''}`);
  return parts.length ? parts.join(' · ') : '0';
}

function renderInventoryTable() {
  const goods = (Array.isArray(productsList) ? productsList : []).filter(isGoods);
  setText('inv-stat-items', String(goods.length));
  setText('inv-stat-units', stockByUnitText(goods));
  renderLedgerProductChoice(goods);
  const valuation = goods.reduce((sum, p) => sum + stockValue(p), 0);
  setText('inv-stat-valuation', formatMoney(valuation));
  setText('inv-stat-lowstock', String(goods.filter((p) => stockStatus(p) === 'lowstock').length));

  const body = document.getElementById('inventory-table-body');
  if (!body) return;
  const search = fieldValue('inv-search').toLowerCase();
  const filter = fieldValue('inv-filter-status') || 'all';
  const kept = goods.filter((p) => (filter === 'all' || stockStatus(p) === filter) &&
    (!search || String(p.name || '').toLowerCase().includes(search) ||
      String(p.sku || '').toLowerCase().includes(search)));
  if (!kept.length) {
    body.innerHTML = emptyRow(8, 'No products match inventory filters.');
    return;
  }
  body.innerHTML = kept.map((p) => {
    const status = STOCK_STATUS[stockStatus(p)];
    return `<tr>
      <td class="strong">${escapeHtml(p.name)}</td>
      <td class="mono">${dash(p.sku)}</td>
      <td class="mono">${dash(p.hsn_sac)}</td>
      <td class="num">${toNumber(p.current_stock)}</td>
      <td>${escapeHtml(p.uom)}</td>
      <td class="num amount">${formatMoney(stockValue(p))}</td>
      <td><span class="badge ${status.badge}">${status.text}</span></td>
      <td class="actions-col"><button type="button" class="btn btn-sm btn-light"${actionAttrs('open-stock-adjust', { id: p.id })}><i class="fa-solid fa-right-left"></i> Adjust</button>
        <button type="button" class="btn btn-sm btn-light"${actionAttrs('product-stock-ledger', { id: p.id })}><i class="fa-solid fa-clock-rotate-left"></i> Ledger</button></td>
    </tr>`;
  }).join('');
}

function renderStockAdjustments() {
  const body = document.getElementById('stock-adjustments-body');
  if (!body) return;
  const list = Array.isArray(stockAdjustmentsList) ? stockAdjustmentsList : [];
  const grouped = (n) => Number(n).toLocaleString('en-IN');
  const last = ledgerPage.offset + list.length;
  setText('ledger-page-info', list.length
    ? `${grouped(ledgerPage.offset + 1)}–${grouped(last)} of ${grouped(ledgerPage.total)}` : '');
  const newer = document.getElementById('ledger-prev');
  if (newer) newer.disabled = ledgerPage.offset === 0;
  const older = document.getElementById('ledger-next');
  if (older) older.disabled = last >= ledgerPage.total;
  if (!list.length) {
    body.innerHTML = emptyRow(5, ledgerPage.productId
      ? 'No stock movements of this product yet.' : 'No stock adjustments recorded yet.');
    return;
  }
  body.innerHTML = list.map((entry) => {
    const qty = toNumber(entry.qty_change);
    const change = qty >= 0
      ? `<span class="qty-in">+${qty}</span>`
      : `<span class="qty-out">${qty}</span>`;
    return `<tr>
      <td class="mono">${escapeHtml(formatDate(entry.date))}</td>
      <td>${escapeHtml(entry.product_name)}</td>
      <td class="num strong">${change}</td>
      <td class="num">${toNumber(entry.remaining_stock)}</td>
      <td>${escapeHtml(entry.reason)}</td>
    </tr>`;
  }).join('');
}

// The ledger's product choice: every good, the chosen one kept (also when it
// has left the list, since its movements stay in the ledger).
function renderLedgerProductChoice(goods) {
  const select = document.getElementById('ledger-product');
  if (!select) return;
  const chosen = ledgerPage.productId;
  const options = goods.map((p) => [p.id, p.name]);
  if (chosen && !options.some(([id]) => id === chosen)) options.push([chosen, 'Product no longer listed']);
  select.innerHTML = '<option value="">All products</option>' + options.map(([id, name]) =>
    `<option value="${escapeHtml(id)}">${escapeHtml(name)}</option>`).join('');
  select.value = chosen;
}

// From a product's row: its movements only, the ledger brought into view.
function showProductLedger(productId) {
  setFieldValue('ledger-product', productId);
  showLedgerOf(productId);
  document.getElementById('ledger-product')?.scrollIntoView({ block: 'start' });
}

export function openStockAdjustModal(productId) {
  const select = document.getElementById('adjust_prod_id');
  const goods = (Array.isArray(productsList) ? productsList : []).filter(isGoods);
  if (select) {
    select.innerHTML = goods.map((p) =>
      `<option value="${escapeHtml(p.id)}">${escapeHtml(p.name)} (Current: ${toNumber(p.current_stock)} ${escapeHtml(p.uom)})</option>`)
      .join('');
    const chosen = goods.find((p) => p.id === productId) || goods[0];
    if (chosen) select.value = chosen.id;
  }
  setFieldValue('adjust_qty', '');
  openModal('stock-adjust-modal');
}

function closeStockAdjustModal() {
  closeModal('stock-adjust-modal');
}

async function saveStockAdjustment() {
  const qty = parseFloat(fieldValue('adjust_qty'));
  if (!Number.isFinite(qty) || qty === 0) {
    alert('Please enter a valid non-zero adjustment quantity (+ to add, - to deduct).');
    return;
  }
  const body = { product_id: fieldValue('adjust_prod_id'), qty_change: qty, reason: fieldValue('adjust_reason') };
  let res;
  try {
    res = await apiAnswer('/api/inventory/adjust', { body });
  } catch (e) {
    if (!cutShort(e)) alert('Failed to save adjustment: ' + e.message);
    return;
  }
  // A refusal (such as a product deleted meanwhile) leaves the dialog open.
  if (!res.ok) return;
  closeStockAdjustModal();
  await loadProducts();
  await showLedgerOf(ledgerPage.productId);  // from its first page: the new entry heads the ledger
  alert('Stock adjustment saved successfully.');
}

registerView('inventory-view', {
  title: 'Inventory Stock Manager',
  load: () => {
    loadProducts();
    loadStockAdjustments();
  },
});

subscribe('products', renderInventoryTable);
subscribe('stockAdjustments', renderStockAdjustments);

registerActions({
  'inventory-search': { input: () => renderInventoryTable() },
  'inventory-status': { change: () => renderInventoryTable() },
  'open-stock-adjust': { click: (el) => openStockAdjustModal(el.dataset.id) },
  'save-stock-adjustment': { click: () => saveStockAdjustment() },
  'stock-ledger-product': { change: (el) => showLedgerOf(el.value) },
  'product-stock-ledger': { click: (el) => showProductLedger(el.dataset.id) },
  'move-ledger-page': { click: (el) => moveLedgerPage(Number(el.dataset.step)) },
});
