// The editor's form: the document type and what it shows, the party and its
// state, due date and transporter, and the document the form describes.
import { registerActions } from '../actions.js';
import { docTypeInfo } from '../doc-types.js';
import { escapeHtml, fieldValue, setFieldValue, setText, showElement } from '../dom.js';
import { checkGstinField, followGstinState } from '../fields.js';
import { creditDaysOf, formatMoney, toNumber } from '../format.js';
import { activeCompanyId, companiesList, customersList, subscribe, suppliersList, transportersList } from '../state.js';
import { findStateEntry } from '../states.js';
import { showToast } from '../notice.js';
import { highlightNavigation } from '../views.js';
import { amountTendered, billPayments, followPartyForPayment, refreshBillPaymentSection, storedPaymentReceived } from './bill-payment.js';
import { collectSettlements, loadOpenBills, onPaymentAmountForBills } from './bills.js';
import { triggerCalculation } from './calculation.js';
import { currentLineItems, partyPriceList, refreshProductSuggestions, renderLineItemsTable, repriceLines } from './lines.js';
import { loadSupplierBills } from './ref-bill.js';
import { refreshDraftButton } from './save.js';
import { session } from './session.js';
import { followBuyerKind, showSupplyFields, supplyFieldsOfForm } from './supply-fields.js';
import {
  CHALLAN_TYPES, NOTE_TYPES, OTHERS_PAPER_TYPES, SUPPLIER_NOTE_TYPES, isInwardPurchase, isPaymentType, isSupplierSide,
} from './types.js';

// An export (place of supply "Other Countries ( 96 )") shows its shipping fields.
function isExportPlace(place) {
  return /\(\s*96\s*\)/.test(place || '');
}

export function showExportFields() {
  const group = document.getElementById('grp-export-fields');
  if (group) group.style.display = isExportPlace(fieldValue('place_of_supply')) ? '' : 'none';
}

function onPlaceOfSupplyChange() {
  showExportFields();
  triggerCalculation();
}

// "New Sale Invoice", or "Edit Sale Invoice INV-0003" for a stored document.
export function editorHeading() {
  const module = docTypeInfo(fieldValue('doc_type'));
  const name = module ? module.name : 'GST Document';
  if (!session.docId) return 'New ' + name;
  const number = fieldValue('doc_invoice_number');
  return 'Edit ' + name + (number ? ' ' + number : '');
}

export function onDocTypeChange() {
  const type = fieldValue('doc_type');
  setText('doc-form-heading', editorHeading());
  highlightNavigation('create-doc-view');

  const supplierSide = isSupplierSide(type);
  let numberLabel;
  if (type === 'inward_payment') numberLabel = 'Receipt Number';
  else if (type === 'outward_payment') numberLabel = 'Voucher Number';
  else if (type === 'purchase_invoice') numberLabel = 'Supplier Bill Number';
  else if (SUPPLIER_NOTE_TYPES.includes(type)) numberLabel = "Supplier's Note Number";
  else if (supplierSide) numberLabel = 'PO Number';
  else if (type === 'quotation') numberLabel = 'Quotation Number';
  else numberLabel = 'Invoice Number';
  setText('lbl-doc-number', numberLabel);
  setText('lbl-party-select', supplierSide ? 'Select Supplier / Vendor' : 'Select Customer');
  setText('lbl-party-name', supplierSide ? 'Supplier / Vendor Name *' : 'Customer / Party Name *');
  setText('lbl-party-gstin', supplierSide ? 'Supplier GSTIN' : 'Customer GSTIN');

  fillPartySelect();

  const note = NOTE_TYPES.includes(type);
  const challan = CHALLAN_TYPES.includes(type);
  showElement('grp-special-fields', note || challan);
  showElement('grp-reason', note);
  showElement('grp-challan-type', challan);

  const payment = isPaymentType(type);
  // A receipt or payment voucher moves money only: no reverse charge, no tax
  // badge, no draft. A supplier's bill carries the supplier's bank and terms,
  // not ours.
  showElement('grp-reverse-charge', !payment);
  showElement('tax-supply-badge', !payment);
  refreshDraftButton();
  const ours = !OTHERS_PAPER_TYPES.includes(type);
  showElement('grp-bank-details', ours);
  showElement('grp-terms', ours);
  showElement('payment-voucher-section', payment);
  showElement('items-section', !payment);
  showElement('totals-section', !payment);
  showElement('totals-side', !payment);
  showElement('grp-due-date', !payment);
  showElement('grp-address-dispatch', !payment);
  showSupplyFields();
  placeNumberField(type);
  refreshBillPaymentSection();
  refreshProductSuggestions();
  renderLineItemsTable();
  loadSupplierBills();
}

// A purchase bill's number is the supplier's, typed from its bill: the field
// follows the supplier, in the form and in the Tab order.
function placeNumberField(type) {
  const number = document.getElementById('grp-doc-number');
  const party = document.getElementById('grp-party-name');
  const date = document.getElementById('doc_date');
  if (!number || !party || !date) return;
  if (type === 'purchase_invoice') party.after(number);
  else date.closest('.form-group').before(number);
}

// The party drop-down lists the customers, or the suppliers on a purchase-side document.
export function fillPartySelect() {
  const supplierSide = isSupplierSide(fieldValue('doc_type'));
  const parties = supplierSide ? suppliersList : customersList;
  const placeholder = supplierSide ? '-- Select Existing Supplier --' : '-- Select Existing Customer --';
  const select = document.getElementById('party_select');
  if (!select) return;
  select.innerHTML = `<option value="">${placeholder}</option>` + parties.map((p) =>
    `<option value="${escapeHtml(p.id)}">${escapeHtml(p.name)} (${escapeHtml(p.gstin || 'Unregistered')})</option>`,
  ).join('');
  select.value = '';
}

// The party chosen in the drop-down (or by search), if any.
function chosenParty() {
  const id = fieldValue('party_select');
  const parties = isSupplierSide(fieldValue('doc_type')) ? suppliersList : customersList;
  return id ? parties.find((p) => p.id === id) : undefined;
}

// "2026-04-10" plus `days` calendar days; "" for a date that does not read.
function addDays(date, days) {
  const d = new Date(date + 'T00:00:00Z');
  if (Number.isNaN(d.getTime())) return '';
  d.setUTCDate(d.getUTCDate() + days);
  return d.toISOString().slice(0, 10);
}

// The due date follows the date by the chosen party's days of credit; a party
// with none (or no party chosen) takes the active company's.
export function followDueDate() {
  const party = chosenParty();
  const company = companiesList.find((c) => c.id === activeCompanyId) || {};
  const days = creditDaysOf(party && party.credit_days) || creditDaysOf(company.default_credit_days);
  const due = addDays(fieldValue('doc_date'), days);
  if (due) setFieldValue('doc_due_date', due);
}

// The saved transporters offered as the transporter field is typed.
function renderTransporterOptions() {
  const list = document.getElementById('transporter-options');
  if (!list) return;
  list.innerHTML = (Array.isArray(transportersList) ? transportersList : []).map((t) =>
    `<option value="${escapeHtml(t.name)}">${escapeHtml(t.transport_id || '')}</option>`).join('');
}

// A saved transporter's name, picked or typed in full, brings its id along;
// any other name is a transporter of this document only, whose id is typed.
// The id a pick brought goes again when the name stops being that transporter's.
function onTransporterInput(name) {
  const wanted = String(name || '').trim().toLowerCase();
  const saved = wanted && transportersList.find((t) => String(t.name || '').trim().toLowerCase() === wanted);
  if (saved) {
    setFieldValue('doc_transporter', saved.name);
    setFieldValue('doc_transport_id', saved.transport_id || '');
    session.pickedTransportId = saved.transport_id || '';
  } else if (session.pickedTransportId !== null) {
    if (fieldValue('doc_transport_id') === session.pickedTransportId) setFieldValue('doc_transport_id', '');
    session.pickedTransportId = null;
  }
}

// A party's address as the document prints it: the address, then its city
// and PIN code when the record has them ("Pune - 411004").
export function partyAddressText(party) {
  const place = [party.city, party.pin_code].map((v) => String(v || '').trim()).filter(Boolean).join(' - ');
  const address = String(party.address || '').trim();
  if (!place || address.includes(place)) return address;
  return address ? address + '\n' + place : place;
}

export function onPartySelect(partyId) {
  if (!partyId) return;
  const parties = isSupplierSide(fieldValue('doc_type')) ? suppliersList : customersList;
  const party = parties.find((p) => p.id === partyId);
  if (party) {
    setFieldValue('party_name', party.name || '');
    setFieldValue('party_gstin', party.gstin || '');
    setFieldValue('party_phone', party.phone || '');
    setFieldValue('party_address', partyAddressText(party));
    if (!isSupplierSide(fieldValue('doc_type'))) followBuyerKind(party);
    // A purchase's place of supply is where the goods arrive, not where the
    // supplier is: the supplier's state goes with the bill (see below).
    const state = findStateEntry(party.state_name);
    if (state && !isInwardPurchase(fieldValue('doc_type'))) setFieldValue('place_of_supply', state);
    followDueDate();
    // Lines priced from their product follow the party's price list; prices
    // typed by hand stay, and the change is told.
    const repriced = repriceLines();
    if (repriced) {
      const list = partyPriceList() === 'wholesale' ? 'wholesale' : 'retail';
      showToast(`${repriced} line${repriced === 1 ? '' : 's'} now at ${party.name}'s ${list} price`);
    }
  }
  followPartyForPayment(party);
  showExportFields();
  triggerCalculation();
  loadOpenBills();
  loadSupplierBills();
}

function onPartyGstinChange(input) {
  followGstinState(input, isInwardPurchase(fieldValue('doc_type')) ? null : 'place_of_supply');
  showExportFields();
  triggerCalculation();
}

export function updatePaymentAmount(amount) {
  setText('calc-grandtotal', formatMoney(amount));
  onPaymentAmountForBills();
}

// A note's reason, or a challan's purpose (the kinds the returns count challans by).
function documentReason(type) {
  if (NOTE_TYPES.includes(type)) return fieldValue('doc_reason');
  if (CHALLAN_TYPES.includes(type)) return fieldValue('challan_type');
  return '';
}

export function buildDocumentObjectFromForm(status = 'Issued') {
  const type = fieldValue('doc_type');
  const payment = isPaymentType(type);
  const amount = toNumber(fieldValue('pay_amount'));
  const reverse = document.getElementById('doc_reverse_charge');
  const place = fieldValue('place_of_supply');
  // A purchase is taxed by the supplier's state (its GSTIN, else the saved
  // supplier's state) against the place of supply.
  const inward = isInwardPurchase(type);
  const supplier = inward ? suppliersList.find((p) => p.id === fieldValue('party_select')) : null;
  const supplierState = supplier ? findStateEntry(supplier.state_name) || '' : '';
  return {
    id: session.docId || '',
    doc_type: type,
    invoice_number: fieldValue('doc_invoice_number'),
    date: fieldValue('doc_date'),
    due_date: fieldValue('doc_due_date'),
    customer_id: fieldValue('party_select') || null,
    // A walk-in sale paid at the counter needs no buyer's name: it is the
    // counter's cash sale. One on credit needs the name of who owes it.
    customer_name: type === 'sale_invoice' && !fieldValue('party_name').trim() && billPayments().length
      ? 'Cash Sale' : fieldValue('party_name'),
    customer_address: fieldValue('party_address'),
    customer_phone: fieldValue('party_phone'),
    customer_gstin: fieldValue('party_gstin'),
    customer_state: inward ? supplierState : place,
    customer_state_code: '',
    place_of_supply: place,
    reverse_charge: reverse ? reverse.checked : false,
    delivery_mode: fieldValue('delivery_mode'),
    dispatch_through: payment ? '' : fieldValue('doc_transporter').trim(),
    transport_id: payment ? '' : fieldValue('doc_transport_id').trim(),
    vehicle_no: fieldValue('vehicle_no'),
    trans_doc_no: '',
    trans_doc_date: '',
    distance_km: 0,
    bank_details: OTHERS_PAPER_TYPES.includes(type) ? '' : fieldValue('doc_bank_details'),
    terms_conditions: OTHERS_PAPER_TYPES.includes(type) ? '' : fieldValue('doc_terms_conditions'),
    notes: payment ? fieldValue('pay_remarks') : fieldValue('doc_notes'),
    payment_type: payment ? fieldValue('pay_mode') : 'Bank Transfer',
    // A bill keeps what was paid on it before payments were kept by mode.
    payment_received: payment ? amount : storedPaymentReceived(),
    payments: billPayments(),
    amount_tendered: amountTendered(),
    ref_doc_no: payment ? fieldValue('pay_ref_inv') : fieldValue('ref_doc_no'),
    ref_doc_date: fieldValue('ref_doc_date'),
    reason: documentReason(type),
    payment_mode: fieldValue('pay_mode'),
    cheque_utr_no: fieldValue('pay_cheque_utr'),
    export_type: isExportPlace(place) ? fieldValue('export_type') : '',
    shipping_bill_no: isExportPlace(place) ? fieldValue('shipping_bill_no') : '',
    shipping_bill_date: isExportPlace(place) ? fieldValue('shipping_bill_date') : '',
    port_code: isExportPlace(place) ? fieldValue('port_code') : '',
    status,
    settlements: payment ? collectSettlements() : [],
    items: payment ? [] : currentLineItems,
    total_taxable: payment ? amount : 0,
    total_cgst: 0,
    total_sgst: 0,
    total_igst: 0,
    total_tax: 0,
    round_off: 0,
    grand_total: payment ? amount : 0,
    amount_in_words: '',
    created_at: '',
    updated_at: '',
    ...supplyFieldsOfForm(type, isExportPlace(place)),
    revision: session.docId ? session.revision : 0,
  };
}

subscribe('transporters', renderTransporterOptions);

registerActions({
  'doc-type': { change: () => onDocTypeChange() },
  'party-select': { change: (el) => onPartySelect(el.value) },
  'party-gstin': { input: (el) => onPartyGstinChange(el), change: (el) => checkGstinField(el) },
  'place-of-supply': { change: () => onPlaceOfSupplyChange() },
  recalculate: { input: () => triggerCalculation() },
  'reverse-charge': { change: () => triggerCalculation() },
  'export-type': { change: () => triggerCalculation() },
  'transporter-name': { input: (el) => onTransporterInput(el.value) },
  'payment-amount': { input: (el) => updatePaymentAmount(el.value) },
});
