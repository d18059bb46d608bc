// Document print layout: one sheet built in the page from a document and the
// active company profile, shown in the print dialog and printed by the web
// view ("Print / Save as PDF"). Item-bearing types get the items table and
// tax summary; the two payment types get a particulars box instead.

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

// Logo and signature are stored as data URLs; anything else (a remote
// address, a script URL, stray text) is treated as no image.
function safeImageSource(value) {
  const text = typeof value === 'string' ? value.trim() : '';
  return /^data:image\/[a-z0-9.+-]+[;,]/i.test(text) ? text : '';
}

function plainAmount(value) {
  return toNumber(value).toFixed(2);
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

function printPartyBlock(doc) {
  const supplierCaption = doc.doc_type === 'purchase_invoice' || doc.doc_type === 'outward_payment';
  const optional = [
    ['Due Date:', doc.due_date ? formatDate(doc.due_date) : '', false],
    ['Original Ref No:', doc.ref_doc_no, true],
    ['Reason:', doc.reason, false],
    ['Vehicle No:', doc.vehicle_no, false],
  ].filter(([, value]) => value);
  return `
    <div class="inv-parties">
      <div class="inv-party">
        <div class="inv-caption">${supplierCaption ? 'Paid / Vendor To (Supplier):' : 'Billed To (Customer):'}</div>
        <div class="inv-party-name">${escapeHtml(doc.customer_name)}</div>
        <div>${escapeHtml(doc.customer_address)}</div>
        <div>Phone: ${escapeHtml(doc.customer_phone || 'N/A')}</div>
        <div>GSTIN: <strong>${escapeHtml(doc.customer_gstin || 'Unregistered / Consumer')}</strong></div>
        <div>Place of Supply: <strong>${escapeHtml(doc.place_of_supply)}</strong></div>
      </div>
      <div class="inv-meta">
        <div class="inv-meta-row"><span>Doc No:</span><span class="inv-strong inv-docno">${escapeHtml(doc.invoice_number)}</span></div>
        ${printMetaRow('Date:', formatDate(doc.date), true)}
        ${optional.map(([label, value, strong]) => printMetaRow(label, value, strong)).join('')}
      </div>
    </div>`;
}

function printPaymentParticulars(doc) {
  return `
    <div class="inv-payment">
      <div class="inv-payment-box">
        <div class="inv-payment-heading">Payment Particulars</div>
        <div class="inv-payment-grid">
          <div>Payment Mode:</div><div><strong>${escapeHtml(doc.payment_type || 'Bank Transfer')}</strong></div>
          <div>Amount Received/Paid:</div><div><strong>${formatMoneyIndian(doc.grand_total)}</strong></div>
          <div>Cheque / UTR No:</div><div>${escapeHtml(doc.cheque_utr_no || 'N/A')}</div>
          <div>Linked Reference:</div><div>${escapeHtml(doc.ref_doc_no || 'On Account')}</div>
        </div>
        ${doc.notes ? `<div class="inv-remarks">Remarks: ${escapeHtml(doc.notes)}</div>` : ''}
      </div>
    </div>`;
}

function printItemsTable(doc) {
  const rows = (Array.isArray(doc.items) ? doc.items : []).map((line, i) => `
        <tr>
          <td class="c">${i + 1}</td>
          <td class="inv-desc">${escapeHtml(line.description)}</td>
          <td class="c">${escapeHtml(line.hsn_sac || '-')}</td>
          <td class="r">${escapeHtml(String(line.qty ?? ''))}</td>
          <td class="c">${escapeHtml(line.uom)}</td>
          <td class="r">${plainAmount(line.price)}</td>
          <td class="r">${plainAmount(line.taxable_value)}</td>
          <td class="c">${escapeHtml(String(line.tax_rate ?? 0))}%</td>
          <td class="r inv-strong">${plainAmount(line.total)}</td>
        </tr>`).join('');
  return `
    <table class="inv-items">
      <thead>
        <tr>
          <th style="width:30px" class="c">#</th>
          <th class="l">Description of Goods / Services</th>
          <th style="width:70px" class="c">HSN/SAC</th>
          <th style="width:50px" class="r">Qty</th>
          <th style="width:45px" class="c">Unit</th>
          <th style="width:75px" class="r">Rate (₹)</th>
          <th style="width:85px" class="r">Taxable (₹)</th>
          <th style="width:45px" class="c">GST%</th>
          <th style="width:95px" class="r">Total (₹)</th>
        </tr>
      </thead>
      <tbody>${rows}</tbody>
    </table>`;
}

function printSummary(doc) {
  const interState = toNumber(doc.total_igst) > 0;
  const row = (label, value, cls = '') =>
    `<div class="inv-sum-row ${cls}"><span>${label}</span><span>₹${plainAmount(value)}</span></div>`;
  const taxes = interState
    ? row('Integrated GST (IGST):', doc.total_igst)
    : row('Central GST (CGST):', doc.total_cgst) + (stateTaxName(doc) === 'UTGST'
      ? row('Union Territory GST (UTGST):', doc.total_sgst)
      : row('State GST (SGST):', doc.total_sgst));
  return `
    <div class="inv-summary">
      <div class="inv-summary-left">
        <div class="inv-strong">Bank &amp; Payment Details:</div>
        <div>${escapeHtml(doc.bank_details || 'N/A')}</div>
        <div class="inv-strong inv-words-label">Amount in Words:</div>
        <div class="inv-words">${escapeHtml(doc.amount_in_words)}</div>
        ${doc.reverse_charge ? '<div class="inv-strong inv-reverse-charge">Tax payable on reverse charge: Yes</div>' : ''}
      </div>
      <div class="inv-summary-right">
        ${row('Total Taxable Amount:', doc.total_taxable, 'inv-bold-amount')}
        ${taxes}
        ${row('Total GST Tax:', doc.total_tax, 'inv-strong')}
        ${row('Round Off:', doc.round_off)}
        ${row('Grand Total:', doc.grand_total, 'inv-grand')}
      </div>
    </div>`;
}

function printFooter(doc, profile) {
  const terms = doc.terms_conditions
    ? escapeHtml(doc.terms_conditions).replace(/\r?\n/g, '<br>')
    : 'Goods once sold will not be returned.';
  const signature = safeImageSource(profile.signature);
  return `
    <div class="inv-footer">
      <div class="inv-terms">
        <div class="inv-strong">Terms &amp; Conditions:</div>
        <div class="inv-terms-text">${terms}</div>
      </div>
      <div class="inv-sign">
        <div class="inv-for">For ${escapeHtml(profile.company_name || 'Business Name')}</div>
        ${signature ? `<img class="inv-signature" src="${escapeHtml(signature)}" alt="">` : '<div class="inv-sign-space"></div>'}
        <div class="inv-signatory">Authorized Signatory</div>
      </div>
    </div>`;
}

function renderPrintInvoice(doc) {
  const target = document.getElementById('printable-invoice');
  if (!target) return;
  const profile = currentProfile || {};
  const payment = doc.doc_type === 'inward_payment' || doc.doc_type === 'outward_payment';
  const title = PRINT_TITLES[doc.doc_type] || 'TAX INVOICE';
  target.innerHTML = `
    <div class="inv-frame">
      <div class="inv-title">${title}<span class="inv-copy">Original for Recipient</span></div>
      ${printCompanyHeader(profile)}
      ${printPartyBlock(doc)}
      ${payment ? printPaymentParticulars(doc) : printItemsTable(doc) + printSummary(doc)}
      ${printFooter(doc, profile)}
    </div>`;
}

async function viewPrintDocument(id) {
  let doc;
  try {
    doc = await apiRequest('/api/documents/' + id);
  } catch (e) {
    alert('Failed to load document: ' + e.message);
    return;
  }
  renderPrintInvoice(doc);
  openModal('print-modal');
}

function closePrintModal() {
  closeModal('print-modal');
}
