// The bill a supplier's note refers to: picked from the supplier's open
// bills, it fills the note's original bill number and date (both may still
// be typed by hand, for a bill already paid).
import { registerActions } from '../actions.js';
import { apiRequest, cutShort } from '../api.js';
import { escapeHtml, fieldValue, setFieldValue, showElement } from '../dom.js';
import { formatDate, formatMoney } from '../format.js';
import { SUPPLIER_NOTE_TYPES } from './types.js';

let bills = [];
let billsSeq = 0;

export async function loadSupplierBills() {
  const type = fieldValue('doc_type');
  const wanted = SUPPLIER_NOTE_TYPES.includes(type);
  showElement('grp-ref-bill', wanted);
  const select = document.getElementById('ref_bill_select');
  if (!select || !wanted) return;
  const seq = ++billsSeq;
  const partyId = fieldValue('party_select');
  const name = fieldValue('party_name').trim();
  bills = [];
  if (partyId || name) {
    const who = partyId ? `supplier_id=${encodeURIComponent(partyId)}` : `name=${encodeURIComponent(name)}`;
    try {
      const answer = await apiRequest(`/api/outstanding?side=payable&${who}`);
      if (seq !== billsSeq) return;
      const party = (answer.parties || [])[0];
      bills = ((party && party.documents) || []).filter((d) => d.doc_type === 'purchase_invoice');
    } catch (e) {
      if (seq !== billsSeq || cutShort(e)) return;
      console.warn('Failed to load the supplier\'s bills:', e);
    }
  }
  const current = fieldValue('ref_doc_no');
  select.innerHTML = '<option value="">-- Pick the supplier\'s bill --</option>' + bills.map((b, i) =>
    `<option value="${i}"${b.invoice_number === current ? ' selected' : ''}>${escapeHtml(b.invoice_number)} · ` +
    `${escapeHtml(formatDate(b.date))} · due ${escapeHtml(formatMoney(b.balance_due))}</option>`).join('');
}

function onBillPicked(value) {
  const bill = value === '' ? null : bills[Number(value)];
  if (!bill) return;
  setFieldValue('ref_doc_no', bill.invoice_number || '');
  setFieldValue('ref_doc_date', bill.date || '');
}

registerActions({
  'ref-bill': { change: (el) => onBillPicked(el.value) },
});
