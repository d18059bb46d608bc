// Barcode labels of the products: how many of each, laid out on an A4 sheet
// of labels or one label per page of a label printer's roll. The bars are
// drawn by the server (libzint) as SVG and placed here; the page's print
// (or Save as PDF) puts them on paper at their size in millimetres.
import { registerActions } from './actions.js';
import { openModal } from './dialogs.js';
import { escapeHtml, fieldValue } from './dom.js';
import { formatMoney, toNumber } from './format.js';
import { productsList } from './state.js';

// Label stock: page size, label size, columns and rows per page, the page's
// margins and the gaps between labels, all in millimetres. A roll prints one
// label per page.
export const LABEL_LAYOUTS = {
  'a4-65': { page: [210, 297], label: [38.1, 21.2], cols: 5, rows: 13, margin: [10.7, 4.7], gap: [2.5, 0] },
  'a4-24': { page: [210, 297], label: [70, 37], cols: 3, rows: 8, margin: [0.5, 0], gap: [0, 0] },
  'roll-50x25': { page: [50, 25], label: [50, 25], cols: 1, rows: 1, margin: [0, 0], gap: [0, 0] },
  'roll-38x25': { page: [38, 25], label: [38, 25], cols: 1, rows: 1, margin: [0, 0], gap: [0, 0] },
};

// Labels asked per product id.
const wanted = new Map();

function labelledProducts() {
  return productsList.filter((p) => String(p.barcode || '').trim());
}

function layout() {
  return LABEL_LAYOUTS[fieldValue('label-layout')] || LABEL_LAYOUTS['a4-65'];
}

function renderProductRows() {
  const body = document.getElementById('label-products-body');
  if (!body) return;
  const products = labelledProducts();
  body.innerHTML = products.length
    ? products.map((p) => `<tr><td class="strong">${escapeHtml(p.name)}</td><td class="mono">${escapeHtml(p.barcode)}</td>
        <td class="num"><input type="number" class="form-control mono num label-count" min="0" step="1" value="${wanted.get(p.id) ?? 1}"
          data-action="label-count" data-id="${escapeHtml(p.id)}" aria-label="Labels of ${escapeHtml(p.name)}"></td></tr>`).join('')
    : '<tr><td colspan="3" class="empty-row">No product has a barcode yet: add one in the product\'s form.</td></tr>';
}

function labelHtml(product, l) {
  const [w, h] = l.label;
  const barWidth = w - 3;
  const barHeight = Math.max(8, h - 9);
  const src = `/api/barcode.svg?code=${encodeURIComponent(product.barcode)}&width_mm=${barWidth}&height_mm=${barHeight}`;
  const price = toNumber(product.mrp) > 0 ? `MRP ${formatMoney(product.mrp)}` : formatMoney(product.price);
  return `<div class="label-cell" style="width:${w}mm;height:${h}mm;padding:1mm 1.5mm">
      <div class="label-name">${escapeHtml(product.name)}</div>
      <img class="label-bars" src="${src}" alt="${escapeHtml(product.barcode)}" style="width:${barWidth}mm;height:${barHeight}mm">
      <div class="label-price">${escapeHtml(price)}</div>
    </div>`;
}

// Draws the labels asked for, page by page.
export function renderLabelSheet() {
  const sheet = document.getElementById('label-sheet');
  if (!sheet) return 0;
  const l = layout();
  const labels = [];
  labelledProducts().forEach((p) => {
    const count = Math.max(0, Math.floor(toNumber(wanted.get(p.id) ?? 1)));
    for (let i = 0; i < count; i++) labels.push(p);
  });
  const perPage = l.cols * l.rows;
  const pages = [];
  for (let i = 0; i < labels.length; i += perPage) pages.push(labels.slice(i, i + perPage));
  const [pw, ph] = l.page;
  sheet.innerHTML = pages.map((page) => `
    <div class="label-page label-sheet" style="width:${pw}mm;height:${ph}mm;box-sizing:border-box;padding:${l.margin[0]}mm ${l.margin[1]}mm;
      grid-template-columns:repeat(${l.cols}, ${l.label[0]}mm);grid-auto-rows:${l.label[1]}mm;column-gap:${l.gap[0]}mm;row-gap:${l.gap[1]}mm">
      ${page.map((p) => labelHtml(p, l)).join('')}
    </div>`).join('');
  const note = document.getElementById('label-note');
  if (note) note.textContent = `${labels.length} label${labels.length === 1 ? '' : 's'} on ${pages.length} page${pages.length === 1 ? '' : 's'}`;
  return labels.length;
}

export function openLabels() {
  renderProductRows();
  renderLabelSheet();
  openModal('labels-modal');
}

// The print takes the label stock's page size; resolves once every label's
// bars are drawn, so nothing prints half loaded.
export async function prepareLabelPrint() {
  const [pw, ph] = layout().page;
  let style = document.getElementById('print-page-size');
  if (!style) {
    style = document.createElement('style');
    style.id = 'print-page-size';
    document.head.appendChild(style);
  }
  style.textContent = `@media print { @page { size: ${pw}mm ${ph}mm; margin: 0; } }`;
  document.body.dataset.printReport = 'labels';
  const images = Array.from(document.querySelectorAll('#label-sheet img'));
  await Promise.all(images.map((img) => (img.complete ? null : new Promise((done) => {
    img.addEventListener('load', done, { once: true });
    img.addEventListener('error', done, { once: true });
  }))));
}

async function printLabels() {
  if (!renderLabelSheet()) return;
  await prepareLabelPrint();
  window.addEventListener('afterprint', () => { delete document.body.dataset.printReport; }, { once: true });
  window.print();
}

registerActions({
  'open-labels': { click: () => openLabels() },
  'label-layout': { change: () => renderLabelSheet() },
  'label-count': {
    input: (el) => {
      wanted.set(el.dataset.id, Math.max(0, Math.floor(toNumber(el.value))));
      renderLabelSheet();
    },
  },
  'print-labels': { click: () => printLabels() },
});
