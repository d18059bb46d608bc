// The editor's GST fields beside the party: the kind of supply to a buyer
// (regular, SEZ with or without payment, deemed export), on a supplier's bill
// the tax as the supplier charged it and its billed figures, the export's
// destination and foreign value, and the delivery (ship-to) and dispatch-from
// addresses. Each form value goes into the document as the server names it.
import { registerActions } from '../actions.js';
import { escapeHtml, fieldValue, setFieldValue, showElement } from '../dom.js';
import { toNumber } from '../format.js';
import { INDIAN_STATES, stateEntryOfCode } from '../states.js';
import { triggerCalculation } from './calculation.js';
import { isInwardPurchase, isPaymentType, isSupplierSide } from './types.js';

// The form's "Kind of Supply" choice: the buyer's kind and, for an SEZ, the export type.
const SUPPLY_CHOICES = {
  '': { customer_kind: '', export_type: '' },
  'sez:WPAY': { customer_kind: 'sez', export_type: 'WPAY' },
  'sez:WOPAY': { customer_kind: 'sez', export_type: 'WOPAY' },
  deemed_export: { customer_kind: 'deemed_export', export_type: '' },
};

const BILLED_HEADS = ['igst', 'cgst', 'sgst', 'cess'];

// Address fields of the form per document key; dispatch_from has no GSTIN.
const ADDRESS_KEYS = {
  ship_to: ['name', 'gstin', 'address', 'city', 'pin_code', 'state_code'],
  dispatch_from: ['name', 'address', 'city', 'pin_code', 'state_code'],
};

function addressInputId(prefix, key) {
  if (key === 'pin_code') return `${prefix}_pin`;
  if (key === 'state_code') return `${prefix}_state`;
  return `${prefix}_${key}`;
}

// The state drop-downs of the two addresses: "same as the party" first, then every state.
export function fillAddressStates() {
  const options = '<option value="">-</option>' +
    INDIAN_STATES.map((s) => `<option value="${escapeHtml(s)}">${escapeHtml(s)}</option>`).join('');
  document.querySelectorAll('#grp-addresses select.address-state').forEach((select) => {
    select.innerHTML = options;
  });
}

function stateCodeOf(entry) {
  const match = /\(\s*(\d{2})\s*\)/.exec(entry || '');
  return match ? match[1] : '';
}

function addressOfForm(prefix) {
  const address = {};
  ADDRESS_KEYS[prefix].forEach((key) => {
    const value = fieldValue(addressInputId(prefix, key)).trim();
    address[key] = key === 'state_code' ? stateCodeOf(value) : value;
  });
  if (prefix === 'ship_to') address.gstin = address.gstin.toUpperCase();
  else address.gstin = '';
  return address;
}

function showAddress(prefix, address) {
  const a = address || {};
  ADDRESS_KEYS[prefix].forEach((key) => {
    const value = a[key] || '';
    setFieldValue(addressInputId(prefix, key), key === 'state_code' ? stateEntryOfCode(value) || '' : value);
  });
}

function hasAddress(address) {
  return !!address && Object.values(address).some((v) => String(v || '').trim() !== '');
}

// Which of the fields the document type shows.
export function showSupplyFields() {
  const type = fieldValue('doc_type');
  const supplierSide = isSupplierSide(type);
  const inward = isInwardPurchase(type);
  const payment = isPaymentType(type);
  showElement('grp-customer-kind', !supplierSide && !payment);
  showElement('grp-tax-type-override', inward);
  showElement('grp-billed-tax', inward);
  showElement('grp-addresses', !payment);
  showBilledHeads();
}

function showBilledHeads() {
  const box = document.getElementById('doc_billed_tax');
  const on = !!box && box.checked;
  document.querySelectorAll('#grp-billed-tax .billed-head input').forEach((input) => {
    input.disabled = !on;
  });
}

// A picked customer brings its kind of buyer (an SEZ starts with payment).
export function followBuyerKind(party) {
  const kind = party ? party.buyer_kind || '' : '';
  setFieldValue('doc_customer_kind', kind === 'sez' ? 'sez:WPAY' : kind);
}

// What the document takes from these fields.
export function supplyFieldsOfForm(type, exportPlace) {
  const supplierSide = isSupplierSide(type);
  const inward = isInwardPurchase(type);
  const payment = isPaymentType(type);
  const choice = SUPPLY_CHOICES[fieldValue('doc_customer_kind')] || SUPPLY_CHOICES[''];
  const billedBox = document.getElementById('doc_billed_tax');
  const billed = inward && !!billedBox && billedBox.checked;
  const fields = {
    customer_kind: supplierSide || payment ? '' : choice.customer_kind,
    tax_type_override: inward ? fieldValue('doc_tax_type_override') : '',
    billed_tax: billed,
  };
  BILLED_HEADS.forEach((head) => {
    fields['billed_' + head] = billed ? toNumber(fieldValue('doc_billed_' + head)) : 0;
  });
  Object.assign(fields, {
    export_country: exportPlace ? fieldValue('export_country').trim() : '',
    export_currency: exportPlace ? fieldValue('export_currency').trim().toUpperCase() : '',
    foreign_value: exportPlace ? toNumber(fieldValue('foreign_value')) : 0,
    ship_to: payment ? emptyAddress() : addressOfForm('ship_to'),
    dispatch_from: payment ? emptyAddress() : addressOfForm('dispatch_from'),
  });
  // An SEZ supply's export type comes from the kind chosen; an export's from its own field.
  if (!exportPlace && !supplierSide) fields.export_type = choice.export_type;
  return fields;
}

function emptyAddress() {
  return { name: '', gstin: '', address: '', city: '', pin_code: '', state_code: '' };
}

// A stored document (or none, for a new one) shown in the fields.
export function showSupplyFieldsOf(doc) {
  const d = doc || {};
  const kind = d.customer_kind || '';
  setFieldValue('doc_customer_kind', kind === 'sez' ? (d.export_type === 'WOPAY' ? 'sez:WOPAY' : 'sez:WPAY') : kind);
  setFieldValue('doc_tax_type_override', d.tax_type_override || '');
  const box = document.getElementById('doc_billed_tax');
  if (box) box.checked = !!d.billed_tax;
  BILLED_HEADS.forEach((head) => {
    setFieldValue('doc_billed_' + head, d.billed_tax ? String(toNumber(d['billed_' + head])) : '');
  });
  setFieldValue('export_country', d.export_country || '');
  setFieldValue('export_currency', d.export_currency || '');
  setFieldValue('foreign_value', d.foreign_value ? String(d.foreign_value) : '');
  showStoredTaxNotice(d);
  showAddress('ship_to', d.ship_to);
  showAddress('dispatch_from', d.dispatch_from);
  // Collapsed unless the document carries one of the addresses.
  const details = document.getElementById('grp-addresses');
  if (details) details.open = hasAddress(d.ship_to) || hasAddress(d.dispatch_from);
  showSupplyFields();
}

// A stored bill whose heads the rule no longer gives (the server says so):
// what saving it again does, and how to keep it as the supplier charged it.
function showStoredTaxNotice(doc) {
  const notice = document.getElementById('stored-tax-notice');
  if (!notice) return;
  notice.style.display = doc.stored_heads_disagree === true ? '' : 'none';
  if (doc.stored_heads_disagree !== true) return;
  const stored = doc.tax_heads === 'igst' ? 'IGST' : 'CGST and SGST';
  const rule = doc.tax_heads === 'igst' ? 'CGST and SGST' : 'IGST';
  notice.textContent = `This bill is stored with ${stored}, but the supplier's state and the place of supply ` +
    `make it ${rule}, as shown below. Saving it again files it that way; if the supplier charged ${stored}, ` +
    'choose it under "Tax Charged by Supplier" first.';
}

// Ticking "as billed" starts each head at the computed figure, to be corrected from the bill.
function onBilledTaxChange(box, computed) {
  if (box.checked) {
    BILLED_HEADS.forEach((head) => {
      if (fieldValue('doc_billed_' + head) === '') setFieldValue('doc_billed_' + head, String(toNumber(computed[head])));
    });
  }
  showBilledHeads();
  triggerCalculation();
}

// The last computed totals, which the billed figures start from.
let lastComputed = { igst: 0, cgst: 0, sgst: 0, cess: 0, namesAddress: false };
export function rememberComputedTax(result) {
  lastComputed = {
    igst: toNumber(result.total_igst),
    cgst: toNumber(result.total_cgst),
    sgst: toNumber(result.total_sgst),
    cess: toNumber(result.total_cess),
    namesAddress: result.names_recipient_address === true,
  };
}

// An invoice the server says must name the buyer's address (₹50,000 or more
// of taxable value to a buyer without a GSTIN) that has none.
export function missesRecipientAddress(doc) {
  return lastComputed.namesAddress && !String(doc.customer_address || '').trim();
}

registerActions({
  'customer-kind': { change: () => triggerCalculation() },
  'tax-type-override': { change: () => triggerCalculation() },
  'billed-tax': { change: (el) => onBilledTaxChange(el, lastComputed) },
  'billed-figure': { input: () => triggerCalculation() },
});
