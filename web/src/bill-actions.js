// The actions of an issued bill in the register: "Receive payment" (a
// receipt, or a payment for a purchase bill, settling it) and "Credit note".
import { registerActions } from './actions.js';
import { apiRequest } from './api.js';
import { fieldValue, setFieldValue } from './dom.js';
import { loadOpenBills, settleOnly } from './editor/bills.js';
import { triggerCalculation } from './editor/calculation.js';
import { updatePaymentAmount } from './editor/form.js';
import { createEmptyLineItem, currentLineItems, renderLineItemsTable, setLineItems } from './editor/lines.js';
import { startNewDocument } from './editor/open.js';
import { toNumber } from './format.js';

async function loadBillForAction(id) {
  try {
    return await apiRequest('/api/documents/' + encodeURIComponent(id));
  } catch (e) {
    alert('Failed to load the invoice: ' + e.message);
    return null;
  }
}

function fillPartyFrom(bill) {
  setFieldValue('party_name', bill.customer_name);
  setFieldValue('party_gstin', bill.customer_gstin);
  setFieldValue('party_phone', bill.customer_phone);
  setFieldValue('party_address', bill.customer_address);
  if (bill.place_of_supply) setFieldValue('place_of_supply', bill.place_of_supply);
  const select = document.getElementById('party_select');
  if (select && bill.customer_id && Array.from(select.options).some((o) => o.value === bill.customer_id)) {
    select.value = bill.customer_id;
  }
}

// A receipt (or payment, for a purchase bill) for the bill's balance, settling it.
async function receivePaymentFor(id) {
  const bill = await loadBillForAction(id);
  if (!bill) return;
  const type = bill.doc_type === 'purchase_invoice' ? 'outward_payment' : 'inward_payment';
  if (!(await startNewDocument(type))) return;
  fillPartyFrom(bill);
  setFieldValue('pay_amount', toNumber(bill.balance_due).toFixed(2));
  setFieldValue('pay_ref_inv', bill.invoice_number);
  updatePaymentAmount(fieldValue('pay_amount'));
  await loadOpenBills();
  // Only this bill is settled at first; the user may spread it otherwise.
  settleOnly(bill.id, toNumber(bill.balance_due));
}

// A credit note against the invoice: its lines, number and date filled in.
async function creditNoteFor(id) {
  const bill = await loadBillForAction(id);
  if (!bill) return;
  if (!(await startNewDocument('credit_note'))) return;
  fillPartyFrom(bill);
  setFieldValue('ref_doc_no', bill.invoice_number);
  setFieldValue('ref_doc_date', bill.date);
  setLineItems((bill.items || []).map((line) => ({ ...line, id: createEmptyLineItem().id })));
  if (!currentLineItems.length) setLineItems([createEmptyLineItem()]);
  renderLineItemsTable();
  triggerCalculation();
}

registerActions({
  'receive-payment': { click: (el) => receivePaymentFor(el.dataset.id) },
  'credit-note': { click: (el) => creditNoteFor(el.dataset.id) },
});
