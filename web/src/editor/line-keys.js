// The keyboard at the counter: Tab and Enter walk a line's fields and on to
// the next line, Enter completes a partly typed product, Alt+N adds a line.
import { registerActions } from '../actions.js';
import { isDisplayed } from '../dom.js';
import { productsList } from '../state.js';
import { addItemRow, currentLineItems, productOfLine, updateLineItem } from './lines.js';
import { showSavedActions } from './save.js';
import { session } from './session.js';

// Tab at the counter walks product, quantity, price, discount, then the next
// line's product (a new line after the last one that names something);
// Shift+Tab walks back. Enter walks forward the same way, and on the product
// it first completes a partly typed name. A line naming no product of the
// list also walks its HSN/SAC, unit, discount type and rate, and the button
// that adds it to the products.
const LINE_TAB_ORDER = ['line-desc', 'line-qty', 'line-price', 'line-discount'];
const NEW_ITEM_TAB_ORDER = ['line-desc', 'line-hsn', 'line-qty', 'line-uom', 'line-price', 'line-discount',
  'discount-toggle', 'line-rate', 'line-add-product'];

// The fields Tab walks on line `index`, those of its row that are shown.
function tabOrderOf(index) {
  const line = currentLineItems[index];
  const named = line && String(line.description || '').trim();
  const order = named && !productOfLine(line) ? NEW_ITEM_TAB_ORDER : LINE_TAB_ORDER;
  return order.filter((cls) => {
    const field = lineField(index, cls);
    return field && field.offsetParent !== null;
  });
}

export function lineField(index, cls) {
  return document.querySelector(`#items-table-body tr[data-line-index="${index}"] .${cls}`);
}

// The product a partly typed name means: the one named exactly, else the
// first whose name starts with the text, then one with a word starting with
// it, then one holding it anywhere (case ignored).
function bestProductMatch(text) {
  const needle = String(text || '').trim().toLowerCase();
  if (!needle) return undefined;
  const named = productsList.map((p) => ({ p, name: String(p.name || '').toLowerCase() }));
  const tests = [
    (n) => n === needle,
    (n) => n.startsWith(needle),
    (n) => n.split(/\s+/).some((word) => word.startsWith(needle)),
    (n) => n.includes(needle),
  ];
  for (const test of tests) {
    const hit = named.find((entry) => test(entry.name));
    if (hit) return hit.p;
  }
  return undefined;
}

// Enter on a line's product: a partly typed name becomes the product's full
// name, which brings its price, HSN, unit and rate.
function completeLineProduct(index) {
  const line = currentLineItems[index];
  if (!line || productOfLine(line)) return;
  const product = bestProductMatch(line.description);
  if (!product) return;
  session.changed = true;
  showSavedActions(false);
  updateLineItem(line.id, 'description', product.name);
}

function onLineKeydown(event) {
  const enter = event.key === 'Enter' && !event.shiftKey;
  if ((event.key !== 'Tab' && !enter) || event.altKey || event.ctrlKey || event.metaKey) return;
  const row = event.target.closest('tr[data-line-index]');
  if (!row) return;
  const index = Number(row.dataset.lineIndex);
  // Enter on a button of the line presses it.
  if (enter && event.target.tagName === 'BUTTON') return;
  if (enter && event.target.classList.contains('line-desc')) {
    event.preventDefault();
    completeLineProduct(index);
  }
  const order = tabOrderOf(index);
  const step = order.findIndex((cls) => event.target.classList.contains(cls));
  if (step < 0) return;
  if (enter) event.preventDefault();
  let target;
  if (!event.shiftKey) {
    if (step < order.length - 1) target = lineField(index, order[step + 1]);
    else if (index + 1 < currentLineItems.length) target = lineField(index + 1, 'line-desc');
    else if (String(currentLineItems[index].description || '').trim()) {
      event.preventDefault();
      addItemRow();
      return;
    }
  } else if (step > 0) {
    target = lineField(index, order[step - 1]);
  } else if (index > 0) {
    const before = tabOrderOf(index - 1);
    target = lineField(index - 1, before[before.length - 1]);
  }
  if (!target) return;
  event.preventDefault();
  target.focus();
  if (typeof target.select === 'function') target.select();
}

// Alt+N adds a line while the editor shows items.
function onEditorKeydown(event) {
  if (!event.altKey || !(event.code === 'KeyN' || String(event.key).toLowerCase() === 'n')) return;
  if (!isDisplayed(document.getElementById('create-doc-view')) ||
      !isDisplayed(document.getElementById('items-section'))) return;
  event.preventDefault();
  addItemRow();
}

window.addEventListener('keydown', onEditorKeydown);

registerActions({
  'line-keys': { keydown: (el, event) => onLineKeydown(event) },
});
