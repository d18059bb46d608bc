// The server computes every line's tax and the totals: each change of the
// form posts the document to /api/calculate and the newest answer is shown.
import { registerActions } from '../actions.js';
import { apiRequest, cutShort } from '../api.js';
import { isDisplayed, setText, showElement } from '../dom.js';
import { clearFieldErrors, showFieldError } from '../fields.js';
import { formatMoney, toNumber } from '../format.js';
import { interStateHeads, stateTaxName } from '../gst.js';
import { openPrintPreview, savePrintedPdf } from '../print.js';
import { showBillPaymentFigures } from './bill-payment.js';
import { buildDocumentObjectFromForm } from './form.js';
import { currentLineItems, showLineTotals } from './lines.js';
import { rememberComputedTax } from './supply-fields.js';
import { isPaymentType } from './types.js';

// Every calculation request takes the next number; an answer is shown only if
// no newer request was sent meanwhile, so the figures always belong to the
// latest state of the form.
let calculationSeq = 0;

// The lines by rate; a rate's total tax takes in its cess.
function renderTaxBreakup(lines) {
  const body = document.getElementById('voucher-tax-breakup-body');
  if (!body) return;
  const slabs = new Map();
  lines.forEach((line) => {
    const rate = toNumber(line.tax_rate);
    const slab = slabs.get(rate) || { taxable: 0, cgst: 0, sgst: 0, igst: 0, cess: 0 };
    slab.cess += toNumber(line.cess_amount);
    slab.taxable += toNumber(line.taxable_value);
    slab.cgst += toNumber(line.cgst_amount);
    slab.sgst += toNumber(line.sgst_amount);
    slab.igst += toNumber(line.igst_amount);
    slabs.set(rate, slab);
  });
  if (!slabs.size) {
    body.innerHTML = '<tr><td colspan="6" class="empty-cell">No items entered yet</td></tr>';
    return;
  }
  body.innerHTML = Array.from(slabs.keys()).sort((a, b) => a - b).map((rate) => {
    const s = slabs.get(rate);
    return `<tr><td>GST @ ${rate}%</td><td class="num amount">${formatMoney(s.taxable)}</td>` +
      `<td class="num amount">${formatMoney(s.cgst)}</td><td class="num amount">${formatMoney(s.sgst)}</td>` +
      `<td class="num amount">${formatMoney(s.igst)}</td>` +
      `<td class="num amount">${formatMoney(s.cgst + s.sgst + s.igst + s.cess)}</td></tr>`;
  }).join('');
}

function showCalculation(result) {
  result.items.forEach((answered) => {
    const line = currentLineItems.find((l) => l.id === answered.id);
    if (line) {
      line.total = answered.total;
      line.taxable_value = answered.taxable_value;
    }
  });
  showLineTotals();

  setText('calc-subtotal', formatMoney(result.total_taxable));
  setText('calc-roundoff', formatMoney(result.round_off));
  setText('calc-grandtotal', formatMoney(result.grand_total));
  setText('calc-words', result.amount_in_words || '');

  // The heads the server taxed the document with: an export under bond shows IGST at 0.
  const interState = interStateHeads(result);
  const stateTax = stateTaxName(result);
  setText('lbl-sgst', stateTax + ':');
  setText('th-sgst', stateTax + ' (₹)');
  showElement('cgst-row', !interState);
  showElement('sgst-row', !interState);
  showElement('igst-row', interState);
  const cess = toNumber(result.total_cess);
  showElement('cess-row', cess !== 0);
  setText('calc-cess', formatMoney(cess));
  rememberComputedTax(result);
  if (interState) {
    setText('calc-igst', formatMoney(result.total_igst));
  } else {
    setText('calc-cgst', formatMoney(result.total_cgst));
    setText('calc-sgst', formatMoney(result.total_sgst));
  }
  const badge = document.getElementById('tax-supply-badge');
  if (badge) {
    badge.textContent = interState ? 'Inter-State (IGST)' : `Intra-State (CGST + ${stateTax})`;
    badge.className = interState ? 'badge badge-warning' : 'badge badge-issued';
  }
  renderTaxBreakup(result.items);
  showBillPaymentFigures(result);
}

export async function triggerCalculation(openPreview = false) {
  const doc = buildDocumentObjectFromForm('Issued');
  const seq = ++calculationSeq;
  // A payment has no lines to compute; only its preview asks (for the amount in words).
  if (isPaymentType(doc.doc_type) && !openPreview) return;

  let result;
  try {
    result = await apiRequest('/api/calculate', doc);
    if (!result || !Array.isArray(result.items)) throw new Error('the calculation answer has no items');
  } catch (e) {
    if (cutShort(e)) return;
    if (seq === calculationSeq && showRefusalAtField(e.message)) return;
    console.error('Failed to calculate document:', e);
    return;
  }
  if (seq !== calculationSeq) return; // a newer request is on its way

  clearFieldErrors(document.getElementById('items-table-body'));
  showCalculation(result);
  if (openPreview) {
    openPrintPreview(result);
  }
}

// Save as PDF from the editor: the preview is drawn from the server's figures, then saved.
async function saveEditorPdf() {
  await triggerCalculation(true);
  if (isDisplayed(document.getElementById('print-modal'))) savePrintedPdf();
}

// The line fields a refusal may name, and the box of each in a line's row.
const LINE_FIELD_BOXES = {
  qty: '.line-qty', price: '.line-price', discount: '.line-discount', tax_rate: '.line-rate', cess_rate: '.line-cess',
};

// Puts a refusal of the server next to the field it names ("Line 2: qty must
// not be negative", "Number INV-0003 is already used ..."); answers whether
// it named one.
export function showRefusalAtField(message) {
  const text = String(message || '');
  const line = /^Line (\d+): (\w+)/.exec(text);
  if (line && LINE_FIELD_BOXES[line[2]]) {
    const box = document.querySelector(
      `#items-table-body tr[data-line-index="${Number(line[1]) - 1}"] ${LINE_FIELD_BOXES[line[2]]}`);
    showFieldError(box, text);
    return !!box;
  }
  if (text.startsWith('Number ')) {
    showFieldError(document.getElementById('doc_invoice_number'), text);
    return true;
  }
  // A delivery or dispatch address the server refused: its field, with the addresses opened.
  const address = /^(ship_to|dispatch_from)(?:\.(pin_code|state_code)|: GSTIN)/.exec(text);
  if (address) {
    const suffix = { pin_code: 'pin', state_code: 'state' }[address[2]] || 'gstin';
    const details = document.getElementById('grp-addresses');
    if (details) details.open = true;
    showFieldError(document.getElementById(`${address[1]}_${suffix}`), text);
    return true;
  }
  if (text.startsWith('GSTIN ')) {
    showFieldError(document.getElementById('party_gstin'), text);
    return true;
  }
  // A month whose return is marked filed: the refusal says what to do instead.
  if (text.includes(' is marked filed')) {
    showFieldError(document.getElementById('doc_date'), text);
    return true;
  }
  return false;
}

registerActions({
  'preview-document': { click: () => triggerCalculation(true) },
  'save-document-pdf': { click: () => saveEditorPdf() },
});
