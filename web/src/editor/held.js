// Bills on hold: Alt+H parks the new bill being made (it is kept by the
// server, without a number) and starts another; Alt+L lists the held bills,
// one of which is brought back into the editor. A bill brought back leaves
// the list once it is saved; "Discard" removes one without saving it.
import { registerActions } from '../actions.js';
import { apiRequest } from '../api.js';
import { closeModal, openModal } from '../dialogs.js';
import { escapeHtml, isDisplayed, setText } from '../dom.js';
import { formatMoney } from '../format.js';
import { showToast } from '../notice.js';
import { buildDocumentObjectFromForm } from './form.js';
import { editHeldDocument, startNewDocument } from './open.js';
import { session } from './session.js';

let heldList = [];

function editorShown() {
  return isDisplayed(document.getElementById('create-doc-view'));
}

// The count beside the editor's "Held bills" button.
export async function refreshHeldCount() {
  try {
    heldList = await apiRequest('/api/held-bills');
  } catch (e) {
    return;
  }
  setText('held-count', heldList.length ? String(heldList.length) : '');
}

export async function holdCurrentBill() {
  if (!editorShown()) return;
  if (session.docId) {
    showToast('Only a new bill can be put on hold; this one is saved already', 'warning');
    return;
  }
  const doc = buildDocumentObjectFromForm('Draft');
  if (!doc.items.some((line) => String(line.description || '').trim())) {
    showToast('There is nothing on this bill to hold: add a line first', 'warning');
    return;
  }
  let held;
  try {
    held = await apiRequest('/api/held-bills', { id: session.heldBillId || '', document: doc });
  } catch (e) {
    alert('Failed to put the bill on hold: ' + e.message);
    return;
  }
  session.heldBillId = null;
  session.changed = false;
  await startNewDocument(doc.doc_type);
  await refreshHeldCount();
  showToast(`Bill for ${held.document.customer_name || 'the counter'} put on hold (${heldList.length} on hold)`);
}

function heldRowHtml(held, i) {
  const doc = held.document || {};
  const at = new Date(held.held_at);
  const when = Number.isNaN(at.getTime()) ? held.held_at : at.toLocaleString('en-IN', { dateStyle: 'medium', timeStyle: 'short' });
  const lines = (doc.items || []).filter((line) => String(line.description || '').trim()).length;
  return `<tr data-held-index="${i}">
    <td>${escapeHtml(when)}</td>
    <td class="strong">${escapeHtml(doc.customer_name || '-')}</td>
    <td class="num">${lines}</td>
    <td class="num amount">${formatMoney(doc.grand_total)}</td>
    <td class="actions-col">
      <button type="button" class="btn btn-sm btn-primary" data-action="bring-back-held" data-index="${i}">Bring back</button>
      <button type="button" class="btn btn-sm btn-light" data-action="discard-held" data-index="${i}">Discard</button>
    </td></tr>`;
}

function renderHeldList() {
  const body = document.getElementById('held-bills-body');
  if (!body) return;
  body.innerHTML = heldList.length
    ? heldList.map(heldRowHtml).join('')
    : '<tr><td colspan="5" class="empty-row">No bills are on hold. Alt+H in the editor parks the bill being made.</td></tr>';
}

export async function openHeldBills() {
  await refreshHeldCount();
  renderHeldList();
  openModal('held-bills-modal');
  const first = document.querySelector('#held-bills-body [data-action="bring-back-held"]');
  if (first) first.focus();
}

// The bill in the editor, if it holds work, is parked first: nothing is lost.
async function bringBack(index) {
  const held = heldList[index];
  if (!held) return;
  closeModal('held-bills-modal');
  if (editorShown() && !session.docId && session.changed &&
      buildDocumentObjectFromForm('Draft').items.some((line) => String(line.description || '').trim())) {
    await holdCurrentBill();
  }
  if (!(await editHeldDocument(held.document))) return;
  session.heldBillId = held.id;
  await refreshHeldCount();
}

// After the bill brought back is saved, it is on hold no more.
export async function releaseHeldBill() {
  const id = session.heldBillId;
  if (!id) return;
  session.heldBillId = null;
  try {
    await apiRequest('/api/held-bills/' + encodeURIComponent(id), undefined, 'DELETE');
  } catch (e) {
    return;
  }
  await refreshHeldCount();
}

async function discard(index) {
  const held = heldList[index];
  if (!held) return;
  if (!confirm(`Discard the bill on hold for ${held.document.customer_name || 'the counter'}?`)) return;
  try {
    await apiRequest('/api/held-bills/' + encodeURIComponent(held.id), undefined, 'DELETE');
  } catch (e) {
    alert('Failed to discard: ' + e.message);
    return;
  }
  if (session.heldBillId === held.id) session.heldBillId = null;
  await refreshHeldCount();
  renderHeldList();
}

function onKeydown(event) {
  if (!event.altKey || event.ctrlKey || event.metaKey) return;
  const key = String(event.key).toLowerCase();
  if ((event.code === 'KeyH' || key === 'h') && editorShown()) {
    event.preventDefault();
    holdCurrentBill();
  } else if (event.code === 'KeyL' || key === 'l') {
    event.preventDefault();
    openHeldBills();
  }
}

window.addEventListener('keydown', onKeydown);

registerActions({
  'hold-bill': { click: () => holdCurrentBill() },
  'held-bills': { click: () => openHeldBills() },
  'bring-back-held': { click: (el) => bringBack(Number(el.dataset.index)) },
  'discard-held': { click: (el) => discard(Number(el.dataset.index)) },
});
