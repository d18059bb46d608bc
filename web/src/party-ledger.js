// A party's ledger (statement of account): its entries and balances from
// the server's books, printed, saved as a PDF or shared.
import { registerActions } from './actions.js';
import { apiRequest, cutShort } from './api.js';
import { escapeHtml, fieldValue, setText } from './dom.js';
import { formatDate, formatMoney, toNumber } from './format.js';
import { beginLoad } from './loads.js';
import { fileNamePart, nativeBridge, openExternal } from './native.js';
import { printReportView } from './report-tables.js';
import { whatsappNumber } from './share.js';
import { currentProfile } from './state.js';
import { typeBadge } from './table-bits.js';
import { registerView, showView } from './views.js';

// Who the ledger screen shows: {key: 'customer_id'|'supplier_id', id} or {name, side}.
let ledgerParty = null;

let ledgerAnswer = null;

let ledgerSeq = 0;

function openPartyLedger(key, id) {
  ledgerParty = { key, id };
  showView('ledger-view');
}

function openPartyLedgerByName(name, side) {
  ledgerParty = { name, side };
  showView('ledger-view');
}

function ledgerQuery() {
  const p = ledgerParty;
  let query = p.id ? `${p.key}=${encodeURIComponent(p.id)}`
    : `name=${encodeURIComponent(p.name)}&side=${encodeURIComponent(p.side || 'receivable')}`;
  const from = fieldValue('ledger-from');
  const to = fieldValue('ledger-to');
  if (from) query += '&from=' + encodeURIComponent(from);
  if (to) query += '&to=' + encodeURIComponent(to);
  return query;
}

async function loadLedger() {
  if (!ledgerParty) return;
  const seq = ++ledgerSeq;
  const load = beginLoad('ledger', ['ledger-table-body']);
  let answer;
  try {
    answer = await apiRequest('/api/ledger?' + ledgerQuery());
  } catch (e) {
    if (seq === ledgerSeq && !cutShort(e)) alert('Failed to load the ledger: ' + e.message);
    return;
  }
  if (seq !== ledgerSeq) return;
  ledgerAnswer = answer;
  renderLedger(answer);
  load.shown();
}

function renderLedger(answer) {
  const party = answer.party || {};
  const entries = Array.isArray(answer.entries) ? answer.entries : [];
  setText('ledger-party-name', party.name || '');
  const period = (answer.from || answer.to)
    ? `${answer.from ? formatDate(answer.from) : 'the start'} to ${answer.to ? formatDate(answer.to) : 'today'}` : 'all dates';
  setText('ledger-party-details', [party.gstin ? 'GSTIN ' + party.gstin : '', party.phone || '', period]
    .filter(Boolean).join(' · '));
  setText('ledger-opening', formatMoney(answer.opening));
  setText('ledger-closing', formatMoney(answer.closing));
  setText('ledger-debit', formatMoney(entries.reduce((s, e) => s + toNumber(e.debit), 0)));
  setText('ledger-credit', formatMoney(entries.reduce((s, e) => s + toNumber(e.credit), 0)));
  const body = document.getElementById('ledger-table-body');
  if (!body) return;
  const opening = `<tr class="ledger-opening-row"><td colspan="5" class="strong">Opening balance</td>` +
    `<td class="num amount strong">${formatMoney(answer.opening)}</td></tr>`;
  const rows = entries.map((e) => `<tr>
      <td>${escapeHtml(formatDate(e.date))}</td>
      <td>${e.paid_on_bill ? '<span class="badge badge-paid">Paid on the bill</span>' : typeBadge(e.doc_type)}</td>
      <td class="doc-number">${escapeHtml(e.number)}</td>
      <td class="num amount">${toNumber(e.debit) ? formatMoney(e.debit) : ''}</td>
      <td class="num amount">${toNumber(e.credit) ? formatMoney(e.credit) : ''}</td>
      <td class="num amount">${formatMoney(e.balance)}</td>
    </tr>`).join('');
  const closing = `<tr class="ledger-closing-row"><td colspan="5" class="strong">Closing balance</td>` +
    `<td class="num amount strong">${formatMoney(answer.closing)}</td></tr>`;
  body.innerHTML = opening + rows + closing;
}

// The statement as a PDF: in the desktop window the report view is written to
// a file; a plain browser gets its print dialog.
function saveLedgerPdf() {
  const bridge = nativeBridge();
  if (!bridge) {
    printReportView('ledger-view');
    return;
  }
  const name = fileNamePart((ledgerAnswer && ledgerAnswer.party && ledgerAnswer.party.name) || 'ledger').trim();
  document.body.dataset.printReport = 'ledger-view';
  setText('ledger-saved-path', 'Saving…');
  bridge.postMessage(JSON.stringify({ action: 'save-pdf', file: `Statement ${name || 'ledger'}.pdf` }));
}

function ledgerShareText(answer) {
  const party = answer.party || {};
  const company = currentProfile || {};
  const owing = answer.side === 'payable' ? 'Balance payable to you' : 'Balance due';
  const parts = [`Statement of account: ${party.name || ''}`,
    `${owing}: ${formatMoney(answer.closing)}`];
  if (answer.side !== 'payable' && company.upi_id && toNumber(answer.closing) > 0) {
    parts.push(`Pay by UPI to ${company.upi_id}`);
  }
  if (company.company_name) parts.push(company.company_name);
  return parts.join('\n');
}

function shareLedgerOnWhatsApp() {
  if (!ledgerAnswer) return;
  const phone = whatsappNumber((ledgerAnswer.party || {}).phone);
  openExternal(`https://wa.me/${phone}?text=${encodeURIComponent(ledgerShareText(ledgerAnswer))}`);
}

registerView('ledger-view', { title: 'Party Ledger (Statement of Account)', load: loadLedger });

registerActions({
  'party-ledger': { click: (el) => openPartyLedger(el.dataset.key, el.dataset.id) },
  'party-ledger-by-name': { click: (el) => openPartyLedgerByName(el.dataset.name, el.dataset.side) },
  'ledger-dates': { change: () => loadLedger() },
  'save-ledger-pdf': { click: () => saveLedgerPdf() },
  'share-ledger-whatsapp': { click: () => shareLedgerOnWhatsApp() },
});
