// Registers: the document register, the day book and the GSTR-1 return. The
// register's pages, the day book and the return are computed by the server
// (/api/documents?limit=..., /api/reports/...); the page only draws them.
// Only the register's cancel and delete write to the server.

function statusBadge(status) {
  const text = String(status || '');
  return `<span class="badge badge-${escapeHtml(text.toLowerCase())}">${escapeHtml(text)}</span>`;
}

function syncBadge(synced) {
  return synced
    ? '<span class="badge badge-paid"><i class="fa-solid fa-circle-check"></i> Synced</span>'
    : '<span class="badge badge-warning"><i class="fa-solid fa-cloud-arrow-up"></i> Local</span>';
}

function typeBadge(type) {
  return `<span class="badge badge-type">${escapeHtml(formatDocTypeName(type))}</span>`;
}

function emptyRow(columns, text) {
  return `<tr><td colspan="${columns}" class="empty-cell">${text}</td></tr>`;
}

function iconButton(onclick, icon, title, extraClass = '') {
  return `<button type="button" class="btn btn-sm btn-icon ${extraClass}" title="${title}" onclick="${onclick}">` +
    `<i class="${icon}"></i></button>`;
}

// POST of a JSON body; resolves with the raw answer, whatever its status, for
// the callers that treat an error status differently from a failed request.
function postJson(url, body) {
  return fetch(url, {
    method: 'POST',
    headers: { 'Content-Type': 'application/json' },
    body: typeof body === 'string' ? body : JSON.stringify(body),
  });
}

// An id placed inside a single-quoted script argument of an attribute.
function jsArg(value) {
  return escapeHtml(String(value).replace(/\\/g, '\\\\').replace(/'/g, "\\'"));
}

// ---------------------------------------------------------------- register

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
    status: value('history-status-filter'), from: value('history-from'), to: value('history-to') };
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
function loadHistory() {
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

function renderHistoryPage(answer) {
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
  setText('history-total-taxable', formatMoneyIndian(totals.taxable));
  setText('history-total-tax', formatMoneyIndian(totals.tax));
  setText('history-total-grand', formatMoneyIndian(totals.grand_total));
}

function anyDialogOpen() {
  return MODAL_IDS.some((id) => {
    const modal = document.getElementById(id);
    return modal && modal.style.display && modal.style.display !== 'none';
  });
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
  const id = jsArg(doc.id);
  return `<tr>
      <td class="doc-number">${doc.invoice_number ? escapeHtml(doc.invoice_number) : (doc.status === 'Draft' ? '<span class="muted">Draft</span>' : '')}</td>
      <td>${typeBadge(doc.doc_type)}</td>
      <td>${escapeHtml(formatDate(doc.date))}</td>
      <td>${escapeHtml(doc.customer_name)}</td>
      <td class="num amount">${formatMoneyIndian(doc.total_taxable)}</td>
      <td class="num amount strong">${formatMoneyIndian(doc.grand_total)}</td>
      <td>${statusBadge(doc.status)}${paymentBadge(doc)}</td>
      <td class="cloud-only">${syncBadge(doc.synced)}</td>
      <td class="actions-col">
        ${billActions(doc, id)}
        ${iconButton(`viewPrintDocument('${id}')`, 'fa-solid fa-print', 'Print')}
        ${iconButton(`savePdfOfDocument('${id}')`, 'fa-solid fa-file-pdf', 'Save as PDF')}
        ${iconButton(`editDocument('${id}')`, 'fa-solid fa-pen', 'Edit')}
        ${registerRemoveButton(doc, id)}
      </td>
    </tr>`;
}

// How much of an issued bill is paid: "Paid", "Partly paid", "Unpaid" or "Overdue".
function paymentBadge(doc) {
  if (!doc.payment_status) return '';
  const kind = doc.payment_status.toLowerCase().replace(/\s+/g, '-');
  return ` <span class="badge badge-pay-${kind}" title="Balance due ${formatMoneyIndian(doc.balance_due)}">${escapeHtml(doc.payment_status)}</span>`;
}

// "Receive payment" while an issued bill has a balance; "Credit note" on an issued sale invoice.
function billActions(doc, id) {
  let out = '';
  if (doc.status !== 'Issued') return out;
  if (doc.payment_status && toNumber(doc.balance_due) > 0) {
    const label = doc.doc_type === 'purchase_invoice' ? 'Make payment' : 'Receive payment';
    out += iconButton(`receivePaymentFor('${id}')`, 'fa-solid fa-hand-holding-dollar', label);
  }
  if (doc.doc_type === 'sale_invoice') out += iconButton(`creditNoteFor('${id}')`, 'fa-solid fa-rotate-left', 'Credit note');
  return out;
}

// An issued document is cancelled (its number stays in the series); a draft
// may be deleted; a cancelled document stays as it is.
function registerRemoveButton(doc, id) {
  if (doc.status === 'Issued') {
    return iconButton(`cancelDocument('${id}')`, 'fa-solid fa-ban', 'Cancel', 'btn-icon-danger');
  }
  if (doc.status === 'Cancelled') return '';
  return iconButton(`deleteDocument('${id}')`, 'fa-solid fa-trash', 'Delete', 'btn-icon-danger');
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
  runScreenHook('loadOverview');
  runScreenHook('loadProducts');
}

// ---------------------------------------------------------------- files from the server

// Fetches a file the server sends as an attachment and hands it to the
// browser as a download named as the server names it; an error answer is
// shown instead.
async function downloadReportFile(url, what) {
  try {
    const res = await fetch(url);
    if (!res.ok) {
      let message = `HTTP ${res.status}`;
      try {
        message = (await res.json()).error || message;
      } catch (e) {
        // not a JSON error body: keep the status
      }
      throw new Error(message);
    }
    const match = /filename="([^"]+)"/.exec(res.headers.get('Content-Disposition') || '');
    const name = match ? match[1] : url.split('?')[0].split('/').pop();
    offerDownload(await res.blob(), name, res.headers.get('Content-Type') || 'application/octet-stream');
  } catch (e) {
    alert(`Failed to export ${what}: ${e.message}`);
  }
}

// A table the server computed (columns with a kind, rows, footer) as HTML.
function reportCell(value, kind) {
  if (value === null || value === undefined || value === '') return '';
  if (kind === 'money') return formatMoneyIndian(value);
  if (kind === 'rate') return `${value}%`;
  if (kind === 'quantity' || kind === 'count') return String(value);
  if (kind === 'date') return escapeHtml(formatDate(value));
  return escapeHtml(value);
}

function reportTableHtml(table, emptyText) {
  const numeric = (c) => c.kind !== 'text' && c.kind !== 'date';
  const cells = (row, tag) => row.map((v, i) => {
    const col = table.columns[i] || { kind: 'text' };
    return `<${tag}${numeric(col) ? ' class="num"' : ''}>${reportCell(v, col.kind)}</${tag}>`;
  }).join('');
  const head = table.columns.map((c) => `<th${numeric(c) ? ' class="num"' : ''}>${escapeHtml(c.heading)}</th>`).join('');
  const body = table.rows.length
    ? table.rows.map((row) => `<tr>${cells(row, 'td')}</tr>`).join('')
    : emptyRow(table.columns.length, escapeHtml(emptyText));
  const foot = table.footer && table.footer.length ? `<tr class="total-row">${cells(table.footer, 'td')}</tr>` : '';
  return `<table class="data-table" id="gstr1-table-${escapeHtml(table.id)}">
      <thead><tr>${head}</tr></thead><tbody>${body}</tbody><tfoot>${foot}</tfoot></table>`;
}

// Warnings as a list, each document a link to its editor.
function drawReportWarnings(table, cardId, listId) {
  const card = document.getElementById(cardId);
  const list = document.getElementById(listId);
  if (!card || !list) return;
  const rows = table ? table.rows : [];
  card.style.display = rows.length ? '' : 'none';
  list.innerHTML = rows.map(([number, message], i) => {
    const id = table.row_ids[i];
    const label = escapeHtml(number || '(no number)');
    const link = id ? `<a href="#" class="doc-link" onclick="editDocument('${jsArg(id)}'); return false;">${label}</a>` : label;
    return `<li>${link} — ${escapeHtml(message)}</li>`;
  }).join('');
}

// ---------------------------------------------------------------- day book

function setDayBookCard(name, card) {
  setText(`db-stat-${name}`, formatMoneyIndian(card ? card.total : 0));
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
  return iconButton(`viewPrintDocument('${id}')`, 'fa-solid fa-print', 'Print Voucher') +
    iconButton(`editDocument('${id}')`, 'fa-solid fa-pen', 'Edit Voucher');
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
      const id = jsArg(row.id);
      const inDebit = row.column === 'debit';
      return `<tr${row.counted ? '' : ' class="row-not-counted" title="Not added to the totals"'}>
      <td>${i + 1}</td>
      <td class="doc-number">${escapeHtml(row.number)}</td>
      <td>${typeBadge(row.doc_type)}</td>
      <td>${escapeHtml(row.party)}</td>
      <td class="num amount">${inDebit ? formatMoneyIndian(row.amount) : '-'}</td>
      <td class="num amount">${inDebit ? '-' : formatMoneyIndian(row.amount)}</td>
      <td>${statusBadge(row.status)}</td>
      <td class="actions-col no-print">${voucherButtons(id)}</td>
    </tr>`;
    }).join('');
  }
  if (foot) {
    foot.innerHTML = `<tr class="total-row">
      <td colspan="4" class="num">Daily Total:</td>
      <td class="num amount">${formatMoneyIndian(book.debit)}</td>
      <td class="num amount">${formatMoneyIndian(book.credit)}</td>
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

// Prints the report view on screen: the print style shows the view marked on
// the body instead of the document sheet while the print dialog is up.
function printReportView(viewId) {
  document.body.dataset.printReport = viewId;
  window.addEventListener('afterprint', () => { delete document.body.dataset.printReport; }, { once: true });
  window.print();
}

function printDayBook() {
  printReportView('daybook-view');
}

function printGstr1() {
  printReportView('gstr1-view');
}

// ---------------------------------------------------------------- GSTR-1

const MONTH_NAMES = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
  'October', 'November', 'December'];

function pad2(n) {
  return String(n).padStart(2, '0');
}

// The financial year (April to March) holding a local date, by its first year.
function financialYearOf(date) {
  return date.getMonth() >= 3 ? date.getFullYear() : date.getFullYear() - 1;
}

function fyLabel(fy) {
  return `${fy}-${pad2((fy + 1) % 100)}`;
}

// The months of a financial year, April first: [year, month 1-12].
function fyMonths(fy) {
  return Array.from({ length: 12 }, (_, i) => {
    const month = ((i + 3) % 12) + 1;
    return [month >= 4 ? fy : fy + 1, month];
  });
}

// Period values: "m-YYYY-MM" a month, "q-YYYY-MM" the quarter ending that
// month, "fy" the whole year, "custom" the two date fields.
function drawGstr1PeriodOptions(fy) {
  const select = document.getElementById('gstr1-period-select');
  if (!select) return;
  const months = fyMonths(fy);
  const monthOptions = months.map(([y, m]) => `<option value="m-${y}-${pad2(m)}">${MONTH_NAMES[m - 1]} ${y}</option>`);
  const quarterOptions = [0, 1, 2, 3].map((q) => {
    const [y1, m1] = months[q * 3];
    const [y3, m3] = months[q * 3 + 2];
    return `<option value="q-${y3}-${pad2(m3)}">Q${q + 1}: ${MONTH_NAMES[m1 - 1]} ${y1} – ${MONTH_NAMES[m3 - 1]} ${y3}</option>`;
  });
  select.innerHTML = `<optgroup label="Months">${monthOptions.join('')}</optgroup>` +
    `<optgroup label="Quarters">${quarterOptions.join('')}</optgroup>` +
    `<option value="fy">Whole financial year ${fyLabel(fy)}</option>` +
    '<option value="custom">Custom range</option>';
}

// Filled once: this financial year and the two before it; the current month chosen.
function fillGstr1Periods() {
  const fySelect = document.getElementById('gstr1-fy-select');
  if (!fySelect || fySelect.options.length) return;
  const now = new Date();
  const fy = financialYearOf(now);
  fySelect.innerHTML = [fy, fy - 1, fy - 2].map((y) => `<option value="${y}">FY ${fyLabel(y)}</option>`).join('');
  drawGstr1PeriodOptions(fy);
  const select = document.getElementById('gstr1-period-select');
  if (select) select.value = `m-${now.getFullYear()}-${pad2(now.getMonth() + 1)}`;
  const from = document.getElementById('gstr1-from');
  const to = document.getElementById('gstr1-to');
  if (from) from.value = `${fy}-04-01`;
  if (to) to.value = localDateText();
}

function onGstr1YearChange() {
  const fySelect = document.getElementById('gstr1-fy-select');
  drawGstr1PeriodOptions(Number(fySelect.value));
  document.getElementById('gstr1-period-select').value = 'fy';
  loadGstr1Summary();
}

// The chosen period: its dates, and the return period (MMYYYY) when it is a
// month or a quarter, the periods a return is filed for.
function gstr1Period() {
  const select = document.getElementById('gstr1-period-select');
  const value = select ? select.value : '';
  const label = select && select.selectedIndex >= 0 ? select.options[select.selectedIndex].text : '';
  const fy = Number(document.getElementById('gstr1-fy-select')?.value);
  const lastDay = (y, m) => new Date(y, m, 0).getDate();
  const match = /^([mq])-(\d{4})-(\d{2})$/.exec(value);
  if (match) {
    const [, kind, y, m] = match;
    const year = Number(y);
    const month = Number(m);
    const first = kind === 'q' ? month - 2 : month;
    return {
      from: `${year}-${pad2(first)}-01`, to: `${year}-${pad2(month)}-${pad2(lastDay(year, month))}`,
      fp: `${pad2(month)}${year}`, quarterly: kind === 'q', label,
    };
  }
  if (value === 'fy') return { from: `${fy}-04-01`, to: `${fy + 1}-03-31`, fp: '', label };
  const from = document.getElementById('gstr1-from')?.value || '';
  const to = document.getElementById('gstr1-to')?.value || '';
  return { from, to, fp: '', label: from && to ? `${formatDate(from)} – ${formatDate(to)}` : label };
}

function setGstr1Card(name, card) {
  setText(`gstr1-${name}-taxable`, formatMoneyIndian(card.taxable));
  setText(`gstr1-${name}-tax`, `Tax: ${formatMoneyIndian(card.tax)} | Count: ${card.count}`);
}

let gstr1Request = 0;

async function loadGstr1Summary() {
  fillGstr1Periods();
  const period = gstr1Period();
  const custom = document.getElementById('gstr1-custom-range');
  if (custom) custom.style.display = document.getElementById('gstr1-period-select')?.value === 'custom' ? '' : 'none';
  setText('gstr1-print-period', period.label);
  const jsonButton = document.getElementById('gstr1-download-json');
  if (jsonButton) {
    jsonButton.disabled = !period.fp;
    jsonButton.title = period.fp ? '' : 'A return file covers one month or one quarter';
  }
  if (!period.from || !period.to) return;
  const request = ++gstr1Request;
  const load = beginLoad('gstr1', ['gstr1-tables']);
  let report;
  try {
    report = await apiRequest(`/api/reports/gstr1?from=${encodeURIComponent(period.from)}&to=${encodeURIComponent(period.to)}`);
  } catch (e) {
    if (!cutShort(e)) console.warn('Failed to load GSTR-1:', e);
    return;
  }
  if (request !== gstr1Request) return;
  drawGstr1(report);
  load.shown();
}

function drawGstr1(report) {
  setGstr1Card('b2b', report.cards.b2b);
  setGstr1Card('b2c', report.cards.b2c);
  setGstr1Card('cdn', report.cards.cdn);
  setText('gstr1-total-tax', formatMoneyIndian(report.cards.total.tax));
  setText('gstr1-total-taxable', 'Taxable: ' + formatMoneyIndian(report.cards.total.taxable));

  drawReportWarnings(report.tables.find((t) => t.id === 'warnings'), 'gstr1-warnings', 'gstr1-warnings-list');

  const holder = document.getElementById('gstr1-tables');
  if (holder) {
    holder.innerHTML = report.tables.filter((t) => t.id !== 'warnings').map((t) => `<div class="card">
        <div class="card-header"><h3>${escapeHtml(t.title)}</h3>
          <button type="button" class="btn btn-sm btn-light no-print" title="Download this table as CSV"
            onclick="exportGstr1Table('${jsArg(t.id)}')"><i class="fa-solid fa-file-csv"></i> CSV</button></div>
        <div class="table-wrap">${reportTableHtml(t, 'No entries for this period.')}</div>
      </div>`).join('');
  }
}

function gstr1RangeQuery() {
  const { from, to } = gstr1Period();
  return `from=${encodeURIComponent(from)}&to=${encodeURIComponent(to)}`;
}

function downloadGstr1Json() {
  const period = gstr1Period();
  if (!period.fp) return;
  downloadReportFile(`/api/reports/gstr1/portal?period=${period.fp}${period.quarterly ? '&quarterly=1' : ''}`,
    'the GSTR-1 file');
}

function exportGstr1Excel() {
  downloadReportFile('/api/export/gstr1.xlsx?' + gstr1RangeQuery(), 'GSTR-1');
}

function exportGstr1Table(id) {
  downloadReportFile(`/api/export/gstr1/${encodeURIComponent(id)}.csv?` + gstr1RangeQuery(), 'the table');
}
