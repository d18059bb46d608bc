// Money owed and paid: the outstanding list, a party's ledger (statement of
// account), the open bills a receipt or payment settles, and the invoice
// actions "Receive payment" and "Credit note". Every figure comes from the
// server's books; the page only lays them out.

// ---------------------------------------------------------------- outstanding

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
  setText('out-total', formatMoneyIndian(answer.total));
  setText('out-parties', `${parties.length} part${parties.length === 1 ? 'y' : 'ies'}`);
  AGE_BUCKETS.forEach((b, i) => setText('out-b' + i, formatMoneyIndian(buckets[b])));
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
      AGE_BUCKETS.map((b) => `<td class="num amount strong">${formatMoneyIndian(buckets[b])}</td>`).join('') +
      `<td class="num amount strong">${formatMoneyIndian(answer.total)}</td><td class="no-print"></td></tr>`;
  }
}

function outstandingRow(p, idKey, side) {
  const count = toNumber(p.open_bills);
  const bills = count ? `${count} open bill${count === 1 ? '' : 's'}` +
    (p.most_days_overdue > 0 ? `, up to ${p.most_days_overdue} days overdue` : '') : '';
  const open = p[idKey]
    ? `openPartyLedger('${idKey}', '${jsArg(p[idKey])}')`
    : `openPartyLedgerByName('${jsArg(p.name)}', '${side}')`;
  return `<tr class="outstanding-party">
      <td><div class="strong">${escapeHtml(p.name)}</div>` +
      (p.gstin ? `<div class="mono muted">${escapeHtml(p.gstin)}</div>` : '') +
      (bills ? `<div class="muted outstanding-bills">${bills}</div>` : '') + `</td>
      <td>${escapeHtml(p.phone || '-')}</td>
      ${AGE_BUCKETS.map((b) => `<td class="num amount">${formatMoneyIndian((p.buckets || {})[b])}</td>`).join('')}
      <td class="num amount strong">${formatMoneyIndian(p.balance)}</td>
      <td class="actions-col no-print">${iconButton(open, 'fa-solid fa-book-open', 'Ledger')}</td>
    </tr>`;
}

// ---------------------------------------------------------------- party ledger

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
  setText('ledger-opening', formatMoneyIndian(answer.opening));
  setText('ledger-closing', formatMoneyIndian(answer.closing));
  setText('ledger-debit', formatMoneyIndian(entries.reduce((s, e) => s + toNumber(e.debit), 0)));
  setText('ledger-credit', formatMoneyIndian(entries.reduce((s, e) => s + toNumber(e.credit), 0)));
  const body = document.getElementById('ledger-table-body');
  if (!body) return;
  const opening = `<tr class="ledger-opening-row"><td colspan="5" class="strong">Opening balance</td>` +
    `<td class="num amount strong">${formatMoneyIndian(answer.opening)}</td></tr>`;
  const rows = entries.map((e) => `<tr>
      <td>${escapeHtml(formatDate(e.date))}</td>
      <td>${typeBadge(e.doc_type)}</td>
      <td class="doc-number">${escapeHtml(e.number)}</td>
      <td class="num amount">${toNumber(e.debit) ? formatMoneyIndian(e.debit) : ''}</td>
      <td class="num amount">${toNumber(e.credit) ? formatMoneyIndian(e.credit) : ''}</td>
      <td class="num amount">${formatMoneyIndian(e.balance)}</td>
    </tr>`).join('');
  const closing = `<tr class="ledger-closing-row"><td colspan="5" class="strong">Closing balance</td>` +
    `<td class="num amount strong">${formatMoneyIndian(answer.closing)}</td></tr>`;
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
  const name = String((ledgerAnswer && ledgerAnswer.party && ledgerAnswer.party.name) || 'ledger')
    .replace(/[\\/:*?"<>|\u0000-\u001f]/g, '-').trim();
  document.body.dataset.printReport = 'ledger-view';
  setText('ledger-saved-path', 'Saving…');
  bridge.postMessage(JSON.stringify({ action: 'save-pdf', file: `Statement ${name || 'ledger'}.pdf` }));
}

function ledgerShareText(answer) {
  const party = answer.party || {};
  const company = currentProfile || {};
  const owing = answer.side === 'payable' ? 'Balance payable to you' : 'Balance due';
  const parts = [`Statement of account: ${party.name || ''}`,
    `${owing}: ${formatMoneyIndian(answer.closing)}`];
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

// ---------------------------------------------------------------- receipts settle bills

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
async function loadOpenBills(own = []) {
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
      <td class="num amount">${formatMoneyIndian(b.balance)}</td>
      <td class="num"><input type="number" class="form-control mono pay-settle" step="0.01" min="0"
        id="pay_settle_${i}" value="${b.settle ? b.settle.toFixed(2) : ''}" oninput="onSettlementInput(${i}, this.value)"></td>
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
  setText('pay-bills-left', left > 0 ? `On account: ${formatMoneyIndian(left / 100)}`
    : left < 0 ? `Settled ${formatMoneyIndian(-left / 100)} more than the amount` : '');
}

// The receipt amount changed: share it out again unless the user set the amounts.
function onPaymentAmountForBills() {
  if (!openBills.length) return;
  if (!settlementsEdited) {
    allocateOldestFirst();
    renderOpenBills();
  } else {
    showUnsettledAmount();
  }
}

function collectSettlements() {
  return openBills.filter((b) => toNumber(b.settle) > 0)
    .map((b) => ({ document_id: b.id, amount: Math.round(toNumber(b.settle) * 100) / 100 }));
}

// ---------------------------------------------------------------- invoice actions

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
  openBills.forEach((b) => { b.settle = b.id === bill.id ? Math.min(b.balance, toNumber(bill.balance_due)) : 0; });
  settlementsEdited = true;
  renderOpenBills();
}

// A credit note against the invoice: its lines, number and date filled in.
async function creditNoteFor(id) {
  const bill = await loadBillForAction(id);
  if (!bill) return;
  if (!(await startNewDocument('credit_note'))) return;
  fillPartyFrom(bill);
  setFieldValue('ref_doc_no', bill.invoice_number);
  setFieldValue('ref_doc_date', bill.date);
  currentLineItems = (bill.items || []).map((line) => ({ ...line, id: createEmptyLineItem().id }));
  if (!currentLineItems.length) currentLineItems = [createEmptyLineItem()];
  renderLineItemsTable();
  triggerCalculation();
}
