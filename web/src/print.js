// The print dialog: a document's sheet with its copy label, printed by the
// web view, saved as a PDF (through the desktop window when there is one) or
// shared on WhatsApp or by mail.
import { registerActions } from './actions.js';
import { apiRequest } from './api.js';
import { closeModal, openModal } from './dialogs.js';
import { escapeHtml, isDisplayed, setFieldValue, setText, showElement } from './dom.js';
import { fileNamePart, nativeBridge, openExternal } from './native.js';
import { PRINT_WATERMARKS, isPaymentDocument, issuingCompany, printCompanyHeader, printEinvoiceBlock, printFooter, printItemsTable, printPartyBlock, printReceipt, printSummary, printTaxSummary, printTitle } from './print-sheet.js';
import { mailLink, whatsappLink } from './share.js';

// The copy labels offered in the print dialog; the first is the default.
const PRINT_COPY_LABELS = ['Original for Recipient', 'Duplicate for Transporter', 'Triplicate for Supplier'];

// The document shown in the print dialog (for the copy label, PDF and sharing).
let printedDocument = null;

// The copy label picked in the print dialog (the first one when none is).
function chosenCopyLabel() {
  const select = document.getElementById('print-copy-label');
  const value = select ? select.value : '';
  return PRINT_COPY_LABELS.includes(value) ? value : PRINT_COPY_LABELS[0];
}

export function renderPrintInvoice(doc) {
  const target = document.getElementById('printable-invoice');
  if (!target) return;
  const profile = issuingCompany(doc);
  printedDocument = doc;
  const title = printTitle(doc);
  const watermark = PRINT_WATERMARKS[doc.status];
  const body = isPaymentDocument(doc)
    ? printReceipt(doc)
    : printItemsTable(doc) + printTaxSummary(doc) + printSummary(doc, profile);
  target.innerHTML = `
    <div class="inv-frame">
      ${watermark ? `<div class="inv-watermark">${watermark}</div>` : ''}
      <div class="inv-title">${title}<span class="inv-copy">${escapeHtml(chosenCopyLabel())}</span></div>
      ${printCompanyHeader(profile)}
      ${printEinvoiceBlock(doc)}
      ${printPartyBlock(doc)}
      ${body}
      ${printFooter(doc, profile)}
    </div>`;
  // No QR code when the server has none to give (nothing due any more, no UPI id).
  const qr = target.querySelector('.inv-upi-qr');
  if (qr) qr.addEventListener('error', () => qr.closest('.inv-upi').remove());
  setText('print-saved-path', '');
  showElement('print-open-folder', false);
}

// The copy label changed in the dialog: draw the same document again.
function onCopyLabelChange() {
  if (printedDocument) renderPrintInvoice(printedDocument);
}

export async function viewPrintDocument(id) {
  let doc;
  try {
    doc = await apiRequest('/api/documents/' + encodeURIComponent(id));
  } catch (e) {
    alert('Failed to load document: ' + e.message);
    return;
  }
  openPrintPreview(doc);
}

// Every print starts as the original: the copy label of the last print is not kept.
export function openPrintPreview(doc) {
  setFieldValue('print-copy-label', PRINT_COPY_LABELS[0]);
  renderPrintInvoice(doc);
  openModal('print-modal');
}

export function closePrintModal() {
  closeModal('print-modal');
}

// The file name a PDF of a document gets: its number with characters that
// cannot stand in a file name replaced.
// Short type names for saved PDF files.
const PDF_TYPE_NAMES = {
  sale_invoice: 'Invoice',
  purchase_invoice: 'Purchase',
  quotation: 'Quotation',
  delivery_challan: 'Challan',
  proforma: 'Proforma',
  purchase_order: 'Purchase-Order',
  sale_order: 'Sale-Order',
  job_work: 'Job-Work',
  credit_note: 'Credit-Note',
  debit_note: 'Debit-Note',
  inward_payment: 'Receipt',
  outward_payment: 'Payment',
};

// "Purchase-101-Supplier-B.pdf": the type, the number and the party, since
// numbers repeat across suppliers (the window cuts long names and never
// replaces another file).
export function pdfFileName(doc) {
  const parts = [PDF_TYPE_NAMES[doc.doc_type] || 'Document', doc.invoice_number || doc.id, doc.customer_name];
  const base = parts
    .map((part) => fileNamePart(part).trim().replace(/\s+/g, '-'))
    .filter((part) => part)
    .join('-');
  return (base || 'document') + '.pdf';
}

// In the desktop window the sheet goes straight to a PDF file; the window
// answers through pdfSaved / pdfFailed. A plain browser gets its print dialog.
export function savePrintedPdf() {
  if (!printedDocument) return;
  const bridge = nativeBridge();
  if (!bridge) {
    window.print();
    return;
  }
  setText('print-saved-path', 'Saving…');
  bridge.postMessage(JSON.stringify({ action: 'save-pdf', file: pdfFileName(printedDocument) }));
}

// Save as PDF straight from a register row: the sheet is drawn in the print
// dialog (what is printed is what the dialog shows), then saved.
async function savePdfOfDocument(id) {
  await viewPrintDocument(id);
  if (isDisplayed(document.getElementById('print-modal'))) savePrintedPdf();
}

// Called by the desktop window once the PDF is written.
export function pdfSaved(path) {
  delete document.body.dataset.printReport;
  setText('ledger-saved-path', 'Saved to ' + path);
  setText('print-saved-path', 'Saved to ' + path);
  const button = document.getElementById('print-open-folder');
  if (button) {
    button.dataset.path = path;
    button.style.display = '';
  }
}

export function pdfFailed(message) {
  delete document.body.dataset.printReport;
  setText('ledger-saved-path', '');
  setText('print-saved-path', '');
  alert('Failed to save the PDF: ' + message);
}

function openPdfFolder() {
  const button = document.getElementById('print-open-folder');
  const bridge = nativeBridge();
  if (bridge && button && button.dataset.path) {
    bridge.postMessage(JSON.stringify({ action: 'open-folder', file: button.dataset.path }));
  }
}

function shareOnWhatsApp() {
  if (printedDocument) openExternal(whatsappLink(printedDocument));
}

function shareByMail() {
  if (printedDocument) openExternal(mailLink(printedDocument));
}

registerActions({
  'print-document': { click: (el) => viewPrintDocument(el.dataset.id) },
  'pdf-of-document': { click: (el) => savePdfOfDocument(el.dataset.id) },
  'print-sheet': { click: () => window.print() },
  'save-sheet-pdf': { click: () => savePrintedPdf() },
  'open-pdf-folder': { click: () => openPdfFolder() },
  'share-sheet-whatsapp': { click: () => shareOnWhatsApp() },
  'share-sheet-mail': { click: () => shareByMail() },
  'copy-label': { change: () => onCopyLabelChange() },
});
