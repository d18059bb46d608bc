// Opening the editor: a new document of a type (the form reset at once, the
// previewed number filled in when it arrives) or a stored one.
import { actionAttrs, registerActions } from '../actions.js';
import { apiRequest, cutShort } from '../api.js';
import { formatDocTypeName } from '../doc-types.js';
import { escapeHtml, fieldValue, setFieldValue } from '../dom.js';
import { clearFieldErrors } from '../fields.js';
import { localDateText } from '../format.js';
import { currentProfile } from '../state.js';
import { findStateEntry } from '../states.js';
import { confirmLeavingEditor, registerView, showView } from '../views.js';
import { openBillPayments, startBillPayments } from './bill-payment.js';
import { loadOpenBills } from './bills.js';
import { triggerCalculation } from './calculation.js';
import { followDueDate, onDocTypeChange, showExportFields, updatePaymentAmount } from './form.js';
import { createEmptyLineItem, renderLineItemsTable, setLineItems } from './lines.js';
import { clearScanField } from './scan.js';
import { refreshHeldCount } from './held.js';
import { showDraftSaving, showSavedActions } from './save.js';
import { session } from './session.js';
import { hideStaleNotice } from '../stale.js';
import { showSupplyFieldsOf } from './supply-fields.js';
import { CHALLAN_TYPES, isPaymentType } from './types.js';

// The number the server would give a new document of this type and date.
export async function fetchNextNumber(type, date) {
  const data = await apiRequest('/api/next-invoice-number?type=' + encodeURIComponent(type) +
    '&date=' + encodeURIComponent(date || ''));
  return data.next_invoice_number || '';
}

// The form is reset and shown at once, so nothing the user types right after
// the key press is wiped; the previewed number fills the number box when it
// arrives, unless the user has typed one meanwhile. Resolves false when the
// user chose to keep the work in the editor (nothing was started).
export async function startNewDocument(type = 'sale_invoice') {
  if (!(await confirmLeavingEditor())) return false;
  const opening = ++session.openSeq;
  session.changed = false;
  session.previewedNumber = '';
  clearFieldErrors(document.getElementById('create-doc-view'));
  hideStaleNotice(document.getElementById('create-doc-view'));
  session.docId = null;
  session.revision = 0;
  session.acceptedDate = '';
  session.heldBillId = null;
  clearScanField();
  showSavedActions(false);
  showDraftSaving(null);
  setFieldValue('doc_type', type);
  onDocTypeChange();
  showReverseChargePapers({});

  setFieldValue('doc_date', localDateText());
  followDueDate();
  ['doc_invoice_number', 'party_name', 'party_gstin', 'party_phone', 'party_address', 'vehicle_no',
    'doc_transporter', 'doc_transport_id', 'ref_doc_no', 'pay_amount', 'pay_cheque_utr', 'pay_ref_inv', 'pay_remarks', 'shipping_bill_no',
    'shipping_bill_date', 'port_code'].forEach((id) => setFieldValue(id, ''));
  setFieldValue('export_type', 'WPAY');
  setFieldValue('challan_type', 'Job Work');
  showSupplyFieldsOf(null);
  setFieldValue('ref_doc_date', localDateText());
  session.pickedTransportId = null;
  session.paymentTouched = false;
  session.seenDoubts = new Set();
  startBillPayments(true);

  const profile = currentProfile || {};
  const home = findStateEntry(profile.state_name);
  if (home) setFieldValue('place_of_supply', home);
  showExportFields();

  setFieldValue('doc_bank_details',
    (profile.bank_name || '') + ' | A/C: ' + (profile.bank_account_no || '') +
    ' | IFSC: ' + (profile.bank_ifsc || '') + ' | UPI: ' + (profile.upi_id || ''));
  setFieldValue('doc_terms_conditions', profile.default_terms || '');
  setFieldValue('doc_notes', profile.default_notes || '');

  setLineItems([createEmptyLineItem()]);
  renderLineItemsTable();
  triggerCalculation();
  loadOpenBills();
  refreshHeldCount();
  showView('create-doc-view');
  // The counter starts at the party.
  document.getElementById('party_name').focus();

  // A purchase bill carries the supplier's own number, typed from the bill.
  if (type === 'purchase_invoice') return true;
  let number;
  try {
    number = await fetchNextNumber(type, fieldValue('doc_date'));
  } catch (e) {
    number = 'INV-' + String(Date.now()).slice(-4);
  }
  if (opening !== session.openSeq || fieldValue('doc_invoice_number') !== '') return true;
  setFieldValue('doc_invoice_number', number);
  session.previewedNumber = number;
  return true;
}

// A new document's number follows its date into another financial year,
// unless the user has typed a number of their own.
async function onDocDateChange() {
  followDueDate();
  if (session.docId || !session.previewedNumber || fieldValue('doc_invoice_number') !== session.previewedNumber) return;
  const opening = session.openSeq;
  let number;
  try {
    number = await fetchNextNumber(fieldValue('doc_type'), fieldValue('doc_date'));
  } catch (e) {
    return;
  }
  if (opening !== session.openSeq || fieldValue('doc_invoice_number') !== session.previewedNumber) return;
  setFieldValue('doc_invoice_number', number);
  session.previewedNumber = number;
}

export async function editDocument(id) {
  if (!(await confirmLeavingEditor())) return;
  const opening = ++session.openSeq;
  let doc;
  try {
    doc = await apiRequest('/api/documents/' + encodeURIComponent(id));
  } catch (e) {
    alert('Failed to load document for editing: ' + e.message);
    return;
  }
  if (opening !== session.openSeq) return;
  session.paymentTouched = true;
  session.docId = doc.id;
  session.revision = doc.revision || 0;
  session.acceptedDate = doc.date;
  showDraftSaving(doc);
  fillEditor(doc);
}

// A bill brought back from hold: a new document with the held form's
// values, numbered now. Resolves false when the user kept the editor's work.
export async function editHeldDocument(doc) {
  if (!(await confirmLeavingEditor())) return false;
  const opening = ++session.openSeq;
  session.docId = null;
  session.acceptedDate = '';
  // The held bill's payments come back with it.
  session.paymentTouched = true;
  showDraftSaving(null);
  fillEditor({ ...doc, id: '', invoice_number: '' });
  if (doc.doc_type === 'purchase_invoice') return true;
  let number;
  try {
    number = await fetchNextNumber(doc.doc_type, fieldValue('doc_date'));
  } catch (e) {
    return true;
  }
  if (opening === session.openSeq && fieldValue('doc_invoice_number') === '') {
    setFieldValue('doc_invoice_number', number);
    session.previewedNumber = number;
  }
  return true;
}

function fillEditor(doc) {
  session.changed = false;
  session.previewedNumber = '';
  session.heldBillId = null;
  session.seenDoubts = new Set();
  clearFieldErrors(document.getElementById('create-doc-view'));
  hideStaleNotice(document.getElementById('create-doc-view'));
  clearScanField();
  showSavedActions(false);
  setFieldValue('doc_type', doc.doc_type);
  setFieldValue('doc_invoice_number', doc.invoice_number);
  onDocTypeChange();

  setFieldValue('doc_date', doc.date);
  setFieldValue('doc_due_date', doc.due_date);
  setFieldValue('party_name', doc.customer_name);
  setFieldValue('party_gstin', doc.customer_gstin);
  setFieldValue('party_phone', doc.customer_phone);
  setFieldValue('party_address', doc.customer_address);
  if (doc.place_of_supply) setFieldValue('place_of_supply', doc.place_of_supply);
  const reverse = document.getElementById('doc_reverse_charge');
  if (reverse) reverse.checked = !!doc.reverse_charge;
  setFieldValue('delivery_mode', doc.delivery_mode);
  setFieldValue('vehicle_no', doc.vehicle_no);
  setFieldValue('doc_transporter', doc.dispatch_through || '');
  setFieldValue('doc_transport_id', doc.transport_id || '');
  session.pickedTransportId = null;
  setFieldValue('ref_doc_no', doc.ref_doc_no || '');
  setFieldValue('ref_doc_date', doc.ref_doc_date || doc.date);
  setFieldValue('export_type', doc.export_type || 'WPAY');
  setFieldValue('shipping_bill_no', doc.shipping_bill_no || '');
  setFieldValue('shipping_bill_date', doc.shipping_bill_date || '');
  setFieldValue('port_code', doc.port_code || '');
  showExportFields();
  if (CHALLAN_TYPES.includes(doc.doc_type)) setFieldValue('challan_type', doc.reason || 'Other');
  else setFieldValue('doc_reason', doc.reason || 'Sales Return');
  showSupplyFieldsOf(doc);
  setFieldValue('doc_bank_details', doc.bank_details);
  setFieldValue('doc_terms_conditions', doc.terms_conditions);
  setFieldValue('doc_notes', doc.notes);

  // Keep the link to the stored party, so a re-save does not lose it.
  const partySelect = document.getElementById('party_select');
  if (partySelect && doc.customer_id &&
      Array.from(partySelect.options).some((o) => o.value === doc.customer_id)) {
    partySelect.value = doc.customer_id;
  }

  if (isPaymentType(doc.doc_type)) {
    setFieldValue('pay_amount', doc.grand_total);
    setFieldValue('pay_mode', doc.payment_mode || 'Bank Transfer / NEFT');
    setFieldValue('pay_cheque_utr', doc.cheque_utr_no);
    setFieldValue('pay_ref_inv', doc.ref_doc_no);
    setFieldValue('pay_remarks', doc.notes || '');
    setLineItems([createEmptyLineItem()]);
    renderLineItemsTable();
    updatePaymentAmount(fieldValue('pay_amount'));
    loadOpenBills(doc.settlements || []);
  } else {
    setLineItems(Array.isArray(doc.items) && doc.items.length ? doc.items : [createEmptyLineItem()]);
    renderLineItemsTable();
    openBillPayments(doc);
    triggerCalculation();
  }
  showReverseChargePapers(doc);
  showView('create-doc-view');
}

// A reverse-charge purchase from an unregistered supplier: the self-invoice
// and payment voucher the server made for it, to print; on those papers,
// the purchase they belong to.
export async function showReverseChargePapers(doc) {
  const box = document.getElementById('rcm-papers');
  if (!box) return;
  box.style.display = 'none';
  box.innerHTML = '';
  const ids = [doc.self_invoice_id, doc.payment_voucher_id, doc.source_document_id].filter(Boolean);
  if (!ids.length) return;
  const opening = session.openSeq;
  let papers;
  try {
    papers = await Promise.all(ids.map((id) => apiRequest('/api/documents/' + encodeURIComponent(id))));
  } catch (e) {
    if (!cutShort(e)) console.warn('Failed to load the reverse-charge papers:', e);
    return;
  }
  if (opening !== session.openSeq) return;
  const heading = doc.source_document_id ? 'Made for the reverse-charge purchase' : 'Reverse charge (s. 31(3)(f), (g))';
  box.innerHTML = `<strong>${escapeHtml(heading)}:</strong> ` + papers.map((p) =>
    `<button type="button" class="btn btn-sm btn-light rcm-paper" data-doc-type="${escapeHtml(p.doc_type)}"
       ${actionAttrs('print-document', { id: p.id })}><i class="fa-solid fa-print"></i>
       ${escapeHtml(formatDocTypeName(p.doc_type))} ${escapeHtml(p.invoice_number)}${p.status === 'Cancelled' ? ' (cancelled)' : ''}</button>`).join(' ');
  box.style.display = '';
}

registerView('create-doc-view', { title: 'Copperquill (Voucher Entry)' });

registerActions({
  // Without data-doc-type: another document of the type in the editor.
  'new-document': { click: (el) => startNewDocument(el.dataset.docType || fieldValue('doc_type')) },
  'edit-document': { click: (el) => editDocument(el.dataset.id) },
  'doc-date': { change: () => onDocDateChange() },
});
