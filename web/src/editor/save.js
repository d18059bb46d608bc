// Saving the document: checks before sending, the questions before issuing
// what looks like a slip, the server's refusals at their fields, and what
// the editor offers after a save (print, next, share).
import { registerActions } from '../actions.js';
import { apiRequest, cutShort } from '../api.js';
import { loadOverview } from '../dashboard.js';
import { formatDocTypeName } from '../doc-types.js';
import { fieldValue, setFieldValue, setText, showElement } from '../dom.js';
import { clearFieldErrors, showFieldError } from '../fields.js';
import { formatDate, toNumber } from '../format.js';
import { loadProducts } from '../lists.js';
import { openExternal } from '../native.js';
import { askInPage, showToast } from '../notice.js';
import { viewPrintDocument } from '../print.js';
import { loadHistory } from '../register.js';
import { whatsappLink } from '../share.js';
import { currentFinancialYear } from '../state.js';
import { showRefusalAtField } from './calculation.js';
import { buildDocumentObjectFromForm, editorHeading } from './form.js';
import { lineField } from './line-keys.js';
import { productOfLine } from './lines.js';
import { releaseHeldBill } from './held.js';
import { session } from './session.js';
import { isStaleRefusal, showStaleNotice } from '../stale.js';
import { editDocument, fetchNextNumber, showReverseChargePapers } from './open.js';
import { missesRecipientAddress } from './supply-fields.js';
import { isPaymentType } from './types.js';

let saveInFlight = false;

// The validation message for a document that must not be sent, or null.
function documentProblem(doc) {
  if (!doc.customer_name.trim()) return 'Please enter Party Name.';
  if (doc.doc_type === 'purchase_invoice' && !doc.invoice_number.trim()) {
    return "Please enter the supplier's bill number.";
  }
  if (isPaymentType(doc.doc_type)) {
    if (!(doc.grand_total > 0)) return 'Please enter a valid payment amount.';
  } else if (!doc.items.length || !String(doc.items[0].description || '').trim()) {
    return 'Please add at least one line item with a description.';
  }
  return null;
}

// After a number was refused as taken, the form gets the next free one.
async function offerNextFreeNumber(message) {
  let number;
  try {
    number = await fetchNextNumber(fieldValue('doc_type'), fieldValue('doc_date'));
  } catch (e) {
    return;
  }
  if (!number) return;
  setFieldValue('doc_invoice_number', number);
  if (!session.docId) session.previewedNumber = number;
  showFieldError(document.getElementById('doc_invoice_number'),
    `${message}. The next free number, ${number}, is filled in.`);
}

// An issued sale invoice, credit note or debit note is cancelled, never
// turned back into a draft: the editor offers no "Save as Draft" for one.
const TAX_DOCUMENT_TYPES = ['sale_invoice', 'credit_note', 'debit_note'];

let draftRefused = false;

export function showDraftSaving(doc) {
  draftRefused = !!doc && TAX_DOCUMENT_TYPES.includes(doc.doc_type) && (doc.status === 'Issued' || doc.status === 'Cancelled');
  refreshDraftButton();
}

// Receipts and payments are never drafts either.
export function refreshDraftButton() {
  showElement('btn-save-draft', !draftRefused && !isPaymentType(fieldValue('doc_type')));
}

// Lines of a document about to be issued that look like a slip: a goods line
// naming no known product, or any line without a price. Services (a service
// product, or a SAC code, which starts with 99) need not be in the list. Each
// names the line and what is odd about it; a doubt the user has already been
// asked about for a line is not asked again.
function doubtfulLines(doc) {
  if (isPaymentType(doc.doc_type)) return [];
  const doubts = [];
  doc.items.forEach((line, i) => {
    const name = String(line.description || '').trim();
    if (!name) return;
    const product = productOfLine(line);
    const service = product ? product.item_type === 'service' : String(line.hsn_sac || '').startsWith('99');
    let doubt = null;
    if (!(toNumber(line.price) > 0)) doubt = { kind: 'price', text: `Line ${i + 1} (${name}) has no price.` };
    else if (!product && !service) doubt = { kind: 'product', text: `Line ${i + 1} (${name}) is not a product in your list.` };
    if (doubt && !session.seenDoubts.has(`${line.id}:${doubt.kind}`)) doubts.push({ ...doubt, index: i, key: `${line.id}:${doubt.kind}` });
  });
  return doubts;
}

// Whether a date lies outside the financial year the server names for today.
function outsideCurrentYear(date) {
  const fy = currentFinancialYear;
  return !!(fy && fy.starts && date) && (date < fy.starts || date > fy.ends);
}

// Asks before issuing what is probably a slip; resolves whether to go on.
async function confirmIssuing(doc) {
  const doubts = doubtfulLines(doc);
  if (doubts.length) {
    const go = await askInPage(doubts.map((d) => d.text).join('\n') + ' Issue anyway?',
      { yes: 'Issue anyway', no: 'Go back', focus: 'yes' });
    doubts.forEach((d) => session.seenDoubts.add(d.key));
    if (!go) {
      const field = lineField(doubts[0].index, doubts[0].kind === 'price' ? 'line-price' : 'line-desc');
      if (field) {
        field.focus();
        field.select();
      }
      return false;
    }
  }
  if (missesRecipientAddress(doc)) {
    const question = 'An invoice of ₹50,000 or more taxable value to a buyer without a GSTIN must name the ' +
      'buyer\'s address. Issue without an address?';
    if (!(await askInPage(question, { yes: 'Issue anyway', no: 'Go back' }))) {
      document.getElementById('party_address').focus();
      return false;
    }
  }
  if (doc.date !== session.acceptedDate && outsideCurrentYear(doc.date)) {
    const question = `The date ${formatDate(doc.date)} is outside the financial year ` +
      `${currentFinancialYear.financial_year}. Issue with this date?`;
    if (!(await askInPage(question, { yes: 'Issue with this date', no: 'Go back', focus: 'yes' }))) {
      document.getElementById('doc_date').focus();
      return false;
    }
    session.acceptedDate = doc.date;
  }
  return true;
}

// After a save the editor stays on the saved document and offers what usually
// comes next: print it, start the next one, or share it.
export function showSavedActions(shown) {
  showElement('saved-actions', shown);
}

// Saves the document; resolves with the stored document, or null when it was
// not saved (a problem, a refusal, or the user went back).
export async function saveDocument(status = 'Issued') {
  const doc = buildDocumentObjectFromForm(status);
  // A draft takes no number from the series: the preview only showed what it would get.
  if (status === 'Draft' && !session.docId && doc.invoice_number === session.previewedNumber) doc.invoice_number = '';
  const problem = documentProblem(doc);
  if (problem) {
    alert(problem);
    return null;
  }
  // A second Alt+S while the first save is on its way would store the
  // document twice.
  if (saveInFlight) return null;
  saveInFlight = true;
  let saved;
  clearFieldErrors(document.getElementById('create-doc-view'));
  try {
    if (status === 'Issued' && !(await confirmIssuing(doc))) return null;
    saved = await apiRequest('/api/documents', doc);
  } catch (e) {
    saveInFlight = false;
    if (cutShort(e)) return null;
    if (isStaleRefusal(e)) {
      // Changed elsewhere since it was opened: said beside the form, with the reload.
      showStaleNotice(document.getElementById('create-doc-view'), e.message, 'reload-stale-document');
      return null;
    }
    showRefusalAtField(e.message);
    if (e.status === 409 && e.message.startsWith('Number ')) await offerNextFreeNumber(e.message);
    alert('Failed to save document: ' + e.message);
    return null;
  } finally {
    saveInFlight = false;
  }
  session.changed = false;
  session.docId = saved.id;
  session.revision = saved.revision || 0;
  session.previewedNumber = '';
  session.acceptedDate = saved.date;
  setFieldValue('doc_invoice_number', saved.invoice_number);
  setText('doc-form-heading', editorHeading());
  showDraftSaving(saved);
  showSavedActions(true);
  showReverseChargePapers(saved);
  showToast(`${formatDocTypeName(saved.doc_type)} ${saved.invoice_number || '(draft)'} saved`);
  releaseHeldBill();
  const print = document.getElementById('btn-saved-print');
  if (print) print.focus();
  loadHistory();
  loadOverview();
  loadProducts();
  return saved;
}

// Ctrl+P in the editor: the document is saved as by Alt+S (unless it is
// stored and unchanged), then its print preview opens.
export async function saveAndPrint() {
  const id = session.docId && !session.changed ? session.docId : (await saveDocument('Issued') || {}).id;
  if (id) await viewPrintDocument(id);
}

// "Share" after a save: the stored document goes out on WhatsApp.
async function shareSavedDocument() {
  if (!session.docId) return;
  let doc;
  try {
    doc = await apiRequest('/api/documents/' + encodeURIComponent(session.docId));
  } catch (e) {
    showToast('Could not load the document to share: ' + e.message, 'error');
    return;
  }
  openExternal(whatsappLink(doc));
}

// The Reload of a save refused as stale: the document as it is stored now
// (what was typed into the stale copy is given up, as the user asked).
function reloadStaleDocument() {
  if (!session.docId) return;
  session.changed = false;
  editDocument(session.docId);
}

registerActions({
  'reload-stale-document': { click: () => reloadStaleDocument() },
  'save-document': { click: (el) => saveDocument(el.dataset.status) },
  'save-and-print': { click: () => saveAndPrint() },
  'share-saved-document': { click: () => shareSavedDocument() },
});
