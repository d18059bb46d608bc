// Document print layout: one sheet built from a document and the company
// that issued it. Item-bearing types get the items table (with each line's
// discount), the tax summary by rate and the totals; the two payment types
// print as a receipt.
import { escapeHtml } from './dom.js';
import { formatAmount, formatDate, formatMoney, toNumber } from './format.js';
import { interStateHeads, stateTaxName } from './gst.js';
import { paymentModeName } from './payment-modes.js';
import { INDIAN_STATES, stateEntryOfCode } from './states.js';
import { activeCompanyId, companiesList, currentProfile } from './state.js';
import { gstUnitCode } from './units.js';

export const PRINT_TITLES = {
  sale_invoice: 'TAX INVOICE',
  purchase_invoice: 'PURCHASE BILL',
  quotation: 'QUOTATION / ESTIMATE',
  delivery_challan: 'DELIVERY CHALLAN',
  proforma: 'PROFORMA INVOICE',
  purchase_order: 'PURCHASE ORDER',
  sale_order: 'SALE ORDER',
  job_work: 'JOB WORK CHALLAN',
  credit_note: 'CREDIT NOTE',
  debit_note: 'DEBIT NOTE',
  inward_payment: 'PAYMENT RECEIPT (VOUCHER)',
  outward_payment: 'PAYMENT VOUCHER',
  supplier_credit_note: "SUPPLIER'S CREDIT NOTE",
  supplier_debit_note: "SUPPLIER'S DEBIT NOTE",
  self_invoice: 'SELF INVOICE (REVERSE CHARGE)',
  rcm_payment_voucher: 'PAYMENT VOUCHER (REVERSE CHARGE)',
};

// A sale invoice is titled by what its lines supply, as the server tells
// (`bill_kind`): only nil-rated, exempt or non-GST lines make a bill of
// supply, some of them beside taxable lines an invoice-cum-bill of supply.
const BILL_KIND_TITLES = {
  bill_of_supply: 'BILL OF SUPPLY',
  invoice_cum_bill: 'INVOICE-CUM-BILL OF SUPPLY',
};

export function printTitle(doc) {
  if (doc.doc_type === 'sale_invoice' && BILL_KIND_TITLES[doc.bill_kind]) return BILL_KIND_TITLES[doc.bill_kind];
  return PRINT_TITLES[doc.doc_type] || 'TAX INVOICE';
}

// What a line that bears no GST says it is, by the server's `line_kinds`:
// beside its description, and in short in the rate column.
const LINE_KIND_NAMES = { nil: 'Nil rated', exempt: 'Exempt', non_gst: 'Non-GST supply' };
const LINE_KIND_RATES = { nil: 'Nil', exempt: 'Exempt', non_gst: 'Non-GST' };

function lineKind(doc, index) {
  const kinds = Array.isArray(doc.line_kinds) ? doc.line_kinds : [];
  return kinds[index] || 'taxable';
}

// Documents that carry GST and so state whether tax is payable on reverse charge.
const TAX_INVOICE_TYPES = ['sale_invoice', 'purchase_invoice', 'credit_note', 'debit_note', 'supplier_credit_note',
  'supplier_debit_note', 'self_invoice', 'rcm_payment_voucher'];

// Documents a customer pays from: they carry the UPI QR code.
const UPI_QR_TYPES = ['sale_invoice', 'proforma'];

export const PRINT_WATERMARKS = { Draft: 'DRAFT', Cancelled: 'CANCELLED' };

// Logo and signature are stored as data URLs; anything else (a remote
// address, a script URL, stray text) is treated as no image.
export function safeImageSource(value) {
  const text = typeof value === 'string' ? value.trim() : '';
  return /^data:image\/[a-z0-9.+-]+[;,]/i.test(text) ? text : '';
}

export function isPaymentDocument(doc) {
  return doc.doc_type === 'inward_payment' || doc.doc_type === 'outward_payment';
}

// Whether the server answered a bill's balance (sale invoices, purchase bills, debit notes).
export function hasBalance(doc) {
  return doc.balance_due !== undefined && doc.balance_due !== null;
}

// What is still to be paid on a document: a bill's balance after receipts and
// notes as the server computed it, else grand total less the payment received.
export function amountDue(doc) {
  if (hasBalance(doc)) return Math.max(0, toNumber(doc.balance_due));
  return Math.max(0, toNumber(doc.grand_total) - toNumber(doc.payment_received));
}

// An issued bill with nothing left to pay.
export function paidInFull(doc) {
  return hasBalance(doc) && doc.status === 'Issued' && amountDue(doc) < 0.005 && toNumber(doc.grand_total) > 0;
}

// The payments made on the bill at the counter, by mode, with the cash
// tendered and the change.
function printPaymentRows(doc, row) {
  const payments = Array.isArray(doc.payments) ? doc.payments : [];
  let out = payments.map((p) => row(`Paid by ${escapeHtml(paymentModeName(p.mode))}` +
    `${p.reference ? ' (' + escapeHtml(p.reference) + ')' : ''}:`, formatMoney(p.amount))).join('');
  if (toNumber(doc.amount_tendered) > 0) {
    out += row('Cash Tendered:', formatMoney(doc.amount_tendered)) + row('Change:', formatMoney(doc.change_due));
  }
  return out;
}

// The number as printed and shared: a draft has none yet.
export function documentNumberText(doc) {
  return doc.invoice_number || (doc.status === 'Draft' ? 'Draft' : '');
}

function printMetaRow(label, value, strong) {
  return `<div class="inv-meta-row"><span>${label}</span>` +
    `<span class="${strong ? 'inv-strong' : ''}">${escapeHtml(value)}</span></div>`;
}

// "Pune - 411004": a company's or party's city and PIN code, where it has them.
function placeLine(record) {
  return [record.city, record.pin_code].map((v) => String(v || '').trim()).filter(Boolean).join(' - ');
}

export function printCompanyHeader(profile) {
  const logo = safeImageSource(profile.logo);
  return `
    <div class="inv-company">
      <div class="inv-company-left">
        ${logo ? `<img class="inv-logo" src="${escapeHtml(logo)}" alt="">` : ''}
        <div>
          <h2 class="inv-company-name">${escapeHtml(profile.company_name || 'Business Name')}</h2>
          <div>${escapeHtml(profile.business_address)}</div>
          ${placeLine(profile) ? `<div>${escapeHtml(placeLine(profile))}</div>` : ''}
          <div>Phone: +91 ${escapeHtml(profile.company_phone)} | Email: ${escapeHtml(profile.company_email)}</div>
        </div>
      </div>
      <div class="inv-company-right">
        <div class="inv-gstin">GSTIN: ${escapeHtml(profile.gstin)}</div>
        <div>PAN: ${escapeHtml(profile.pan)}</div>
        <div>State: ${escapeHtml(profile.state_name)} (${escapeHtml(profile.state_code)})</div>
      </div>
    </div>`;
}

// The rows of the document block beside the party: number, date and what the
// kind of document needs (due date, the original invoice of a note, reverse charge).
function printMetaRows(doc) {
  const note = doc.doc_type === 'credit_note' || doc.doc_type === 'debit_note';
  const rows = [['Doc No:', documentNumberText(doc), true], ['Date:', formatDate(doc.date), true]];
  if (isPaymentDocument(doc)) return rows;
  // A bill paid in full is due on no date.
  if (!paidInFull(doc)) rows.push(['Due Date:', doc.due_date ? formatDate(doc.due_date) : '', false]);
  if (note) {
    rows.push(['Original Invoice No:', doc.ref_doc_no, true]);
    rows.push(['Original Invoice Date:', doc.ref_doc_date ? formatDate(doc.ref_doc_date) : '', false]);
    rows.push(['Reason:', doc.reason, false]);
  } else {
    rows.push(['Reference No:', doc.ref_doc_no, false]);
  }
  rows.push(['Vehicle No:', doc.vehicle_no, false]);
  rows.push(['Transporter:', doc.dispatch_through, false]);
  rows.push(['Transporter ID:', doc.transport_id, false]);
  rows.push(['E-Way Bill No:', doc.eway_bill?.number, true]);
  rows.push(['E-Way Bill Valid Until:', doc.eway_bill?.valid_until, false]);
  if (TAX_INVOICE_TYPES.includes(doc.doc_type)) {
    rows.push(['Tax payable on reverse charge:', doc.reverse_charge ? 'Yes' : 'No', true]);
  }
  return rows.filter(([, value]) => value);
}

export function printPartyBlock(doc) {
  const supplierSide = doc.doc_type === 'purchase_invoice' || doc.doc_type === 'outward_payment';
  let caption;
  if (doc.doc_type === 'inward_payment') caption = 'Received From:';
  else if (doc.doc_type === 'outward_payment') caption = 'Paid To:';
  else caption = supplierSide ? 'Paid / Vendor To (Supplier):' : 'Billed To (Customer):';
  const payment = isPaymentDocument(doc);
  const place = payment
    ? '' : `<div>Place of Supply: <strong>${escapeHtml(doc.place_of_supply)}</strong></div>`;
  const state = payment ? '' : partyStateText(doc);
  return `
    <div class="inv-parties">
      <div class="inv-party">
        <div class="inv-caption">${caption}</div>
        <div class="inv-party-name">${escapeHtml(doc.customer_name)}</div>
        <div class="inv-address">${multiline(doc.customer_address)}</div>
        ${state ? `<div>State: ${escapeHtml(state)}</div>` : ''}
        <div>Phone: ${escapeHtml(doc.customer_phone || 'N/A')}</div>
        <div>GSTIN: <strong>${escapeHtml(doc.customer_gstin || 'Unregistered / Consumer')}</strong></div>
        ${place}
      </div>
      <div class="inv-meta">
        ${printMetaRows(doc).map(([label, value, strong]) => printMetaRow(label, value, strong)).join('')}
      </div>
    </div>
    ${payment ? '' : printAddressBlocks(doc)}
    ${payment ? '' : printExportBlock(doc)}`;
}

function multiline(text) {
  return escapeHtml(text || '').replace(/\r?\n/g, '<br>');
}

// "Maharashtra (27)": the party's state as the document names it, else its code.
function stateNameOfCode(code) {
  const entry = stateEntryOfCode(code);
  return entry ? entry.replace(/\s*\(\s*(\d{2})\s*\)\s*$/, ' ($1)') : '';
}

function partyStateText(doc) {
  const named = String(doc.customer_state || '').trim();
  const entry = named && INDIAN_STATES.find((s) => s === named);
  if (entry) return stateNameOfCode(/\((\s*\d{2}\s*)\)/.exec(entry)[1].trim());
  if (/^\d{2}$/.test(doc.customer_state_code || '')) return stateNameOfCode(doc.customer_state_code);
  return named;
}

function addressFilled(address) {
  return !!address && ['name', 'gstin', 'address', 'city', 'pin_code', 'state_code']
    .some((key) => String(address[key] || '').trim() !== '');
}

function addressLines(address) {
  const place = placeLine(address);
  const state = stateNameOfCode(address.state_code);
  return [
    address.name ? `<div class="inv-party-name">${escapeHtml(address.name)}</div>` : '',
    address.address ? `<div>${multiline(address.address)}</div>` : '',
    place ? `<div>${escapeHtml(place)}</div>` : '',
    state ? `<div>State: ${escapeHtml(state)}</div>` : '',
    address.gstin ? `<div>GSTIN: <strong>${escapeHtml(address.gstin)}</strong></div>` : '',
  ].join('');
}

// The delivery (ship-to) and dispatch-from addresses, where the document has them.
function printAddressBlocks(doc) {
  const shipTo = addressFilled(doc.ship_to);
  const dispatch = addressFilled(doc.dispatch_from);
  // An invoice to an unregistered buyer of ₹50,000 or more taxable value
  // names the address of delivery, the buyer's own when no other is given
  // (the server says which invoices: `names_recipient_address`).
  const unregisteredLarge = doc.names_recipient_address === true;
  if (!shipTo && !dispatch && !unregisteredLarge) return '';
  const blocks = [];
  if (shipTo) {
    blocks.push(`<div class="inv-address-block"><div class="inv-caption">Ship To (Address of Delivery):</div>${addressLines(doc.ship_to)}</div>`);
  } else if (unregisteredLarge) {
    blocks.push('<div class="inv-address-block"><div class="inv-caption">Ship To (Address of Delivery):</div>' +
      '<div>Same as the recipient\'s address above</div></div>');
  }
  if (dispatch) {
    blocks.push(`<div class="inv-address-block"><div class="inv-caption">Dispatch From:</div>${addressLines(doc.dispatch_from)}</div>`);
  }
  return `<div class="inv-addresses">${blocks.join('')}</div>`;
}

const EXPORT_ENDORSEMENTS = {
  export: {
    WOPAY: 'SUPPLY MEANT FOR EXPORT UNDER BOND OR LETTER OF UNDERTAKING WITHOUT PAYMENT OF INTEGRATED TAX',
    WPAY: 'SUPPLY MEANT FOR EXPORT ON PAYMENT OF INTEGRATED TAX',
  },
  sez: {
    WOPAY: 'SUPPLY MEANT FOR SEZ UNIT OR DEVELOPER FOR AUTHORISED OPERATIONS UNDER BOND OR LETTER OF UNDERTAKING WITHOUT PAYMENT OF INTEGRATED TAX',
    WPAY: 'SUPPLY MEANT FOR SEZ UNIT OR DEVELOPER FOR AUTHORISED OPERATIONS ON PAYMENT OF INTEGRATED TAX',
  },
};

// An export's (or SEZ supply's) endorsement, and for an export its
// destination, shipping bill and foreign value.
function printExportBlock(doc) {
  const texts = EXPORT_ENDORSEMENTS[doc.supply_class];
  if (!texts) return doc.supply_class === 'deemed_export' ? '<div class="inv-endorsement">DEEMED EXPORT</div>' : '';
  const endorsement = texts[doc.export_type === 'WOPAY' ? 'WOPAY' : 'WPAY'];
  const rows = [];
  if (doc.supply_class === 'export') {
    rows.push(['Country of Destination:', doc.export_country]);
    rows.push(['Shipping Bill No:', doc.shipping_bill_no]);
    rows.push(['Shipping Bill Date:', doc.shipping_bill_date ? formatDate(doc.shipping_bill_date) : '']);
    rows.push(['Port Code:', doc.port_code]);
    if (doc.export_currency || toNumber(doc.foreign_value)) {
      rows.push(['Invoice Value in Foreign Currency:',
        `${doc.export_currency || ''} ${toNumber(doc.foreign_value) ? formatAmount(doc.foreign_value) : ''}`.trim()]);
    }
  }
  const shown = rows.filter(([, value]) => value);
  return `
    <div class="inv-export">
      <div class="inv-endorsement">${escapeHtml(endorsement)}</div>
      ${shown.length ? `<div class="inv-export-rows">${shown.map(([label, value]) =>
        `<span><span class="inv-export-label">${label}</span> <strong>${escapeHtml(value)}</strong></span>`).join('')}</div>` : ''}
    </div>`;
}

export function printReceipt(doc) {
  const received = doc.doc_type === 'inward_payment';
  return `
    <div class="inv-payment">
      <div class="inv-payment-box">
        <div class="inv-payment-heading">${received ? 'Receipt' : 'Payment'} Particulars</div>
        <div class="inv-payment-grid">
          <div>${received ? 'Received From:' : 'Paid To:'}</div><div><strong>${escapeHtml(doc.customer_name)}</strong></div>
          <div>Amount ${received ? 'Received' : 'Paid'}:</div><div><strong>${formatMoney(doc.grand_total)}</strong></div>
          <div>Amount in Words:</div><div class="inv-words">${escapeHtml(doc.amount_in_words)}</div>
          <div>Payment Mode:</div><div><strong>${escapeHtml(doc.payment_mode || doc.payment_type || 'Bank Transfer')}</strong></div>
          <div>Cheque / UTR No:</div><div>${escapeHtml(doc.cheque_utr_no || 'N/A')}</div>
          <div>Against Invoice:</div><div>${escapeHtml(doc.ref_doc_no || 'On Account')}</div>
        </div>
        ${doc.notes ? `<div class="inv-remarks">Remarks: ${escapeHtml(doc.notes)}</div>` : ''}
      </div>
    </div>`;
}

// A line's discount in rupees: what separates quantity × rate from the taxable value.
function lineDiscount(line) {
  return Math.max(0, toNumber(line.qty) * toNumber(line.price) - toNumber(line.taxable_value));
}

export function printItemsTable(doc) {
  const rows = (Array.isArray(doc.items) ? doc.items : []).map((line, i) => {
    const kind = LINE_KIND_NAMES[lineKind(doc, i)];
    const rate = LINE_KIND_RATES[lineKind(doc, i)] || `${escapeHtml(String(line.tax_rate ?? 0))}%`;
    const cess = toNumber(line.cess_amount) ? `<div class="inv-line-cess">Cess: ${formatAmount(line.cess_amount)}</div>` : '';
    return `
        <tr>
          <td class="c">${i + 1}</td>
          <td class="inv-desc">${escapeHtml(line.description)}${kind ? ` <span class="inv-line-kind">(${kind})</span>` : ''}${cess}</td>
          <td class="c">${escapeHtml(line.hsn_sac || '-')}</td>
          <td class="r">${escapeHtml(String(line.qty ?? ''))}</td>
          <td class="c">${escapeHtml(gstUnitCode(line.uom))}</td>
          <td class="r">${formatAmount(line.price)}</td>
          <td class="r">${formatAmount(lineDiscount(line))}</td>
          <td class="r">${formatAmount(line.taxable_value)}</td>
          <td class="c inv-rate">${rate}</td>
          <td class="r inv-strong">${formatAmount(line.total)}</td>
        </tr>`;
  }).join('');
  return `
    <table class="inv-items">
      <thead>
        <tr>
          <th style="width:24px" class="c">#</th>
          <th class="l">Description of Goods / Services</th>
          <th style="width:58px" class="c">HSN/SAC</th>
          <th style="width:42px" class="r">Qty</th>
          <th style="width:36px" class="c">Unit</th>
          <th style="width:64px" class="r">Rate (₹)</th>
          <th style="width:84px" class="r">Discount (₹)</th>
          <th style="width:76px" class="r">Taxable (₹)</th>
          <th style="width:40px" class="c">GST%</th>
          <th style="width:76px" class="r">Total (₹)</th>
        </tr>
      </thead>
      <tbody>${rows}</tbody>
    </table>`;
}

// The lines grouped by GST rate, lowest rate first, with the taxes of each group.
// Non-GST lines are outside the tax and stay out of it.
function taxSlabs(doc) {
  const slabs = new Map();
  (Array.isArray(doc.items) ? doc.items : []).forEach((line, i) => {
    if (lineKind(doc, i) === 'non_gst') return;
    const rate = toNumber(line.tax_rate);
    const slab = slabs.get(rate) || { rate, taxable: 0, cgst: 0, sgst: 0, igst: 0, cess: 0 };
    slab.cess += toNumber(line.cess_amount);
    slab.taxable += toNumber(line.taxable_value);
    slab.cgst += toNumber(line.cgst_amount);
    slab.sgst += toNumber(line.sgst_amount);
    slab.igst += toNumber(line.igst_amount);
    slabs.set(rate, slab);
  });
  return Array.from(slabs.values()).sort((a, b) => a.rate - b.rate);
}

export function printTaxSummary(doc) {
  const slabs = taxSlabs(doc);
  if (!slabs.length) return '';
  const interState = interStateHeads(doc);
  const withCess = toNumber(doc.total_cess) !== 0;
  const stateTax = stateTaxName(doc);
  const half = (rate) => `${+(rate / 2).toFixed(3)}%`;
  const pair = (shown, rate, amount) => (shown
    ? `<td class="c">${rate}</td><td class="r">${formatAmount(amount)}</td>`
    : '<td class="c">-</td><td class="r">-</td>');
  const row = (s) => `
        <tr>
          <td class="c">${+s.rate.toFixed(3)}%</td>
          <td class="r">${formatAmount(s.taxable)}</td>
          ${pair(!interState, half(s.rate), s.cgst)}
          ${pair(!interState, half(s.rate), s.sgst)}
          ${pair(interState, `${+s.rate.toFixed(3)}%`, s.igst)}
          ${withCess ? `<td class="r">${formatAmount(s.cess)}</td>` : ''}
          <td class="r">${formatAmount(s.cgst + s.sgst + s.igst + s.cess)}</td>
        </tr>`;
  return `
    <table class="inv-tax-summary">
      <thead>
        <tr>
          <th rowspan="2" class="c">GST Rate</th><th rowspan="2" class="r">Taxable Value (₹)</th>
          <th colspan="2" class="c">CGST</th><th colspan="2" class="c">${stateTax}</th>
          <th colspan="2" class="c">IGST</th>${withCess ? '<th rowspan="2" class="r">Cess (₹)</th>' : ''}<th rowspan="2" class="r">Total Tax (₹)</th>
        </tr>
        <tr>
          <th class="c">Rate</th><th class="r">Amount (₹)</th><th class="c">Rate</th><th class="r">Amount (₹)</th>
          <th class="c">Rate</th><th class="r">Amount (₹)</th>
        </tr>
      </thead>
      <tbody>${slabs.map(row).join('')}</tbody>
      <tfoot>
        <tr>
          <td class="c">Total</td><td class="r">${formatAmount(doc.total_taxable)}</td>
          <td></td><td class="r">${formatAmount(doc.total_cgst)}</td>
          <td></td><td class="r">${formatAmount(doc.total_sgst)}</td>
          <td></td><td class="r">${formatAmount(doc.total_igst)}</td>
          ${withCess ? `<td class="r">${formatAmount(doc.total_cess)}</td>` : ''}
          <td class="r">${formatAmount(doc.total_tax)}</td>
        </tr>
      </tfoot>
    </table>`;
}

// The e-invoice's registration: IRN, acknowledgement number and date, and
// the QR code the server draws from the portal's signed QR text.
export function printEinvoiceBlock(doc) {
  const e = doc.einvoice || {};
  if (!e.irn || !doc.id) return '';
  const cancelled = e.status === 'cancelled' ? ' <strong>(IRN cancelled)</strong>' : '';
  return `
    <div class="inv-einvoice">
      <div class="inv-einvoice-text">
        <div>IRN: <span class="mono">${escapeHtml(e.irn)}</span>${cancelled}</div>
        <div>Ack No: <strong>${escapeHtml(e.ack_no)}</strong></div>
        <div>Ack Date: <strong>${escapeHtml(e.ack_date)}</strong></div>
      </div>
      <img class="inv-einvoice-qr" src="/api/documents/${encodeURIComponent(doc.id)}/einvoice-qr.svg" alt="E-invoice QR code">
    </div>`;
}

// The UPI QR code of a stored document that the customer pays from, while
// something is due and the company has a UPI id; the server draws it.
function printUpiQr(doc, profile) {
  if (!UPI_QR_TYPES.includes(doc.doc_type) || !doc.id || !profile.upi_id) return '';
  // Nobody is asked to pay a draft or a cancelled document.
  if (doc.status === 'Cancelled' || doc.status === 'Draft' || !(amountDue(doc) >= 0.01)) return '';
  return `
        <figure class="inv-upi">
          <img class="inv-upi-qr" src="/api/documents/${encodeURIComponent(doc.id)}/upi-qr.svg" alt="UPI QR code">
          <figcaption>Scan to pay with any UPI app</figcaption>
        </figure>`;
}

// Amount paid and balance due of an issued bill, when something was paid or adjusted.
function printBalanceRows(doc, row) {
  if (!hasBalance(doc) || doc.status === 'Draft' || doc.status === 'Cancelled') return '';
  const due = amountDue(doc);
  const payments = printPaymentRows(doc, row);
  if (paidInFull(doc)) {
    const by = doc.paid_by ? ` (${escapeHtml(doc.paid_by)})` : '';
    return payments + row('Status:', `Paid${by}`, 'inv-strong inv-paid');
  }
  if (Math.abs(due - toNumber(doc.grand_total)) < 0.005) return payments;
  return payments + row('Amount Paid:', formatMoney(doc.amount_paid)) +
    row('Balance Due:', formatMoney(due), 'inv-strong inv-balance-due');
}

export function printSummary(doc, profile) {
  const interState = interStateHeads(doc);
  const row = (label, text, cls = '') =>
    `<div class="inv-sum-row ${cls}"><span>${label}</span><span>${text}</span></div>`;
  const stateTax = stateTaxName(doc);
  const taxes = interState
    ? row('Integrated GST (IGST):', formatMoney(doc.total_igst))
    : row('Central GST (CGST):', formatMoney(doc.total_cgst)) +
      row(`${stateTax === 'UTGST' ? 'Union Territory' : 'State'} GST (${stateTax}):`, formatMoney(doc.total_sgst));
  const cess = toNumber(doc.total_cess) ? row('Compensation Cess:', formatMoney(doc.total_cess)) : '';
  return `
    <div class="inv-summary">
      <div class="inv-summary-left">
        <div class="inv-bank">
          <div class="inv-bank-text">
            <div class="inv-strong">Bank &amp; Payment Details:</div>
            <div>${escapeHtml(doc.bank_details || 'N/A')}</div>
          </div>
          ${printUpiQr(doc, profile)}
        </div>
        <div class="inv-strong inv-words-label">Amount in Words:</div>
        <div class="inv-words">${escapeHtml(doc.amount_in_words)}</div>
      </div>
      <div class="inv-summary-right">
        ${row('Total Taxable Amount:', formatMoney(doc.total_taxable), 'inv-bold-amount')}
        ${taxes}
        ${cess}
        ${row('Total GST Tax:', formatMoney(doc.total_tax), 'inv-strong')}
        ${row('Round Off:', formatMoney(doc.round_off))}
        ${row('Grand Total:', formatMoney(doc.grand_total), 'inv-grand')}
        ${printBalanceRows(doc, row)}
      </div>
    </div>`;
}

export function printFooter(doc, profile) {
  const signature = safeImageSource(profile.signature);
  let terms = '';
  if (!isPaymentDocument(doc)) {
    const text = doc.terms_conditions
      ? escapeHtml(doc.terms_conditions).replace(/\r?\n/g, '<br>')
      : 'Goods once sold will not be returned.';
    terms = `
      <div class="inv-terms">
        <div class="inv-strong">Terms &amp; Conditions:</div>
        <div class="inv-terms-text">${text}</div>
      </div>`;
  }
  return `
    <div class="inv-footer">
      ${terms || '<div class="inv-terms"></div>'}
      <div class="inv-sign">
        <div class="inv-for">For ${escapeHtml(profile.company_name || 'Business Name')}</div>
        ${signature ? `<img class="inv-signature" src="${escapeHtml(signature)}" alt="">` : '<div class="inv-sign-space"></div>'}
        <div class="inv-signatory">Authorized Signatory</div>
      </div>
    </div>`;
}

// The company a document was issued by, whichever is active now.
export function issuingCompany(doc) {
  const own = doc.company_id && doc.company_id !== activeCompanyId &&
    companiesList.find((c) => c.id === doc.company_id);
  return own || currentProfile || {};
}
