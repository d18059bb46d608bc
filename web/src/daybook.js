// The day book: one day's vouchers with debit and credit totals and the
// four cards, computed by the server.
import { registerActions } from './actions.js';
import { apiRequest, cutShort } from './api.js';
import { escapeHtml, setText } from './dom.js';
import { downloadReportFile } from './downloads.js';
import { formatDate, formatMoney, localDateText } from './format.js';
import { beginLoad } from './loads.js';
import { emptyRow, iconButton, statusBadge, typeBadge } from './table-bits.js';
import { registerView } from './views.js';

function setDayBookCard(name, card) {
  setText(`db-stat-${name}`, formatMoney(card ? card.total : 0));
  setText(`db-stat-${name}-count`, `${card ? card.count : 0} voucher(s)`);
}

// The day and type chosen; an empty date becomes today (local calendar).
function dayBookSelection() {
  const dateInput = document.getElementById('daybook-date');
  if (dateInput && !dateInput.value) dateInput.value = localDateText();
  return {
    date: dateInput ? dateInput.value : '',
    type: document.getElementById('daybook-filter-type')?.value || '',
  };
}

function dayBookQuery({ date, type }) {
  return `date=${encodeURIComponent(date)}&type=${encodeURIComponent(type)}`;
}

// Answers arriving out of order: only the latest request draws.
let dayBookRequest = 0;

async function loadDayBook() {
  const selection = dayBookSelection();
  setText('daybook-print-date', selection.date ? formatDate(selection.date) : '');
  const request = ++dayBookRequest;
  const load = beginLoad('daybook', ['daybook-table-body']);
  let book = { rows: [], cards: {}, debit: 0, credit: 0 };
  try {
    if (selection.date) book = await apiRequest('/api/reports/daybook?' + dayBookQuery(selection));
  } catch (e) {
    if (cutShort(e)) return;
    console.warn('Failed to load the day book:', e);
  }
  if (request !== dayBookRequest) return;
  drawDayBook(book, selection.date);
  load.shown();
}

function voucherButtons(id) {
  return iconButton('print-document', { id }, 'fa-solid fa-print', 'Print Voucher') +
    iconButton('edit-document', { id }, 'fa-solid fa-pen', 'Edit Voucher');
}

// The money paid on a bill itself, on the row after the bill's: received on
// a sale (a debit, as a receipt), paid on a purchase bill (a credit).
function paidOnBillBadge(row) {
  const what = row.column === 'debit' ? 'Received' : 'Paid';
  return `<span class="badge badge-paid">${escapeHtml(what + (row.modes ? ' (' + row.modes + ')' : ''))}</span>`;
}

function drawDayBook(book, date) {
  ['sales', 'purchases', 'receipts', 'payments'].forEach((name) => setDayBookCard(name, book.cards[name]));
  const body = document.getElementById('daybook-table-body');
  const foot = document.getElementById('daybook-table-foot');
  if (!book.rows.length) {
    if (body) {
      body.innerHTML = emptyRow(8, `No vouchers recorded for ${escapeHtml(date ? formatDate(date) : 'the selected date')}. ` +
        'Press [F8] to create a Sale Invoice or [F9] for a Purchase Bill.');
    }
    if (foot) foot.innerHTML = '';
    return;
  }
  if (body) {
    body.innerHTML = book.rows.map((row, i) => {
      const inDebit = row.column === 'debit';
      return `<tr${row.counted ? '' : ' class="row-not-counted" title="Not added to the totals"'}>
      <td>${i + 1}</td>
      <td class="doc-number">${escapeHtml(row.number)}</td>
      <td>${row.paid_on_bill ? paidOnBillBadge(row) : typeBadge(row.doc_type)}</td>
      <td>${escapeHtml(row.party)}</td>
      <td class="num amount">${inDebit ? formatMoney(row.amount) : '-'}</td>
      <td class="num amount">${inDebit ? '-' : formatMoney(row.amount)}</td>
      <td>${statusBadge(row.status)}</td>
      <td class="actions-col no-print">${voucherButtons(row.id)}</td>
    </tr>`;
    }).join('');
  }
  if (foot) {
    foot.innerHTML = `<tr class="total-row">
      <td colspan="4" class="num">Daily Total:</td>
      <td class="num amount">${formatMoney(book.debit)}</td>
      <td class="num amount">${formatMoney(book.credit)}</td>
      <td colspan="2"></td>
    </tr>`;
  }
}

function setDayBookToday() {
  const input = document.getElementById('daybook-date');
  if (input) input.value = localDateText();
  loadDayBook();
}

function exportDayBook(format) {
  downloadReportFile(`/api/export/daybook.${format}?` + dayBookQuery(dayBookSelection()), 'the day book');
}

registerView('daybook-view', { title: 'Day Book & Daily Ledger', load: loadDayBook });

registerActions({
  'daybook-filter': { change: () => loadDayBook() },
  'daybook-today': { click: () => setDayBookToday() },
  'export-daybook': { click: (el) => exportDayBook(el.dataset.format) },
});
