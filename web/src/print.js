// Document print layout: one sheet built in the page from a document and the
// active company profile, shown in the print dialog and printed by the web
// view. Item-bearing types get the items table (with each line's discount),
// the tax summary by rate and the totals; the two payment types print as a
// receipt. The dialog also saves the sheet as a PDF and shares a summary.

const PRINT_TITLES = {
  sale_invoice: 'TAX INVOICE',
  purchase_invoice: 'PURCHASE BILL',
  quotation: 'QUOTATION / ESTIMATE',
  delivery_challan: 'DELIVERY CHALLAN',
  proforma: 'PROFORMA INVOICE',
  purchase_order: 'PURCHASE ORDER',
  sale_order: 'SALE ORDER',
  job_work: 'JOB WORK CHALLAN',
  credit_note: 'CREDIT NOTE',
  debit_note: 'DEBIT NOTE',
  inward_payment: 'PAYMENT RECEIPT (VOUCHER)',
  outward_payment: 'PAYMENT VOUCHER',
};

// The copy labels offered in the print dialog; the first is the default.
const PRINT_COPY_LABELS = ['Original for Recipient', 'Duplicate for Transporter', 'Triplicate for Supplier'];
// Documents that carry GST and so state whether tax is payable on reverse charge.
const TAX_INVOICE_TYPES = ['sale_invoice', 'purchase_invoice', 'credit_note', 'debit_note'];
// Documents a customer pays from: they carry the UPI QR code.
const UPI_QR_TYPES = ['sale_invoice', 'proforma'];
const PRINT_WATERMARKS = { Draft: 'DRAFT', Cancelled: 'CANCELLED' };

// The document shown in the print dialog (for the copy label, PDF and sharing).
let printedDocument = null;

// Logo and signature are stored as data URLs; anything else (a remote
// address, a script URL, stray text) is treated as no image.
function safeImageSource(value) {
  const text = typeof value === 'string' ? value.trim() : '';
  return /^data:image\/[a-z0-9.+-]+[;,]/i.test(text) ? text : '';
}

function plainAmount(value) {
  return toNumber(value).toFixed(2);
}

// "₹0.12", "-₹0.12": the sign goes before the rupee sign.
function signedMoney(value) {
  const n = toNumber(value);
  const text = Math.abs(n).toFixed(2);
  return (n < 0 && text !== '0.00' ? '-₹' : '₹') + text;
}

function isPaymentDocument(doc) {
  return doc.doc_type === 'inward_payment' || doc.doc_type === 'outward_payment';
}

// Whether the server answered a bill's balance (sale invoices, purchase bills, debit notes).
function hasBalance(doc) {
  return doc.balance_due !== undefined && doc.balance_due !== null;
}

// What is still to be paid on a document: a bill's balance after receipts and
// notes as the server computed it, else grand total less the payment received.
function amountDue(doc) {
  if (hasBalance(doc)) return Math.max(0, toNumber(doc.balance_due));
  return Math.max(0, toNumber(doc.grand_total) - toNumber(doc.payment_received));
}

// The number as printed and shared: a draft has none yet.
function documentNumberText(doc) {
  return doc.invoice_number || (doc.status === 'Draft' ? 'Draft' : '');
}

function printMetaRow(label, value, strong) {
  return `<div class="inv-meta-row"><span>${label}</span>` +
    `<span class="${strong ? 'inv-strong' : ''}">${escapeHtml(value)}</span></div>`;
}

function printCompanyHeader(profile) {
  const logo = safeImageSource(profile.logo);
  return `
    <div class="inv-company">
      <div class="inv-company-left">
        ${logo ? `<img class="inv-logo" src="${escapeHtml(logo)}" alt="">` : ''}
        <div>
          <h2 class="inv-company-name">${escapeHtml(profile.company_name || 'Business Name')}</h2>
          <div>${escapeHtml(profile.business_address)}</div>
          <div>Phone: +91 ${escapeHtml(profile.company_phone)} | Email: ${escapeHtml(profile.company_email)}</div>
        </div>
      </div>
      <div class="inv-company-right">
        <div class="inv-gstin">GSTIN: ${escapeHtml(profile.gstin)}</div>
        <div>PAN: ${escapeHtml(profile.pan)}</div>
        <div>State: ${escapeHtml(profile.state_name)} (${escapeHtml(profile.state_code)})</div>
      </div>
    </div>`;
}

// The rows of the document block beside the party: number, date and what the
// kind of document needs (due date, the original invoice of a note, reverse charge).
function printMetaRows(doc) {
  const note = doc.doc_type === 'credit_note' || doc.doc_type === 'debit_note';
  const rows = [['Doc No:', documentNumberText(doc), true], ['Date:', formatDate(doc.date), true]];
  if (isPaymentDocument(doc)) return rows;
  rows.push(['Due Date:', doc.due_date ? formatDate(doc.due_date) : '', false]);
  if (note) {
    rows.push(['Original Invoice No:', doc.ref_doc_no, true]);
    rows.push(['Original Invoice Date:', doc.ref_doc_date ? formatDate(doc.ref_doc_date) : '', false]);
    rows.push(['Reason:', doc.reason, false]);
  } else {
    rows.push(['Reference No:', doc.ref_doc_no, false]);
  }
  rows.push(['Vehicle No:', doc.vehicle_no, false]);
  rows.push(['Transporter:', doc.dispatch_through, false]);
  rows.push(['Transporter ID:', doc.transport_id, false]);
  if (TAX_INVOICE_TYPES.includes(doc.doc_type)) {
    rows.push(['Tax payable on reverse charge:', doc.reverse_charge ? 'Yes' : 'No', true]);
  }
  return rows.filter(([, value]) => value);
}

function printPartyBlock(doc) {
  const supplierSide = doc.doc_type === 'purchase_invoice' || doc.doc_type === 'outward_payment';
  let caption;
  if (doc.doc_type === 'inward_payment') caption = 'Received From:';
  else if (doc.doc_type === 'outward_payment') caption = 'Paid To:';
  else caption = supplierSide ? 'Paid / Vendor To (Supplier):' : 'Billed To (Customer):';
  const place = isPaymentDocument(doc)
    ? '' : `<div>Place of Supply: <strong>${escapeHtml(doc.place_of_supply)}</strong></div>`;
  return `
    <div class="inv-parties">
      <div class="inv-party">
        <div class="inv-caption">${caption}</div>
        <div class="inv-party-name">${escapeHtml(doc.customer_name)}</div>
        <div>${escapeHtml(doc.customer_address)}</div>
        <div>Phone: ${escapeHtml(doc.customer_phone || 'N/A')}</div>
        <div>GSTIN: <strong>${escapeHtml(doc.customer_gstin || 'Unregistered / Consumer')}</strong></div>
        ${place}
      </div>
      <div class="inv-meta">
        ${printMetaRows(doc).map(([label, value, strong]) => printMetaRow(label, value, strong)).join('')}
      </div>
    </div>`;
}

function printReceipt(doc) {
  const received = doc.doc_type === 'inward_payment';
  return `
    <div class="inv-payment">
      <div class="inv-payment-box">
        <div class="inv-payment-heading">${received ? 'Receipt' : 'Payment'} Particulars</div>
        <div class="inv-payment-grid">
          <div>${received ? 'Received From:' : 'Paid To:'}</div><div><strong>${escapeHtml(doc.customer_name)}</strong></div>
          <div>Amount ${received ? 'Received' : 'Paid'}:</div><div><strong>${formatMoneyIndian(doc.grand_total)}</strong></div>
          <div>Amount in Words:</div><div class="inv-words">${escapeHtml(doc.amount_in_words)}</div>
          <div>Payment Mode:</div><div><strong>${escapeHtml(doc.payment_mode || doc.payment_type || 'Bank Transfer')}</strong></div>
          <div>Cheque / UTR No:</div><div>${escapeHtml(doc.cheque_utr_no || 'N/A')}</div>
          <div>Against Invoice:</div><div>${escapeHtml(doc.ref_doc_no || 'On Account')}</div>
        </div>
        ${doc.notes ? `<div class="inv-remarks">Remarks: ${escapeHtml(doc.notes)}</div>` : ''}
      </div>
    </div>`;
}

// A line's discount in rupees: what separates quantity × rate from the taxable value.
function lineDiscount(line) {
  return Math.max(0, toNumber(line.qty) * toNumber(line.price) - toNumber(line.taxable_value));
}

function printItemsTable(doc) {
  const rows = (Array.isArray(doc.items) ? doc.items : []).map((line, i) => `
        <tr>
          <td class="c">${i + 1}</td>
          <td class="inv-desc">${escapeHtml(line.description)}</td>
          <td class="c">${escapeHtml(line.hsn_sac || '-')}</td>
          <td class="r">${escapeHtml(String(line.qty ?? ''))}</td>
          <td class="c">${escapeHtml(gstUnitCode(line.uom))}</td>
          <td class="r">${plainAmount(line.price)}</td>
          <td class="r">${plainAmount(lineDiscount(line))}</td>
          <td class="r">${plainAmount(line.taxable_value)}</td>
          <td class="c">${escapeHtml(String(line.tax_rate ?? 0))}%</td>
          <td class="r inv-strong">${plainAmount(line.total)}</td>
        </tr>`).join('');
  return `
    <table class="inv-items">
      <thead>
        <tr>
          <th style="width:24px" class="c">#</th>
          <th class="l">Description of Goods / Services</th>
          <th style="width:58px" class="c">HSN/SAC</th>
          <th style="width:42px" class="r">Qty</th>
          <th style="width:36px" class="c">Unit</th>
          <th style="width:64px" class="r">Rate (₹)</th>
          <th style="width:84px" class="r">Discount (₹)</th>
          <th style="width:76px" class="r">Taxable (₹)</th>
          <th style="width:40px" class="c">GST%</th>
          <th style="width:76px" class="r">Total (₹)</th>
        </tr>
      </thead>
      <tbody>${rows}</tbody>
    </table>`;
}

// The lines grouped by GST rate, lowest rate first, with the taxes of each group.
function taxSlabs(doc) {
  const slabs = new Map();
  (Array.isArray(doc.items) ? doc.items : []).forEach((line) => {
    const rate = toNumber(line.tax_rate);
    const slab = slabs.get(rate) || { rate, taxable: 0, cgst: 0, sgst: 0, igst: 0 };
    slab.taxable += toNumber(line.taxable_value);
    slab.cgst += toNumber(line.cgst_amount);
    slab.sgst += toNumber(line.sgst_amount);
    slab.igst += toNumber(line.igst_amount);
    slabs.set(rate, slab);
  });
  return Array.from(slabs.values()).sort((a, b) => a.rate - b.rate);
}

function printTaxSummary(doc) {
  const slabs = taxSlabs(doc);
  if (!slabs.length) return '';
  const interState = toNumber(doc.total_igst) > 0;
  const stateTax = stateTaxName(doc);
  const half = (rate) => `${+(rate / 2).toFixed(3)}%`;
  const pair = (shown, rate, amount) => (shown
    ? `<td class="c">${rate}</td><td class="r">${plainAmount(amount)}</td>`
    : '<td class="c">-</td><td class="r">-</td>');
  const row = (s) => `
        <tr>
          <td class="c">${+s.rate.toFixed(3)}%</td>
          <td class="r">${plainAmount(s.taxable)}</td>
          ${pair(!interState, half(s.rate), s.cgst)}
          ${pair(!interState, half(s.rate), s.sgst)}
          ${pair(interState, `${+s.rate.toFixed(3)}%`, s.igst)}
          <td class="r">${plainAmount(s.cgst + s.sgst + s.igst)}</td>
        </tr>`;
  return `
    <table class="inv-tax-summary">
      <thead>
        <tr>
          <th rowspan="2" class="c">GST Rate</th><th rowspan="2" class="r">Taxable Value (₹)</th>
          <th colspan="2" class="c">CGST</th><th colspan="2" class="c">${stateTax}</th>
          <th colspan="2" class="c">IGST</th><th rowspan="2" class="r">Total Tax (₹)</th>
        </tr>
        <tr>
          <th class="c">Rate</th><th class="r">Amount (₹)</th><th class="c">Rate</th><th class="r">Amount (₹)</th>
          <th class="c">Rate</th><th class="r">Amount (₹)</th>
        </tr>
      </thead>
      <tbody>${slabs.map(row).join('')}</tbody>
      <tfoot>
        <tr>
          <td class="c">Total</td><td class="r">${plainAmount(doc.total_taxable)}</td>
          <td></td><td class="r">${plainAmount(doc.total_cgst)}</td>
          <td></td><td class="r">${plainAmount(doc.total_sgst)}</td>
          <td></td><td class="r">${plainAmount(doc.total_igst)}</td>
          <td class="r">${plainAmount(doc.total_tax)}</td>
        </tr>
      </tfoot>
    </table>`;
}

// The UPI QR code of a stored document that the customer pays from, while
// something is due and the company has a UPI id; the server draws it.
function printUpiQr(doc, profile) {
  if (!UPI_QR_TYPES.includes(doc.doc_type) || !doc.id || !profile.upi_id) return '';
  // Nobody is asked to pay a draft or a cancelled document.
  if (doc.status === 'Cancelled' || doc.status === 'Draft' || !(amountDue(doc) >= 0.01)) return '';
  return `
        <figure class="inv-upi">
          <img class="inv-upi-qr" src="/api/documents/${encodeURIComponent(doc.id)}/upi-qr.svg" alt="UPI QR code">
          <figcaption>Scan to pay with any UPI app</figcaption>
        </figure>`;
}

// Amount paid and balance due of an issued bill, when something was paid or adjusted.
function printBalanceRows(doc, row) {
  if (!hasBalance(doc) || doc.status === 'Draft' || doc.status === 'Cancelled') return '';
  const due = amountDue(doc);
  if (Math.abs(due - toNumber(doc.grand_total)) < 0.005) return '';
  return row('Amount Paid:', signedMoney(doc.amount_paid)) +
    row('Balance Due:', signedMoney(due), 'inv-strong inv-balance-due');
}

function printSummary(doc, profile) {
  const interState = toNumber(doc.total_igst) > 0;
  const row = (label, text, cls = '') =>
    `<div class="inv-sum-row ${cls}"><span>${label}</span><span>${text}</span></div>`;
  const stateTax = stateTaxName(doc);
  const taxes = interState
    ? row('Integrated GST (IGST):', signedMoney(doc.total_igst))
    : row('Central GST (CGST):', signedMoney(doc.total_cgst)) +
      row(`${stateTax === 'UTGST' ? 'Union Territory' : 'State'} GST (${stateTax}):`, signedMoney(doc.total_sgst));
  return `
    <div class="inv-summary">
      <div class="inv-summary-left">
        <div class="inv-bank">
          <div class="inv-bank-text">
            <div class="inv-strong">Bank &amp; Payment Details:</div>
            <div>${escapeHtml(doc.bank_details || 'N/A')}</div>
          </div>
          ${printUpiQr(doc, profile)}
        </div>
        <div class="inv-strong inv-words-label">Amount in Words:</div>
        <div class="inv-words">${escapeHtml(doc.amount_in_words)}</div>
      </div>
      <div class="inv-summary-right">
        ${row('Total Taxable Amount:', signedMoney(doc.total_taxable), 'inv-bold-amount')}
        ${taxes}
        ${row('Total GST Tax:', signedMoney(doc.total_tax), 'inv-strong')}
        ${row('Round Off:', signedMoney(doc.round_off))}
        ${row('Grand Total:', signedMoney(doc.grand_total), 'inv-grand')}
        ${printBalanceRows(doc, row)}
      </div>
    </div>`;
}

function printFooter(doc, profile) {
  const signature = safeImageSource(profile.signature);
  let terms = '';
  if (!isPaymentDocument(doc)) {
    const text = doc.terms_conditions
      ? escapeHtml(doc.terms_conditions).replace(/\r?\n/g, '<br>')
      : 'Goods once sold will not be returned.';
    terms = `
      <div class="inv-terms">
        <div class="inv-strong">Terms &amp; Conditions:</div>
        <div class="inv-terms-text">${text}</div>
      </div>`;
  }
  return `
    <div class="inv-footer">
      ${terms || '<div class="inv-terms"></div>'}
      <div class="inv-sign">
        <div class="inv-for">For ${escapeHtml(profile.company_name || 'Business Name')}</div>
        ${signature ? `<img class="inv-signature" src="${escapeHtml(signature)}" alt="">` : '<div class="inv-sign-space"></div>'}
        <div class="inv-signatory">Authorized Signatory</div>
      </div>
    </div>`;
}

// The copy label picked in the print dialog (the first one when none is).
function chosenCopyLabel() {
  const select = document.getElementById('print-copy-label');
  const value = select ? select.value : '';
  return PRINT_COPY_LABELS.includes(value) ? value : PRINT_COPY_LABELS[0];
}

// The company a document was issued by, whichever is active now.
function issuingCompany(doc) {
  const own = doc.company_id && doc.company_id !== activeCompanyId &&
    companiesList.find((c) => c.id === doc.company_id);
  return own || currentProfile || {};
}

function renderPrintInvoice(doc) {
  const target = document.getElementById('printable-invoice');
  if (!target) return;
  const profile = issuingCompany(doc);
  printedDocument = doc;
  const title = PRINT_TITLES[doc.doc_type] || 'TAX INVOICE';
  const watermark = PRINT_WATERMARKS[doc.status];
  const body = isPaymentDocument(doc)
    ? printReceipt(doc)
    : printItemsTable(doc) + printTaxSummary(doc) + printSummary(doc, profile);
  target.innerHTML = `
    <div class="inv-frame">
      ${watermark ? `<div class="inv-watermark">${watermark}</div>` : ''}
      <div class="inv-title">${title}<span class="inv-copy">${escapeHtml(chosenCopyLabel())}</span></div>
      ${printCompanyHeader(profile)}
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

async function viewPrintDocument(id) {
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
function openPrintPreview(doc) {
  setFieldValue('print-copy-label', PRINT_COPY_LABELS[0]);
  renderPrintInvoice(doc);
  openModal('print-modal');
}

function closePrintModal() {
  closeModal('print-modal');
}

// ---------------------------------------------------------------- PDF and sharing

// The bridge to the desktop window, when the page runs inside it: the named
// message handler of WebKitGTK (Linux) or WebView2's own channel (Windows).
// Both take the message as a JSON text through postMessage.
function nativeBridge() {
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (handlers && handlers.copperquill) return handlers.copperquill;
  const webview = window.chrome && window.chrome.webview;
  return webview && typeof webview.postMessage === 'function' ? webview : null;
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
function pdfFileName(doc) {
  const parts = [PDF_TYPE_NAMES[doc.doc_type] || 'Document', doc.invoice_number || doc.id, doc.customer_name];
  const base = parts
    .map((part) => String(part || '').replace(/[\\/:*?"<>|\u0000-\u001f]/g, '-').trim().replace(/\s+/g, '-'))
    .filter((part) => part)
    .join('-');
  return (base || 'document') + '.pdf';
}

// In the desktop window the sheet goes straight to a PDF file; the window
// answers through pdfSaved / pdfFailed. A plain browser gets its print dialog.
function savePrintedPdf() {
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
function pdfSaved(path) {
  delete document.body.dataset.printReport;
  setText('ledger-saved-path', 'Saved to ' + path);
  setText('print-saved-path', 'Saved to ' + path);
  const button = document.getElementById('print-open-folder');
  if (button) {
    button.dataset.path = path;
    button.style.display = '';
  }
}

function pdfFailed(message) {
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

// Opens an address outside the program (WhatsApp, the mail program) in the
// user's default browser or mail program.
function openExternal(url) {
  const bridge = nativeBridge();
  if (bridge) bridge.postMessage(JSON.stringify({ action: 'open-external', url }));
  else window.open(url, '_blank', 'noopener');
}

// One message for every sharing channel: number, date, amount due, UPI id.
function shareSummary(doc) {
  const profile = issuingCompany(doc);
  const title = formatDocTypeName(doc.doc_type);
  const due = amountDue(doc);
  const paid = hasBalance(doc) && due < 0.01 && doc.status !== 'Draft';
  const parts = [`${title} ${documentNumberText(doc)} dated ${formatDate(doc.date)}`,
    paid ? `Paid in full: ${formatMoneyIndian(doc.grand_total)}` : `Amount due: ${formatMoneyIndian(due)}`];
  if (profile.upi_id && !paid) parts.push(`Pay by UPI to ${profile.upi_id}`);
  if (profile.company_name) parts.push(profile.company_name);
  return parts.join('\n');
}

// A phone number as WhatsApp wants it: digits with the country code, 91 for a
// ten-digit Indian number; "" when there is none.
function whatsappNumber(phone) {
  let digits = String(phone || '').replace(/\D/g, '');
  if (digits.length === 11 && digits.startsWith('0')) digits = digits.slice(1);
  if (digits.length === 10) return '91' + digits;
  return digits;
}

function whatsappLink(doc) {
  return `https://wa.me/${whatsappNumber(doc.customer_phone)}?text=${encodeURIComponent(shareSummary(doc))}`;
}

function mailLink(doc) {
  const party = customersList.find((c) => c.id === doc.customer_id) ||
    suppliersList.find((s) => s.id === doc.customer_id);
  const to = party && party.email ? encodeURIComponent(party.email).replace(/%40/g, '@') : '';
  const subject = `${formatDocTypeName(doc.doc_type)} ${documentNumberText(doc)}`;
  return `mailto:${to}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(shareSummary(doc))}`;
}

function shareOnWhatsApp() {
  if (printedDocument) openExternal(whatsappLink(printedDocument));
}

function shareByMail() {
  if (printedDocument) openExternal(mailLink(printedDocument));
}
