// The document register: one page of the active company's documents at a
// time, filtered and counted by the server, with each row's actions (print,
// PDF, edit, cancel or delete, receive payment, credit note).
import { actionAttrs, registerActions } from './actions.js';
import { apiRequest, cutShort } from './api.js';
import { loadOverview } from './dashboard.js';
import { anyDialogOpen } from './dialogs.js';
import { formatDocTypeName } from './doc-types.js';
import { escapeHtml, fieldValue, setText, showElement } from './dom.js';
import { downloadReportFile } from './downloads.js';
import { formatDate, formatMoney, toNumber } from './format.js';
import { loadProducts } from './lists.js';
import { beginLoad } from './loads.js';
import { emptyRow, iconButton, statusBadge, syncBadge, typeBadge } from './table-bits.js';
import { registerView, showView } from './views.js';

// The register shows one page of the active company's documents at a time,
// newest first. Searching, filtering, counting and the totals are the
// server's (GET /api/documents with limit); the page holds only the rows shown.
const HISTORY_PAGE_SIZE = 50;

// Typing pauses this long before a search. The server answers a search in under
// 10 ms at 100,000 documents, so the pause only gathers a fast burst of keys
// into one request; superseded answers are dropped.
const HISTORY_SEARCH_DELAY_MS = 60;

const historyPage = { offset: 0, total: 0, request: 0, searchTimer: null };

// The register's filters as query parameters, added to `params`.
function historyFilters(params) {
  const value = (id) => (document.getElementById(id)?.value || '').trim();
  const filters = { q: value('history-search'), type: value('history-type-filter'),
    status: value('history-status-filter'), from: value('history-from'), to: value('history-to'),
    eway: value('history-eway-filter'), einvoice: value('history-einvoice-filter') };
  for (const [key, text] of Object.entries(filters)) if (text) params.set(key, text);
  return params;
}

function historyQuery() {
  const params = new URLSearchParams({ limit: HISTORY_PAGE_SIZE, offset: historyPage.offset, sort: 'newest' });
  return '/api/documents?' + historyFilters(params);
}

// Every document the filters keep (not only the page shown), in date order.
function exportHistory(format) {
  downloadReportFile(`/api/export/documents.${format}?` + historyFilters(new URLSearchParams()), 'the register');
}

// Shows the page at the current offset; an answer overtaken by a later
// request is dropped.
async function loadHistoryPage() {
  const request = ++historyPage.request;
  const load = beginLoad('history', ['history-table-body']);
  let answer;
  try {
    answer = await apiRequest(historyQuery());
    if (!answer || !Array.isArray(answer.items)) throw new Error('the answer is not a page of documents');
  } catch (e) {
    if (request === historyPage.request && !cutShort(e)) console.error('Failed to load history:', e);
    return;
  }
  if (request !== historyPage.request) return;
  if (!answer.items.length && answer.total > 0 && historyPage.offset > 0) {
    // The page went away (documents deleted elsewhere): show the last one.
    historyPage.offset = Math.floor((answer.total - 1) / HISTORY_PAGE_SIZE) * HISTORY_PAGE_SIZE;
    return loadHistoryPage();
  }
  renderHistoryPage(answer);
  load.shown();
}

// Opens the register on its first page (the newest documents).
export function loadHistory() {
  historyPage.offset = 0;
  return loadHistoryPage();
}

// A filter changed: back to the first page. Kept under its old name for the
// markup and the callers that filter.
function filterHistoryTable() {
  clearTimeout(historyPage.searchTimer);
  return loadHistory();
}

// Typing in the search box: one request once typing pauses.
function searchHistoryDebounced() {
  clearTimeout(historyPage.searchTimer);
  historyPage.searchTimer = setTimeout(filterHistoryTable, HISTORY_SEARCH_DELAY_MS);
}

function moveHistoryPage(pages) {
  const offset = historyPage.offset + pages * HISTORY_PAGE_SIZE;
  if (offset < 0 || offset >= historyPage.total) return;
  historyPage.offset = offset;
  loadHistoryPage();
}

export function renderHistoryPage(answer) {
  historyPage.total = answer.total;
  const body = document.getElementById('history-table-body');
  if (body) {
    body.innerHTML = answer.items.length
      ? answer.items.map(historyRow).join('')
      : emptyRow(9, 'No documents match your search criteria.');
  }
  const first = historyPage.offset + 1;
  const last = historyPage.offset + answer.items.length;
  const grouped = (n) => Number(n).toLocaleString('en-IN');
  setText('history-page-info', answer.total
    ? `${grouped(first)}–${grouped(last)} of ${grouped(answer.total)}` : 'No documents');
  const prev = document.getElementById('history-prev');
  if (prev) prev.disabled = historyPage.offset === 0;
  const next = document.getElementById('history-next');
  if (next) next.disabled = last >= answer.total;
  // Sales, purchases, receipts and notes do not add up to anything: the
  // totals are shown for one document type at a time.
  const type = fieldValue('history-type-filter');
  setText('history-totals-label', type ? `Totals of issued ${formatDocTypeName(type)} documents:`
    : 'Choose one document type to see its totals.');
  showElement('history-totals-amounts', !!type);
  const totals = answer.totals || {};
  setText('history-total-taxable', formatMoney(totals.taxable));
  setText('history-total-tax', formatMoney(totals.tax));
  setText('history-total-grand', formatMoney(totals.grand_total));
}

// PageUp / PageDown page the register while it is shown and no dialog is open.
window.addEventListener('keydown', (e) => {
  if (e.key !== 'PageDown' && e.key !== 'PageUp') return;
  const view = document.getElementById('history-view');
  if (!view || view.style.display === 'none' || anyDialogOpen()) return;
  e.preventDefault();
  moveHistoryPage(e.key === 'PageDown' ? 1 : -1);
});

// One register row from a document summary of the server's page.
function historyRow(doc) {
  const id = doc.id;
  return `<tr>
      <td class="doc-number"><input type="checkbox" class="row-pick" title="Choose for the portals' files"${actionAttrs('register-select', { id })}>${doc.invoice_number ? escapeHtml(doc.invoice_number) : (doc.status === 'Draft' ? '<span class="muted">Draft</span>' : '')}</td>
      <td>${typeBadge(doc.doc_type)}</td>
      <td>${escapeHtml(formatDate(doc.date))}</td>
      <td>${escapeHtml(doc.customer_name)}</td>
      <td class="num amount">${formatMoney(doc.total_taxable)}</td>
      <td class="num amount strong">${formatMoney(doc.grand_total)}</td>
      <td>${statusBadge(doc.status)}${paymentBadge(doc)}${ewayBadge(doc)}</td>
      <td class="cloud-only">${syncBadge(doc.synced)}</td>
      <td class="actions-col">
        ${billActions(doc, id)}
        ${iconButton('record-eway-bill', { id }, 'fa-solid fa-truck', 'E-way bill')}
        ${doc.einvoice_status === 'active' ? iconButton('cancel-irn', { id }, 'fa-solid fa-file-circle-xmark', 'Cancel IRN', 'btn-icon-danger') : ''}
        ${iconButton('print-document', { id }, 'fa-solid fa-print', 'Print')}
        ${iconButton('pdf-of-document', { id }, 'fa-solid fa-file-pdf', 'Save as PDF')}
        ${iconButton('edit-document', { id }, 'fa-solid fa-pen', 'Edit')}
        ${registerRemoveButton(doc, id)}
      </td>
    </tr>`;
}

// The e-way bill recorded on the document, or that one is needed and none is;
// and that the document is to be reported for an IRN.
function ewayBadge(doc) {
  if (doc.eway_bill_number) {
    const until = doc.eway_bill_valid_until ? ` valid until ${doc.eway_bill_valid_until}` : '';
    return ` <span class="badge badge-type" title="E-way bill${escapeHtml(until)}">EWB ${escapeHtml(doc.eway_bill_number)}</span>`;
  }
  const eway = doc.eway_bill_due ? ' <span class="badge badge-warning">E-way bill due</span>' : '';
  return eway + (doc.einvoice_due ? ' <span class="badge badge-warning">IRN due</span>' : '');
}

// How much of an issued bill is paid: "Paid", "Partly paid", "Unpaid" or "Overdue".
function paymentBadge(doc) {
  if (!doc.payment_status) return '';
  const kind = doc.payment_status.toLowerCase().replace(/\s+/g, '-');
  return ` <span class="badge badge-pay-${kind}" title="Balance due ${formatMoney(doc.balance_due)}">${escapeHtml(doc.payment_status)}</span>`;
}

// "Receive payment" while an issued bill has a balance; "Credit note" on an issued sale invoice.
function billActions(doc, id) {
  let out = '';
  if (doc.status !== 'Issued') return out;
  if (doc.payment_status && toNumber(doc.balance_due) > 0) {
    const label = doc.doc_type === 'purchase_invoice' ? 'Make payment' : 'Receive payment';
    out += iconButton('receive-payment', { id }, 'fa-solid fa-hand-holding-dollar', label);
  }
  if (doc.doc_type === 'sale_invoice') out += iconButton('credit-note', { id }, 'fa-solid fa-rotate-left', 'Credit note');
  return out;
}

// An issued document is cancelled (its number stays in the series); a draft
// may be deleted; a cancelled document stays as it is.
function registerRemoveButton(doc, id) {
  if (doc.status === 'Issued') {
    return iconButton('cancel-document', { id }, 'fa-solid fa-ban', 'Cancel', 'btn-icon-danger');
  }
  if (doc.status === 'Cancelled') return '';
  return iconButton('delete-document', { id }, 'fa-solid fa-trash', 'Delete', 'btn-icon-danger');
}

function filterHistoryByType(type) {
  const select = document.getElementById('history-type-filter');
  if (select) select.value = type;
  showView('history-view');  // its loader shows the first page of that type
}

async function deleteDocument(id) {
  if (!confirm('Are you sure you want to delete this document?')) return;
  try {
    await apiRequest('/api/documents/' + encodeURIComponent(id), undefined, 'DELETE');
  } catch (e) {
    alert('Failed to delete: ' + e.message);
    return;
  }
  afterRegisterChange();
}

// Cancelling keeps the document and its number, marked "Cancelled"; the
// server returns its stock.
async function cancelDocument(id) {
  if (!confirm('Cancel this document? It stays in the register as Cancelled and its stock is returned.')) return;
  try {
    const doc = await apiRequest('/api/documents/' + encodeURIComponent(id));
    await apiRequest('/api/documents', { ...doc, status: 'Cancelled' });
  } catch (e) {
    alert('Failed to cancel: ' + e.message);
    return;
  }
  afterRegisterChange();
}

function afterRegisterChange() {
  loadHistoryPage();
  loadOverview();
  loadProducts();
}

registerView('history-view', { title: 'Document Register', load: loadHistory });

registerActions({
  'register-search': { input: () => searchHistoryDebounced() },
  'register-filter': { change: () => filterHistoryTable() },
  'register-of-type': { click: (el) => filterHistoryByType(el.dataset.docType) },
  'export-register': { click: (el) => exportHistory(el.dataset.format) },
  'move-register-page': { click: (el) => moveHistoryPage(Number(el.dataset.step)) },
  'cancel-document': { click: (el) => cancelDocument(el.dataset.id) },
  'delete-document': { click: (el) => deleteDocument(el.dataset.id) },
});
