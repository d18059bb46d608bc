// The two portals' files from the register: the e-way bill portal's
// bulk-generation file and the INV-01 e-invoice file of the chosen documents
// (the server checks them and names what the portal would reject); the
// e-way bill portal's answer and vehicle changes recorded on one document;
// the invoice registration portal's signed answer imported, and an IRN
// cancelled.
import { registerActions } from './actions.js';
import { apiRequest, cutShort } from './api.js';
import { closeModal, openModal } from './dialogs.js';
import { escapeHtml, fieldValue, setFieldValue, setText } from './dom.js';
import { downloadReportFile } from './downloads.js';
import { formatDate } from './format.js';
import { showToast } from './notice.js';
import { loadHistory } from './register.js';

const answerFor = { id: '', ids: [], base: '/api/eway-bills', what: 'the e-way bill file' };

// The documents ticked on the register's page.
function chosenIds() {
  return [...document.querySelectorAll('#history-table-body input[data-action="register-select"]:checked')]
    .map((box) => box.dataset.id);
}

function idsQuery(ids) {
  return new URLSearchParams({ ids: ids.join(',') }).toString();
}

function showProblems(documents) {
  const body = document.getElementById('eway-problems-body');
  body.innerHTML = documents.map((d) => d.problems.map((problem, i) => `<tr>
      <td>${i === 0 && d.id ? `<input type="checkbox" checked data-leave-out="${escapeHtml(d.id)}">` : ''}</td>
      <td>${i === 0 ? escapeHtml(d.number || d.id) : ''}</td>
      <td>${escapeHtml(problem)}</td></tr>`).join('')).join('');
  openModal('eway-problems-modal');
}

// `base`: '/api/eway-bills' or '/api/einvoices'.
async function savePortalFile(base, what) {
  const ids = chosenIds();
  if (!ids.length) {
    alert(`Tick the documents to put in ${what} first.`);
    return;
  }
  Object.assign(answerFor, { ids, base, what });
  let answer;
  try {
    answer = await apiRequest(`${base}/check?` + idsQuery(ids));
  } catch (e) {
    if (!cutShort(e)) alert('Failed to check the documents: ' + e.message);
    return;
  }
  if (answer.documents.length) {
    showProblems(answer.documents);
    return;
  }
  downloadReportFile(`${base}/file?` + idsQuery(ids), what);
}

// The file of the chosen documents less those left out.
function saveRest() {
  const left = new Set([...document.querySelectorAll('#eway-problems-body input[data-leave-out]:checked')]
    .map((box) => box.dataset.leaveOut));
  const ids = answerFor.ids.filter((id) => !left.has(id));
  if (!ids.length) {
    alert('No document is left for the file.');
    return;
  }
  closeModal('eway-problems-modal');
  answerFor.ids = ids;
  // The server checks again: a document still with a problem keeps the file back.
  apiRequest(`${answerFor.base}/check?` + idsQuery(ids)).then((answer) => {
    if (answer.documents.length) showProblems(answer.documents);
    else downloadReportFile(`${answerFor.base}/file?` + idsQuery(ids), answerFor.what);
  }).catch((e) => { if (!cutShort(e)) alert('Failed to check the documents: ' + e.message); });
}

async function openAnswer(id) {
  let doc;
  try {
    doc = await apiRequest('/api/documents/' + encodeURIComponent(id));
  } catch (e) {
    if (!cutShort(e)) alert('Failed to load document: ' + e.message);
    return;
  }
  answerFor.id = id;
  setText('eway-answer-number', doc.invoice_number);
  const bill = doc.eway_bill || {};
  setText('eway-answer-current', bill.number
    ? `E-way bill ${bill.number} of ${bill.date}, valid until ${bill.valid_until || '-'}` +
      (bill.vehicle_updates?.length ? `; vehicle now ${doc.vehicle_no}` : '')
    : `No e-way bill recorded yet (document of ${formatDate(doc.date)}).`);
  setFieldValue('eway_answer', '');
  openModal('eway-answer-modal');
}

async function recordAnswer() {
  try {
    await apiRequest(`/api/documents/${encodeURIComponent(answerFor.id)}/eway-bill`,
      { answer: fieldValue('eway_answer') });
  } catch (e) {
    if (!cutShort(e)) alert('Failed to record the e-way bill: ' + e.message);
    return;
  }
  closeModal('eway-answer-modal');
  showToast('E-way bill recorded');
  loadHistory();
}

async function recordVehicle() {
  const update = {
    vehicle_no: fieldValue('eway_vehicle_no').trim(), from_place: fieldValue('eway_vehicle_place').trim(),
    from_state_code: fieldValue('eway_vehicle_state').trim(), reason_code: fieldValue('eway_vehicle_reason'),
  };
  try {
    await apiRequest(`/api/documents/${encodeURIComponent(answerFor.id)}/vehicle-update`, update);
  } catch (e) {
    if (!cutShort(e)) alert('Failed to record the vehicle change: ' + e.message);
    return;
  }
  showToast('Vehicle change recorded');
  openAnswer(answerFor.id);
  loadHistory();
}

// The invoice registration portal's answer file: each IRN stored with its document.
async function importEinvoiceAnswer(input) {
  const file = input.files && input.files[0];
  if (!file) return;
  let answer;
  try {
    const parsed = JSON.parse(await file.text());
    answer = await apiRequest('/api/einvoices/answer', parsed);
  } catch (e) {
    if (!cutShort(e)) alert('Failed to import the answer: ' + e.message);
    return;
  } finally {
    input.value = '';
  }
  const problems = answer.results.filter((r) => r.problem).map((r) => `${r.number || r.irn}: ${r.problem}`);
  showToast(`${answer.stored} IRN${answer.stored === 1 ? '' : 's'} stored`);
  if (problems.length) alert('Not stored:\n' + problems.join('\n'));
  loadHistory();
}

async function cancelIrn(id) {
  const reason = prompt('Cancel the IRN: reason 1 (duplicate), 2 (data entry mistake), 3 (order cancelled) or 4 (others)', '2');
  if (!reason) return;
  const remarks = prompt('Remarks for the portal', '') ?? '';
  try {
    await apiRequest(`/api/documents/${encodeURIComponent(id)}/einvoice-cancel`, { reason: reason.trim(), remarks });
  } catch (e) {
    if (!cutShort(e)) alert('Failed to cancel the IRN: ' + e.message);
    return;
  }
  await downloadReportFile(`/api/documents/${encodeURIComponent(id)}/einvoice-cancel.json`, 'the cancellation');
  // The invoice the IRN stood for is cancelled in the books as the register cancels it.
  if (confirm('The IRN is cancelled. Cancel the document in the books too (its number stays, its stock is returned)?')) {
    try {
      const doc = await apiRequest('/api/documents/' + encodeURIComponent(id));
      await apiRequest('/api/documents', { ...doc, status: 'Cancelled' });
    } catch (e) {
      if (!cutShort(e)) alert('Failed to cancel the document: ' + e.message);
    }
  }
  loadHistory();
}

registerActions({
  'register-select': { change: () => {} },
  'eway-file': { click: () => savePortalFile('/api/eway-bills', 'the e-way bill file') },
  'einvoice-file': { click: () => savePortalFile('/api/einvoices', 'the e-invoice file') },
  'einvoice-answer': { change: (el) => importEinvoiceAnswer(el) },
  'cancel-irn': { click: (el) => cancelIrn(el.dataset.id) },
  'eway-save-rest': { click: () => saveRest() },
  'record-eway-bill': { click: (el) => openAnswer(el.dataset.id) },
  'eway-record-answer': { click: () => recordAnswer() },
  'eway-record-vehicle': { click: () => recordVehicle() },
  'eway-vehicle-file': {
    click: () => downloadReportFile('/api/eway-bills/vehicle-file?' + idsQuery([answerFor.id]), 'the vehicle-update file'),
  },
});
