// The open bills a receipt or payment settles, shown in the editor: the
// party's bills with a balance, the amount shared out oldest first.
import { actionAttrs, registerActions } from '../actions.js';
import { apiRequest } from '../api.js';
import { escapeHtml, fieldValue, setText } from '../dom.js';
import { formatDate, formatMoney, toNumber } from '../format.js';
import { emptyRow } from '../table-bits.js';
import { isPaymentType } from './types.js';

// The open bills shown in the receipt editor: [{id, invoice_number, date, balance}].
let openBills = [];

// Settlements typed by hand keep their amounts when the receipt amount changes.
let settlementsEdited = false;

let openBillsSeq = 0;

function paymentSide(type) {
  return type === 'outward_payment' ? 'payable' : 'receivable';
}

// Loads the chosen party's open bills into the receipt editor. `own` are the
// settlements of the receipt being edited: their amounts count as open again.
export async function loadOpenBills(own = []) {
  const type = fieldValue('doc_type');
  const section = document.getElementById('pay-bills');
  if (!isPaymentType(type)) {
    if (section) section.style.display = 'none';
    return;
  }
  const seq = ++openBillsSeq;
  const partyId = fieldValue('party_select');
  const name = fieldValue('party_name').trim();
  const side = paymentSide(type);
  const key = side === 'payable' ? 'supplier_id' : 'customer_id';
  openBills = [];
  settlementsEdited = own.length > 0;
  if (partyId || name) {
    const who = partyId ? `${key}=${encodeURIComponent(partyId)}` : `name=${encodeURIComponent(name)}`;
    try {
      const answer = await apiRequest(`/api/outstanding?side=${side}&${who}`);
      if (seq !== openBillsSeq) return;
      const party = (answer.parties || [])[0];
      openBills = ((party && party.documents) || []).map((d) => ({
        id: d.id, invoice_number: d.invoice_number, date: d.date, balance: toNumber(d.balance_due), settle: 0,
      }));
    } catch (e) {
      if (seq !== openBillsSeq) return;
      console.warn('Failed to load open bills:', e);
    }
  }
  own.forEach((s) => {
    const bill = openBills.find((b) => b.id === s.document_id);
    if (bill) {
      bill.balance += toNumber(s.amount);
      bill.settle = toNumber(s.amount);
    } else {
      openBills.push({ id: s.document_id, invoice_number: s.invoice_number || s.document_id, date: '',
        balance: toNumber(s.amount), settle: toNumber(s.amount) });
    }
  });
  openBills.sort((a, b) => String(a.date).localeCompare(String(b.date)));
  if (!settlementsEdited) allocateOldestFirst();
  renderOpenBills();
}

// Spreads the receipt amount over the open bills, oldest first.
function allocateOldestFirst() {
  let left = Math.round(toNumber(fieldValue('pay_amount')) * 100);
  openBills.forEach((bill) => {
    const take = Math.max(0, Math.min(left, Math.round(bill.balance * 100)));
    bill.settle = take / 100;
    left -= take;
  });
}

function renderOpenBills() {
  const section = document.getElementById('pay-bills');
  const body = document.getElementById('pay-bills-body');
  if (!section || !body) return;
  section.style.display = '';
  if (!openBills.length) {
    body.innerHTML = emptyRow(5, 'No open bills: the amount goes on account.');
    setText('pay-bills-left', '');
    return;
  }
  body.innerHTML = openBills.map((b, i) => `<tr>
      <td class="doc-number">${escapeHtml(b.invoice_number)}</td>
      <td>${escapeHtml(formatDate(b.date))}</td>
      <td class="num amount">${formatMoney(b.balance)}</td>
      <td class="num"><input type="number" class="form-control mono pay-settle" step="0.01" min="0"
        id="pay_settle_${i}" value="${b.settle ? (Math.round(b.settle * 100) / 100).toFixed(2) : ''}"${actionAttrs('settle-bill', { index: i })}></td>
    </tr>`).join('');
  showUnsettledAmount();
}

function onSettlementInput(index, value) {
  settlementsEdited = true;
  if (openBills[index]) openBills[index].settle = toNumber(value);
  showUnsettledAmount();
}

function showUnsettledAmount() {
  const settled = openBills.reduce((s, b) => s + Math.round(toNumber(b.settle) * 100), 0);
  const left = Math.round(toNumber(fieldValue('pay_amount')) * 100) - settled;
  setText('pay-bills-left', left > 0 ? `On account: ${formatMoney(left / 100)}`
    : left < 0 ? `Settled ${formatMoney(-left / 100)} more than the amount` : '');
}

// The receipt amount changed: share it out again unless the user set the amounts.
export function onPaymentAmountForBills() {
  if (!openBills.length) return;
  if (!settlementsEdited) {
    allocateOldestFirst();
    renderOpenBills();
  } else {
    showUnsettledAmount();
  }
}

export function collectSettlements() {
  return openBills.filter((b) => toNumber(b.settle) > 0)
    .map((b) => ({ document_id: b.id, amount: Math.round(toNumber(b.settle) * 100) / 100 }));
}

// Settles `amount` of one bill and nothing of the others. Until the user
// types a settlement, a changed amount is shared out again oldest first.
export function settleOnly(billId, amount) {
  openBills.forEach((b) => { b.settle = b.id === billId ? Math.min(b.balance, amount) : 0; });
  settlementsEdited = false;
  renderOpenBills();
}

registerActions({
  'settle-bill': { input: (el) => onSettlementInput(Number(el.dataset.index), el.value) },
});
