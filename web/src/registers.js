// Registers: the document register, the day book and the GSTR-1 summary. All
// three are drawn in the page from the document list; only the register's
// delete writes to the server.

// Day book: which card a document type adds to, and which footer column.
const DAYBOOK_CARDS = {
  sale_invoice: 'sales', sale_order: 'sales',
  purchase_invoice: 'purchases', purchase_order: 'purchases',
  inward_payment: 'receipts',
  outward_payment: 'payments',
};
const DAYBOOK_FOOTER_DEBIT = ['purchase_invoice', 'purchase_order', 'inward_payment', 'credit_note'];
const DAYBOOK_FOOTER_CREDIT = ['sale_invoice', 'sale_order', 'outward_payment', 'debit_note'];
// Rows go into the debit column for these types and into credit for all others.
const DAYBOOK_DEBIT_COLUMN = ['purchase_invoice', 'purchase_order', 'inward_payment', 'credit_note'];

const GSTR1_TYPES = ['sale_invoice', 'credit_note', 'debit_note'];
const GSTR1_SLABS = [0, 3, 5, 12, 18, 28];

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

async function loadHistory() {
  try {
    const list = await apiRequest('/api/documents');
    if (!Array.isArray(list)) throw new Error('the answer is not a list');
    documentsList = list;
  } catch (e) {
    console.error('Failed to load history:', e);
    return;
  }
  filterHistoryTable();
}

function filterHistoryTable() {
  const body = document.getElementById('history-table-body');
  if (!body) return;
  const search = (document.getElementById('history-search')?.value || '').toLowerCase();
  const type = document.getElementById('history-type-filter')?.value || '';
  const kept = documentsList.filter((doc) =>
    (!type || doc.doc_type === type) &&
    (!search || String(doc.invoice_number || '').toLowerCase().includes(search) ||
      String(doc.customer_name || '').toLowerCase().includes(search)));
  if (!kept.length) {
    body.innerHTML = emptyRow(9, 'No documents match your search criteria.');
    return;
  }
  body.innerHTML = kept.map((doc) => {
    const id = jsArg(doc.id);
    return `<tr>
      <td class="doc-number">${escapeHtml(doc.invoice_number)}</td>
      <td>${typeBadge(doc.doc_type)}</td>
      <td>${escapeHtml(formatDate(doc.date))}</td>
      <td>${escapeHtml(doc.customer_name)}</td>
      <td class="num amount">${formatMoneyIndian(doc.total_taxable)}</td>
      <td class="num amount strong">${formatMoneyIndian(doc.grand_total)}</td>
      <td>${statusBadge(doc.status)}</td>
      <td>${syncBadge(doc.synced)}</td>
      <td class="actions-col">
        ${iconButton(`viewPrintDocument('${id}')`, 'fa-solid fa-print', 'Print')}
        ${iconButton(`savePdfOfDocument('${id}')`, 'fa-solid fa-file-pdf', 'Save as PDF')}
        ${iconButton(`editDocument('${id}')`, 'fa-solid fa-pen', 'Edit')}
        ${iconButton(`deleteDocument('${id}')`, 'fa-solid fa-trash', 'Delete', 'btn-icon-danger')}
      </td>
    </tr>`;
  }).join('');
}

function filterHistoryByType(type) {
  showView('history-view');
  const select = document.getElementById('history-type-filter');
  if (select) select.value = type;
  filterHistoryTable();
}

async function deleteDocument(id) {
  if (!confirm('Are you sure you want to delete this document?')) return;
  try {
    await apiRequest('/api/documents/' + id, undefined, 'DELETE');
  } catch (e) {
    alert('Failed to delete: ' + e.message);
    return;
  }
  loadHistory();
  runScreenHook('loadOverview');
}

// The day book and GSTR-1 work from the list as last loaded; they fetch it
// only while it is empty.
async function ensureDocumentsList(warning) {
  if (documentsList.length) return;
  try {
    const list = await apiRequest('/api/documents');
    if (Array.isArray(list)) documentsList = list;
  } catch (e) {
    console.warn(warning, e);
  }
}

// ---------------------------------------------------------------- day book

function setDayBookCard(name, total, count) {
  setText(`db-stat-${name}`, formatMoneyIndian(total));
  setText(`db-stat-${name}-count`, `${count} voucher(s)`);
}

async function loadDayBook() {
  await ensureDocumentsList('Failed to load documents for Day Book:');
  const dateInput = document.getElementById('daybook-date');
  if (dateInput && !dateInput.value) dateInput.value = utcDateText();
  const date = dateInput ? dateInput.value : '';
  const type = document.getElementById('daybook-filter-type')?.value || '';
  setText('daybook-print-date', date ? formatDate(date) : '');

  const kept = documentsList.filter((doc) => doc.date === date && (!type || doc.doc_type === type));
  const cards = { sales: [0, 0], purchases: [0, 0], receipts: [0, 0], payments: [0, 0] };
  let debit = 0;
  let credit = 0;
  const rows = kept.map((doc, i) => {
    const amount = toNumber(doc.grand_total);
    const card = cards[DAYBOOK_CARDS[doc.doc_type]];
    if (card) {
      card[0] += amount;
      card[1] += 1;
    }
    if (DAYBOOK_FOOTER_DEBIT.includes(doc.doc_type)) debit += amount;
    if (DAYBOOK_FOOTER_CREDIT.includes(doc.doc_type)) credit += amount;
    const inDebit = DAYBOOK_DEBIT_COLUMN.includes(doc.doc_type);
    const id = jsArg(doc.id);
    return `<tr>
      <td>${i + 1}</td>
      <td class="doc-number">${escapeHtml(doc.invoice_number)}</td>
      <td>${typeBadge(doc.doc_type)}</td>
      <td>${escapeHtml(doc.customer_name || 'Cash / Counter Sale')}</td>
      <td class="num amount">${inDebit ? formatMoneyIndian(amount) : '-'}</td>
      <td class="num amount">${inDebit ? '-' : formatMoneyIndian(amount)}</td>
      <td>${statusBadge(doc.status)}</td>
      <td class="actions-col no-print">
        ${iconButton(`viewPrintDocument('${id}')`, 'fa-solid fa-print', 'Print Voucher')}
        ${iconButton(`editDocument('${id}')`, 'fa-solid fa-pen', 'Edit Voucher')}
      </td>
    </tr>`;
  });
  Object.entries(cards).forEach(([name, [total, count]]) => setDayBookCard(name, total, count));

  const body = document.getElementById('daybook-table-body');
  const foot = document.getElementById('daybook-table-foot');
  if (!rows.length) {
    if (body) {
      body.innerHTML = emptyRow(8, `No vouchers recorded for ${escapeHtml(date || 'the selected date')}. ` +
        'Press [F8] to create a Sale Invoice or [F9] for a Purchase Bill.');
    }
    if (foot) foot.innerHTML = '';
    return;
  }
  if (body) body.innerHTML = rows.join('');
  if (foot) {
    foot.innerHTML = `<tr class="total-row">
      <td colspan="4" class="num">Daily Total:</td>
      <td class="num amount">${formatMoneyIndian(debit)}</td>
      <td class="num amount">${formatMoneyIndian(credit)}</td>
      <td colspan="2"></td>
    </tr>`;
  }
}

function setDayBookToday() {
  const input = document.getElementById('daybook-date');
  if (input) input.value = utcDateText();
  loadDayBook();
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

function monthPrefix(date) {
  return `${date.getFullYear()}-${String(date.getMonth() + 1).padStart(2, '0')}`;
}

function gstr1Documents(period) {
  const now = new Date();
  let prefix = '';
  if (period === 'current_month') prefix = monthPrefix(now);
  if (period === 'prev_month') prefix = monthPrefix(new Date(now.getFullYear(), now.getMonth() - 1, 1));
  return documentsList.filter((doc) => GSTR1_TYPES.includes(doc.doc_type) &&
    (period === 'all' || String(doc.date || '').startsWith(prefix)));
}

function summariseGstr1(docs) {
  const groups = { b2b: { taxable: 0, tax: 0, count: 0 }, b2c: { taxable: 0, tax: 0, count: 0 }, cdn: { taxable: 0, tax: 0, count: 0 } };
  const slabs = {};
  GSTR1_SLABS.forEach((rate) => { slabs[rate] = { taxable: 0, igst: 0, cgst: 0, sgst: 0, tax: 0 }; });
  // A plain object keeps the key order the summary is defined by: integer-like
  // codes ascending first, then the others in order of first appearance.
  const hsn = {};

  docs.forEach((doc) => {
    const taxable = toNumber(doc.total_taxable);
    const tax = toNumber(doc.total_cgst) + toNumber(doc.total_sgst) + toNumber(doc.total_igst);
    let group = groups.cdn;
    if (doc.doc_type === 'sale_invoice') {
      group = String(doc.customer_gstin || '').trim().length >= 10 ? groups.b2b : groups.b2c;
    }
    group.taxable += taxable;
    group.tax += tax;
    group.count += 1;

    const sign = doc.doc_type === 'credit_note' ? -1 : 1;
    (Array.isArray(doc.items) ? doc.items : []).forEach((item) => {
      const rate = toNumber(item.tax_rate);
      const slabRate = GSTR1_SLABS.includes(rate) ? rate : 18;
      const slab = slabs[slabRate];
      const lineTaxable = sign * toNumber(item.taxable_value);
      const igst = sign * toNumber(item.igst_amount);
      const cgst = sign * toNumber(item.cgst_amount);
      const sgst = sign * toNumber(item.sgst_amount);
      slab.taxable += lineTaxable;
      slab.igst += igst;
      slab.cgst += cgst;
      slab.sgst += sgst;
      slab.tax += igst + cgst + sgst;

      const key = String(item.hsn_sac || 'OTHER').trim().toUpperCase();
      if (!hsn[key]) {
        hsn[key] = {
          code: key, description: item.description || 'Goods / Services', uom: item.uom || 'PCS',
          rate: slabRate, qty: 0, taxable: 0, tax: 0,
        };
      }
      hsn[key].qty += toNumber(item.qty);
      hsn[key].taxable += lineTaxable;
      hsn[key].tax += igst + cgst + sgst;
    });
  });
  return { groups, slabs, hsn: Object.values(hsn) };
}

function setGstr1Card(name, group) {
  setText(`gstr1-${name}-taxable`, formatMoneyIndian(group.taxable));
  setText(`gstr1-${name}-tax`, `Tax: ${formatMoneyIndian(group.tax)} | Count: ${group.count}`);
}

async function loadGstr1Summary() {
  await ensureDocumentsList('Failed to load documents for GSTR-1:');
  const select = document.getElementById('gstr1-period-select');
  const period = select ? select.value : 'current_month';
  setText('gstr1-print-period', select ? select.options[select.selectedIndex].text : '');
  const { groups, slabs, hsn } = summariseGstr1(gstr1Documents(period));

  setGstr1Card('b2b', groups.b2b);
  setGstr1Card('b2c', groups.b2c);
  setGstr1Card('cdn', groups.cdn);
  setText('gstr1-total-tax', formatMoneyIndian(groups.b2b.tax + groups.b2c.tax + groups.cdn.tax));
  setText('gstr1-total-taxable',
    'Taxable: ' + formatMoneyIndian(groups.b2b.taxable + groups.b2c.taxable + groups.cdn.taxable));

  const slabBody = document.getElementById('gstr1-slab-tbody');
  if (slabBody) {
    slabBody.innerHTML = GSTR1_SLABS.map((rate) => {
      const s = slabs[rate];
      return `<tr>
        <td class="strong">GST @ ${rate}% Slab</td>
        <td class="num amount">${formatMoneyIndian(s.taxable)}</td>
        <td class="num amount">${formatMoneyIndian(s.igst)}</td>
        <td class="num amount">${formatMoneyIndian(s.cgst)}</td>
        <td class="num amount">${formatMoneyIndian(s.sgst)}</td>
        <td class="num amount strong">${formatMoneyIndian(s.tax)}</td>
      </tr>`;
    }).join('');
  }

  const hsnBody = document.getElementById('gstr1-hsn-tbody');
  if (!hsnBody) return;
  if (!hsn.length) {
    const when = period === 'all' ? 'this financial year' : period;
    hsnBody.innerHTML = emptyRow(8, `No outward supplies recorded for ${escapeHtml(when)}.`);
    return;
  }
  hsnBody.innerHTML = hsn.map((row, i) => `<tr>
      <td>${i + 1}</td>
      <td class="mono strong">${escapeHtml(row.code)}</td>
      <td>${escapeHtml(row.description)}</td>
      <td>${escapeHtml(row.uom)}</td>
      <td class="num">${row.qty}</td>
      <td class="num amount">${formatMoneyIndian(row.taxable)}</td>
      <td class="num">${row.rate}%</td>
      <td class="num amount">${formatMoneyIndian(row.tax)}</td>
    </tr>`).join('');
}
