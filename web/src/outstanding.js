// Money owed: the outstanding list by party and age, from the server's books.
import { registerActions } from './actions.js';
import { apiRequest, cutShort } from './api.js';
import { escapeHtml, fieldValue, setFieldValue, setText } from './dom.js';
import { formatDate, formatMoney, localDateText, toNumber } from './format.js';
import { beginLoad } from './loads.js';
import { emptyRow, iconButton } from './table-bits.js';
import { registerView } from './views.js';

const AGE_BUCKETS = ['0-30', '31-60', '61-90', '90+'];

let outstandingSeq = 0;

async function loadOutstanding() {
  const seq = ++outstandingSeq;
  const load = beginLoad('outstanding', ['outstanding-table-body']);
  const side = fieldValue('outstanding-side') || 'receivable';
  if (!fieldValue('outstanding-as-of')) setFieldValue('outstanding-as-of', localDateText());
  const asOf = fieldValue('outstanding-as-of');
  let answer;
  try {
    answer = await apiRequest(`/api/outstanding?side=${encodeURIComponent(side)}&as_of=${encodeURIComponent(asOf)}` +
      '&documents=none');
  } catch (e) {
    if (seq === outstandingSeq && !cutShort(e)) alert('Failed to load the outstanding list: ' + e.message);
    return;
  }
  if (seq !== outstandingSeq) return;
  renderOutstanding(answer, side);
  load.shown();
}

function renderOutstanding(answer, side) {
  const parties = Array.isArray(answer.parties) ? answer.parties : [];
  const buckets = answer.buckets || {};
  setText('outstanding-side-name', side === 'payable' ? 'Payables' : 'Receivables');
  setText('outstanding-print-date', formatDate(answer.as_of));
  setText('out-total', formatMoney(answer.total));
  setText('out-parties', `${parties.length} part${parties.length === 1 ? 'y' : 'ies'}`);
  AGE_BUCKETS.forEach((b, i) => setText('out-b' + i, formatMoney(buckets[b])));
  const body = document.getElementById('outstanding-table-body');
  const foot = document.getElementById('outstanding-table-foot');
  if (!body) return;
  if (!parties.length) {
    body.innerHTML = emptyRow(8, 'Nothing is outstanding.');
    if (foot) foot.innerHTML = '';
    return;
  }
  const idKey = side === 'payable' ? 'supplier_id' : 'customer_id';
  body.innerHTML = parties.map((p) => outstandingRow(p, idKey, side)).join('');
  if (foot) {
    foot.innerHTML = `<tr class="total-row"><td colspan="2" class="strong">Total</td>` +
      AGE_BUCKETS.map((b) => `<td class="num amount strong">${formatMoney(buckets[b])}</td>`).join('') +
      `<td class="num amount strong">${formatMoney(answer.total)}</td><td class="no-print"></td></tr>`;
  }
}

function outstandingRow(p, idKey, side) {
  const count = toNumber(p.open_bills);
  const bills = count ? `${count} open bill${count === 1 ? '' : 's'}` +
    (p.most_days_overdue > 0 ? `, up to ${p.most_days_overdue} days overdue` : '') : '';
  const ledger = p[idKey]
    ? iconButton('party-ledger', { key: idKey, id: p[idKey] }, 'fa-solid fa-book-open', 'Ledger')
    : iconButton('party-ledger-by-name', { name: p.name, side }, 'fa-solid fa-book-open', 'Ledger');
  return `<tr class="outstanding-party">
      <td><div class="strong">${escapeHtml(p.name)}</div>` +
      (p.gstin ? `<div class="mono muted">${escapeHtml(p.gstin)}</div>` : '') +
      (bills ? `<div class="muted outstanding-bills">${bills}</div>` : '') + `</td>
      <td>${escapeHtml(p.phone || '-')}</td>
      ${AGE_BUCKETS.map((b) => `<td class="num amount">${formatMoney((p.buckets || {})[b])}</td>`).join('')}
      <td class="num amount strong">${formatMoney(p.balance)}</td>
      <td class="actions-col no-print">${ledger}</td>
    </tr>`;
}

registerView('outstanding-view', { title: 'Outstanding Receivables & Payables', load: loadOutstanding });

registerActions({
  'outstanding-filter': { change: () => loadOutstanding() },
});
