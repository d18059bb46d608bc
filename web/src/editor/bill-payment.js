// How a sale is paid at the counter: one or more modes (cash, UPI, card,
// bank transfer, cheque) or on credit (no payment), the cash tendered and
// the change, shown beside the totals. A walk-in sale starts paid in cash
// for its whole amount, which follows the total until the user changes it; a
// saved party's sale starts on credit.
import { actionAttrs, registerActions } from '../actions.js';
import { escapeHtml, fieldValue, setFieldValue, setText, showElement } from '../dom.js';
import { formatMoney, toNumber } from '../format.js';
import { PAYMENT_MODES } from '../payment-modes.js';
import { triggerCalculation } from './calculation.js';
import { session } from './session.js';


// The company's cash party: a saved customer named as counters name the
// customer of a cash sale.
const CASH_PARTY_NAME = /^(cash( sales?| customer| party| counter)?|counter sales?|walk[- ]?in( customer)?)$/i;

export function isCashParty(party) {
  return !!party && CASH_PARTY_NAME.test(String(party.name || '').trim());
}

const pay = {
  list: [],          // [{mode, amount, reference}]
  follows: false,    // one cash payment taking the whole total as it changes
  total: 0,          // the grand total last computed
  change: 0,         // the change the server computed
  storedReceived: 0, // payment_received of the stored bill (kept as it is)
  othersPaid: 0,     // what receipts settle of the stored bill
};

function takesPayments() {
  return fieldValue('doc_type') === 'sale_invoice';
}

const paise = (n) => Math.round(toNumber(n) * 100);

// The form's payments as the document sends them.
export function billPayments() {
  if (!takesPayments()) return [];
  return pay.list.filter((p) => paise(p.amount) > 0)
    .map((p) => ({ mode: p.mode, amount: paise(p.amount) / 100, reference: p.mode === 'cash' ? '' : p.reference.trim() }));
}

export function amountTendered() {
  return takesPayments() && pay.list.some((p) => p.mode === 'cash') ? paise(fieldValue('pay_tendered')) / 100 : 0;
}

export function storedPaymentReceived() {
  return takesPayments() ? pay.storedReceived : 0;
}

// A new bill: paid in cash in full (walk-in) or on credit (a saved party).
export function startBillPayments(walkIn) {
  pay.storedReceived = 0;
  pay.othersPaid = 0;
  setFieldValue('pay_tendered', '');
  if (walkIn) payInCash(); else payOnCredit();
}

// A stored bill: its payments as stored.
export function openBillPayments(doc) {
  pay.list = (Array.isArray(doc.payments) ? doc.payments : [])
    .map((p) => ({ mode: p.mode, amount: toNumber(p.amount), reference: p.reference || '' }));
  pay.storedReceived = toNumber(doc.payment_received);
  const own = pay.list.reduce((s, p) => s + paise(p.amount), 0) + paise(pay.storedReceived);
  pay.othersPaid = Math.max(0, paise(doc.amount_paid) - own) / 100;
  pay.total = toNumber(doc.grand_total);
  // A bill paid in one go for its whole amount stays paid when its lines change.
  pay.follows = pay.list.length === 1 && !pay.storedReceived && !pay.othersPaid &&
    paise(pay.list[0].amount) === paise(doc.grand_total);
  setFieldValue('pay_tendered', toNumber(doc.amount_tendered) > 0 ? String(doc.amount_tendered) : '');
  drawBillPayments();
}

// The party changed on a new bill the user has not set the payment of.
export function followPartyForPayment(party) {
  if (session.docId || session.paymentTouched) return;
  if (!party || isCashParty(party)) payInCash(); else payOnCredit();
}

function payInCash() {
  pay.list = [{ mode: 'cash', amount: pay.total, reference: '' }];
  pay.follows = true;
  drawBillPayments();
}

function payOnCredit() {
  pay.list = [];
  pay.follows = false;
  setFieldValue('pay_tendered', '');
  drawBillPayments();
}

// What the bill still asks for after the payments on the form.
function balanceLeft() {
  const paid = pay.list.reduce((s, p) => s + paise(p.amount), 0) + paise(pay.storedReceived) + paise(pay.othersPaid);
  return (paise(pay.total) - paid) / 100;
}

// The calculation answered: a following cash payment takes the new total.
export function showBillPaymentFigures(result) {
  pay.total = toNumber(result.grand_total);
  pay.change = toNumber(result.change_due);
  if (pay.follows && pay.list.length === 1 && paise(pay.list[0].amount) !== paise(pay.total)) {
    pay.list[0].amount = pay.total;
    drawBillPayments();
    triggerCalculation();
    return;
  }
  drawBillFigures();
}

function drawBillFigures() {
  const cash = pay.list.some((p) => p.mode === 'cash');
  showElement('grp-tendered', cash);
  showElement('change-row', cash && paise(fieldValue('pay_tendered')) > 0);
  setText('calc-change', formatMoney(pay.change));
  const left = balanceLeft();
  setText('lbl-bill-balance', left < 0 ? 'Paid more than the bill:' : pay.list.length ? 'Balance due:' : 'On credit, due:');
  setText('calc-bill-balance', formatMoney(Math.abs(left)));
  setText('bill-pay-state', !pay.list.length ? 'On credit' : left <= 0 ? 'Paid' : 'Part paid');
}

function drawBillPayments() {
  const section = document.getElementById('bill-payment-section');
  if (!section) return;
  section.style.display = takesPayments() ? '' : 'none';
  const rows = document.getElementById('bill-payments-rows');
  if (rows) {
    rows.innerHTML = pay.list.map((p, i) => `
      <div class="bill-pay-row" data-pay-index="${i}">
        <select class="form-control bill-pay-mode" aria-label="Payment mode"${actionAttrs('bill-pay-mode', { index: i })}>
          ${PAYMENT_MODES.map(([mode, name]) => `<option value="${mode}"${mode === p.mode ? ' selected' : ''}>${name}</option>`).join('')}
        </select>
        <input type="number" class="form-control mono num bill-pay-amount" min="0" step="any" aria-label="Amount paid"
               value="${paise(p.amount) ? escapeHtml(String(paise(p.amount) / 100)) : ''}"${actionAttrs('bill-pay-amount', { index: i })}>
        <input type="text" class="form-control mono bill-pay-ref" placeholder="Ref / UTR" aria-label="Reference"
               value="${escapeHtml(p.reference)}"${p.mode === 'cash' ? ' style="visibility:hidden" tabindex="-1"' : ''}${actionAttrs('bill-pay-ref', { index: i })}>
        <button type="button" class="btn-remove" title="Remove this payment"${actionAttrs('bill-pay-remove', { index: i })}>&times;</button>
      </div>`).join('');
  }
  drawBillFigures();
}

export function refreshBillPaymentSection() {
  drawBillPayments();
}

function touched() {
  session.paymentTouched = true;
  session.changed = true;
  pay.follows = false;
}

// Another mode for what is still due (₹500 cash + ₹1,000 UPI).
function addPayment() {
  touched();
  const left = Math.max(0, balanceLeft());
  const used = pay.list.map((p) => p.mode);
  const mode = (PAYMENT_MODES.find(([m]) => !used.includes(m)) || PAYMENT_MODES[1])[0];
  pay.list.push({ mode, amount: left, reference: '' });
  drawBillPayments();
  const amounts = document.querySelectorAll('#bill-payments-rows .bill-pay-amount');
  const last = amounts[amounts.length - 1];
  if (last) {
    last.focus();
    last.select();
  }
  triggerCalculation();
}

// Alt+T: the cash tendered (a cash payment is made first when there is none).
export function focusTendered() {
  if (!takesPayments()) return;
  if (!pay.list.some((p) => p.mode === 'cash')) {
    touched();
    pay.list.unshift({ mode: 'cash', amount: Math.max(0, balanceLeft()), reference: '' });
    drawBillPayments();
  }
  const input = document.getElementById('pay_tendered');
  if (input) {
    input.focus();
    input.select();
  }
}

registerActions({
  'bill-pay-add': { click: () => addPayment() },
  'bill-pay-credit': { click: () => { touched(); payOnCredit(); triggerCalculation(); } },
  'bill-pay-cash': { click: () => { touched(); payInCash(); pay.follows = true; triggerCalculation(); } },
  'bill-pay-mode': {
    change: (el) => {
      touched();
      const p = pay.list[Number(el.dataset.index)];
      if (p) p.mode = el.value;
      drawBillPayments();
      triggerCalculation();
    },
  },
  'bill-pay-amount': {
    input: (el) => {
      touched();
      const p = pay.list[Number(el.dataset.index)];
      if (p) p.amount = toNumber(el.value);
      drawBillFigures();
      triggerCalculation();
    },
  },
  'bill-pay-ref': {
    input: (el) => {
      touched();
      const p = pay.list[Number(el.dataset.index)];
      if (p) p.reference = el.value;
    },
  },
  'bill-pay-remove': {
    click: (el) => {
      touched();
      pay.list.splice(Number(el.dataset.index), 1);
      drawBillPayments();
      triggerCalculation();
    },
  },
  'bill-pay-tendered': { input: () => { session.changed = true; triggerCalculation(); } },
});
