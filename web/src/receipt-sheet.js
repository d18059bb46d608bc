// The thermal receipt: a tax invoice or bill of supply laid out for an 80 mm
// or 58 mm roll, one column that reads at the printer's width, with what the
// invoice rules ask of a bill (supplier, number and date, recipient where
// asked, each line's HSN, quantity and unit, value, taxable value, rate and
// tax, place of supply, reverse charge, total in words) and the UPI QR of
// what is still due.
import { escapeHtml } from './dom.js';
import { formatAmount, formatDate, formatMoney, toNumber } from './format.js';
import { stateTaxName } from './gst.js';
import { amountDue, documentNumberText, hasBalance } from './print-sheet.js';
import { gstUnitCode } from './units.js';

// The widths a receipt is printed at, as the company picks them.
export const RECEIPT_FORMATS = ['80mm', '58mm'];

// The printable width of each roll (the printer keeps a margin on both sides).
export const RECEIPT_WIDTH_MM = { '80mm': 80, '58mm': 58 };

// An unregistered recipient's address is printed from this bill value on.
const UNREGISTERED_ADDRESS_FROM = 50000;

// Lines whose supply bears no GST make a bill of supply.
const UNTAXED_KINDS = ['nil', 'exempt', 'non_gst'];

export function isBillOfSupply(doc) {
  if (doc.doc_type === 'bill_of_supply') return true;
  const items = Array.isArray(doc.items) ? doc.items : [];
  return doc.doc_type === 'sale_invoice' && items.length > 0 && toNumber(doc.total_tax) === 0 &&
    items.every((line) => UNTAXED_KINDS.includes(line.supply_kind) || toNumber(line.tax_rate) === 0);
}

const money = formatMoney;
const amount = formatAmount;

function row(label, value, cls = '') {
  return `<div class="rc-row ${cls}"><span>${label}</span><span>${value}</span></div>`;
}

function supplierBlock(profile) {
  return `
    <div class="rc-center">
      <div class="rc-company">${escapeHtml(profile.company_name || 'Business Name')}</div>
      <div>${escapeHtml(profile.business_address)}</div>
      ${profile.company_phone ? `<div>Ph: ${escapeHtml(profile.company_phone)}</div>` : ''}
      <div class="rc-strong">GSTIN: ${escapeHtml(profile.gstin || '-')}</div>
      <div>State: ${escapeHtml(profile.state_name)} (${escapeHtml(profile.state_code)})</div>
    </div>`;
}

// The recipient: name when there is one; a registered one's GSTIN and
// address; an unregistered one's address on a bill of ₹50,000 or more.
function recipientBlock(doc) {
  const registered = String(doc.customer_gstin || '').trim() !== '';
  const withAddress = registered || toNumber(doc.grand_total) >= UNREGISTERED_ADDRESS_FROM;
  const parts = [];
  if (doc.customer_name) parts.push(`<div>Bill to: <span class="rc-strong">${escapeHtml(doc.customer_name)}</span></div>`);
  if (withAddress && doc.customer_address) parts.push(`<div>${escapeHtml(doc.customer_address)}</div>`);
  if (registered) parts.push(`<div>GSTIN: ${escapeHtml(doc.customer_gstin)}</div>`);
  if (doc.customer_phone) parts.push(`<div>Ph: ${escapeHtml(doc.customer_phone)}</div>`);
  return parts.join('');
}

function lineDiscount(line) {
  return Math.max(0, toNumber(line.qty) * toNumber(line.price) - toNumber(line.taxable_value));
}

function itemBlock(line, i, billOfSupply) {
  const qty = `${+toNumber(line.qty).toFixed(3)} ${escapeHtml(gstUnitCode(line.uom))}`;
  const value = toNumber(line.qty) * toNumber(line.price);
  const discount = lineDiscount(line);
  const tax = toNumber(line.cgst_amount) + toNumber(line.sgst_amount) + toNumber(line.igst_amount);
  return `
    <div class="rc-item">
      <div class="rc-desc">${i + 1}. ${escapeHtml(line.description)}</div>
      <div class="rc-row rc-sub"><span>HSN ${escapeHtml(line.hsn_sac || '-')}${toNumber(line.mrp) > 0 ? ` · MRP ${money(line.mrp)}` : ''}</span></div>
      ${row(`${qty} × ${amount(line.price)}`, amount(value), 'rc-sub')}
      ${discount >= 0.005 ? row('Less discount', amount(discount), 'rc-sub') : ''}
      ${billOfSupply
        ? row('Value', amount(line.taxable_value), 'rc-sub')
        : row(`Taxable @ ${+toNumber(line.tax_rate).toFixed(3)}% GST ${amount(tax)}`, amount(line.taxable_value), 'rc-sub')}
    </div>`;
}

// Tax by rate: CGST and SGST (or UTGST) within a state, IGST between states.
function taxBlock(doc) {
  const slabs = new Map();
  (doc.items || []).forEach((line) => {
    const rate = toNumber(line.tax_rate);
    const s = slabs.get(rate) || { rate, taxable: 0, cgst: 0, sgst: 0, igst: 0 };
    s.taxable += toNumber(line.taxable_value);
    s.cgst += toNumber(line.cgst_amount);
    s.sgst += toNumber(line.sgst_amount);
    s.igst += toNumber(line.igst_amount);
    slabs.set(rate, s);
  });
  const inter = toNumber(doc.total_igst) > 0;
  const stateTax = stateTaxName(doc);
  const head = inter
    ? '<tr><th>Rate</th><th>Taxable</th><th>IGST</th></tr>'
    : `<tr><th>Rate</th><th>Taxable</th><th>CGST</th><th>${stateTax}</th></tr>`;
  const body = Array.from(slabs.values()).sort((a, b) => a.rate - b.rate).map((s) => (inter
    ? `<tr><td>${+s.rate.toFixed(3)}%</td><td>${amount(s.taxable)}</td><td>${amount(s.igst)}</td></tr>`
    : `<tr><td>${+s.rate.toFixed(3)}%</td><td>${amount(s.taxable)}</td><td>${amount(s.cgst)}</td><td>${amount(s.sgst)}</td></tr>`)).join('');
  return `<table class="rc-tax"><thead>${head}</thead><tbody>${body}</tbody></table>`;
}

// How the bill was paid: the modes on it when it carries them, else what the
// server counts as paid; the balance when something is left.
function paymentBlock(doc) {
  if (doc.status === 'Draft' || doc.status === 'Cancelled') return '';
  const rows = [];
  const payments = Array.isArray(doc.payments) ? doc.payments : [];
  payments.forEach((p) => {
    const mode = String(p.mode || '').toUpperCase();
    rows.push(row(`Paid ${escapeHtml(mode)}${p.reference ? ' ' + escapeHtml(p.reference) : ''}`, money(p.amount)));
  });
  const tendered = toNumber(doc.amount_tendered);
  const cash = payments.filter((p) => p.mode === 'cash').reduce((sum, p) => sum + toNumber(p.amount), 0);
  if (tendered > 0 && cash > 0) {
    rows.push(row('Tendered', money(tendered)));
    rows.push(row('Change', money(Math.max(0, tendered - cash))));
  }
  if (!payments.length && hasBalance(doc) && toNumber(doc.amount_paid) > 0) rows.push(row('Paid', money(doc.amount_paid)));
  const due = amountDue(doc);
  if (due >= 0.01) rows.push(row('Balance due', money(due), 'rc-strong'));
  else if (hasBalance(doc) || payments.length) rows.push(row('PAID', '', 'rc-strong rc-paid'));
  return rows.length ? `<div class="rc-rule"></div>${rows.join('')}` : '';
}

function upiBlock(doc, profile) {
  if (!['sale_invoice', 'bill_of_supply'].includes(doc.doc_type) || !doc.id || !profile.upi_id) return '';
  if (doc.status === 'Cancelled' || doc.status === 'Draft' || !(amountDue(doc) >= 0.01)) return '';
  return `
    <figure class="rc-upi">
      <img class="inv-upi-qr" src="/api/documents/${encodeURIComponent(doc.id)}/upi-qr.svg" alt="UPI QR code">
      <figcaption>Scan to pay ${money(amountDue(doc))} by UPI</figcaption>
    </figure>`;
}

// The receipt of `doc` from `profile` at `format` ("80mm" or "58mm").
export function printThermalReceipt(doc, profile, format) {
  const billOfSupply = isBillOfSupply(doc);
  const title = billOfSupply ? 'BILL OF SUPPLY' : 'TAX INVOICE';
  const inter = toNumber(doc.total_igst) > 0;
  const stateTax = stateTaxName(doc);
  const taxes = billOfSupply ? '' : inter
    ? row('IGST', amount(doc.total_igst))
    : row('CGST', amount(doc.total_cgst)) + row(stateTax, amount(doc.total_sgst));
  const watermark = doc.status === 'Draft' ? 'DRAFT' : doc.status === 'Cancelled' ? 'CANCELLED' : '';
  return `
    <div class="receipt receipt-${escapeHtml(format)}">
      ${watermark ? `<div class="rc-center rc-strong">*** ${watermark} ***</div>` : ''}
      <div class="rc-title">${title}</div>
      ${supplierBlock(profile)}
      <div class="rc-rule"></div>
      ${row('Bill No:', `<span class="rc-strong">${escapeHtml(documentNumberText(doc))}</span>`)}
      ${row('Date:', escapeHtml(formatDate(doc.date)))}
      ${recipientBlock(doc)}
      <div>Place of supply: ${escapeHtml(doc.place_of_supply)}</div>
      ${billOfSupply ? '' : `<div>Reverse charge: ${doc.reverse_charge ? 'Yes' : 'No'}</div>`}
      <div class="rc-rule"></div>
      ${(doc.items || []).map((line, i) => itemBlock(line, i, billOfSupply)).join('')}
      <div class="rc-rule"></div>
      ${billOfSupply ? '' : taxBlock(doc)}
      ${row(billOfSupply ? 'Total value' : 'Taxable value', amount(doc.total_taxable))}
      ${taxes}
      ${toNumber(doc.total_cess) > 0 ? row('Cess', amount(doc.total_cess)) : ''}
      ${toNumber(doc.round_off) !== 0 ? row('Round off', amount(doc.round_off)) : ''}
      ${row('TOTAL', money(doc.grand_total), 'rc-total')}
      <div class="rc-words">${escapeHtml(doc.amount_in_words)}</div>
      ${paymentBlock(doc)}
      ${upiBlock(doc, profile)}
      <div class="rc-rule"></div>
      <div class="rc-center">For ${escapeHtml(profile.company_name || 'Business Name')}</div>
      <div class="rc-center rc-sign">Authorised Signatory</div>
    </div>`;
}
