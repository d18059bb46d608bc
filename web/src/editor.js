// Document editor: one form for all twelve document types. The back end does
// all tax arithmetic; the editor collects input, asks /api/calculate after
// every change, shows the answer and posts the finished document.

// A payment voucher pays a supplier: it settles purchase bills.
const SUPPLIER_SIDE_TYPES = ['purchase_invoice', 'purchase_order', 'debit_note', 'outward_payment'];
const PAYMENT_TYPES = ['inward_payment', 'outward_payment'];
const NOTE_TYPES = ['credit_note', 'debit_note'];
const CHALLAN_TYPES = ['delivery_challan', 'job_work'];
// Documents written by the other party (a supplier's bill): our bank details
// and sales terms are not on them.
const OTHERS_PAPER_TYPES = ['purchase_invoice'];

// Documents that take goods out of stock when issued: the editor warns when
// a line asks for more than is left.
const STOCK_OUT_TYPES = ['sale_invoice'];
const NUMERIC_LINE_FIELDS = ['qty', 'price', 'discount', 'tax_rate'];

// Every calculation request takes the next number; an answer is shown only if
// no newer request was sent meanwhile, so the figures always belong to the
// latest state of the form.
let calculationSeq = 0;
let saveInFlight = false;
// Opening a document waits for the server; when the user opens another one
// meanwhile, the older opening stops where it is.
let editorOpenSeq = 0;
// True once the user has changed the form since it was opened or saved.
let editorChanged = false;
// The number the server previewed for the new document being entered.
let previewedNumber = '';
// A date outside the current financial year the user has agreed to issue on.
let acceptedDate = '';

const isSupplierSide = (type) => SUPPLIER_SIDE_TYPES.includes(type);
const isPaymentType = (type) => PAYMENT_TYPES.includes(type);

function fieldValue(id) {
  const el = document.getElementById(id);
  return el ? el.value : '';
}

function setFieldValue(id, value) {
  const el = document.getElementById(id);
  if (el) el.value = value === undefined || value === null ? '' : value;
}

function showElement(id, shown) {
  const el = document.getElementById(id);
  if (el) el.style.display = shown ? '' : 'none';
}

function createEmptyLineItem() {
  return {
    id: 'item-' + Date.now() + '-' + Math.random().toString(36).slice(2, 7).padEnd(5, '0'),
    description: '',
    hsn_sac: '',
    qty: 1,
    uom: 'PCS',
    price: 0,
    discount: 0,
    discount_type: 'percentage',
    tax_rate: 18,
    taxable_value: 0,
    total: 0,
    supply_kind: '',
  };
}

// An export (place of supply "Other Countries ( 96 )") shows its shipping fields.
function isExportPlace(place) {
  return /\(\s*96\s*\)/.test(place || '');
}

function showExportFields() {
  const group = document.getElementById('grp-export-fields');
  if (group) group.style.display = isExportPlace(fieldValue('place_of_supply')) ? '' : 'none';
}

function onPlaceOfSupplyChange() {
  showExportFields();
  triggerCalculation();
}

// ---------------------------------------------------------------- unsaved work

function editorHoldsUnsavedWork() {
  return editorChanged;
}

// "Sale Invoice": the type of the document in the editor, for questions.
function editorDocumentName() {
  return formatDocTypeName(fieldValue('doc_type'));
}

function forgetEditorChanges() {
  editorChanged = false;
}

function noteEditorChange(event) {
  const target = event.target;
  if (target && target.closest && target.closest('#create-doc-view')) {
    editorChanged = true;
    showSavedActions(false);
  }
}

// Every edit fires "input" (selects, boxes and dates too); "change" is not
// counted, as a text field fires it again when it loses the focus, which
// happens when a save moves the cursor on.
document.addEventListener('input', noteEditorChange, true);

// ---------------------------------------------------------------- opening

// The number the server would give a new document of this type and date.
async function fetchNextNumber(type, date) {
  const data = await apiRequest('/api/next-invoice-number?type=' + encodeURIComponent(type) +
    '&date=' + encodeURIComponent(date || ''));
  return data.next_invoice_number || '';
}

// The form is reset and shown at once, so nothing the user types right after
// the key press is wiped; the previewed number fills the number box when it
// arrives, unless the user has typed one meanwhile. Resolves false when the
// user chose to keep the work in the editor (nothing was started).
async function startNewDocument(type = 'sale_invoice') {
  if (!(await confirmLeavingEditor())) return false;
  const opening = ++editorOpenSeq;
  editorChanged = false;
  previewedNumber = '';
  clearFieldErrors(document.getElementById('create-doc-view'));
  currentEditingDocId = null;
  acceptedDate = '';
  showSavedActions(false);
  showDraftSaving(null);
  setFieldValue('doc_type', type);
  onDocTypeChange();

  setFieldValue('doc_date', localDateText());
  followDueDate();
  ['doc_invoice_number', 'party_name', 'party_gstin', 'party_phone', 'party_address', 'vehicle_no',
    'doc_transporter', 'doc_transport_id', 'ref_doc_no', 'pay_amount', 'pay_cheque_utr', 'pay_ref_inv', 'pay_remarks', 'shipping_bill_no',
    'shipping_bill_date', 'port_code'].forEach((id) => setFieldValue(id, ''));
  setFieldValue('export_type', 'WPAY');
  setFieldValue('ref_doc_date', localDateText());
  pickedTransportId = null;

  const profile = currentProfile || {};
  const home = findStateEntry(profile.state_name);
  if (home) setFieldValue('place_of_supply', home);
  showExportFields();

  setFieldValue('doc_bank_details',
    (profile.bank_name || '') + ' | A/C: ' + (profile.bank_account_no || '') +
    ' | IFSC: ' + (profile.bank_ifsc || '') + ' | UPI: ' + (profile.upi_id || ''));
  setFieldValue('doc_terms_conditions', profile.default_terms || '');
  setFieldValue('doc_notes', profile.default_notes || '');

  currentLineItems = [createEmptyLineItem()];
  renderLineItemsTable();
  triggerCalculation();
  runScreenHook('loadOpenBills');
  showView('create-doc-view');
  // The counter starts at the party.
  document.getElementById('party_name').focus();

  // A purchase bill carries the supplier's own number, typed from the bill.
  if (type === 'purchase_invoice') return true;
  let number;
  try {
    number = await fetchNextNumber(type, fieldValue('doc_date'));
  } catch (e) {
    number = 'INV-' + String(Date.now()).slice(-4);
  }
  if (opening !== editorOpenSeq || fieldValue('doc_invoice_number') !== '') return true;
  setFieldValue('doc_invoice_number', number);
  previewedNumber = number;
  return true;
}

// A new document's number follows its date into another financial year,
// unless the user has typed a number of their own.
async function onDocDateChange() {
  followDueDate();
  if (currentEditingDocId || !previewedNumber || fieldValue('doc_invoice_number') !== previewedNumber) return;
  const opening = editorOpenSeq;
  let number;
  try {
    number = await fetchNextNumber(fieldValue('doc_type'), fieldValue('doc_date'));
  } catch (e) {
    return;
  }
  if (opening !== editorOpenSeq || fieldValue('doc_invoice_number') !== previewedNumber) return;
  setFieldValue('doc_invoice_number', number);
  previewedNumber = number;
}

async function editDocument(id) {
  if (!(await confirmLeavingEditor())) return;
  const opening = ++editorOpenSeq;
  let doc;
  try {
    doc = await apiRequest('/api/documents/' + encodeURIComponent(id));
  } catch (e) {
    alert('Failed to load document for editing: ' + e.message);
    return;
  }
  if (opening !== editorOpenSeq) return;
  editorChanged = false;
  previewedNumber = '';
  clearFieldErrors(document.getElementById('create-doc-view'));
  currentEditingDocId = doc.id;
  acceptedDate = doc.date;
  showSavedActions(false);
  showDraftSaving(doc);
  setFieldValue('doc_type', doc.doc_type);
  setFieldValue('doc_invoice_number', doc.invoice_number);
  onDocTypeChange();

  setFieldValue('doc_date', doc.date);
  setFieldValue('doc_due_date', doc.due_date);
  setFieldValue('party_name', doc.customer_name);
  setFieldValue('party_gstin', doc.customer_gstin);
  setFieldValue('party_phone', doc.customer_phone);
  setFieldValue('party_address', doc.customer_address);
  if (doc.place_of_supply) setFieldValue('place_of_supply', doc.place_of_supply);
  const reverse = document.getElementById('doc_reverse_charge');
  if (reverse) reverse.checked = !!doc.reverse_charge;
  setFieldValue('delivery_mode', doc.delivery_mode);
  setFieldValue('vehicle_no', doc.vehicle_no);
  setFieldValue('doc_transporter', doc.dispatch_through || '');
  setFieldValue('doc_transport_id', doc.transport_id || '');
  pickedTransportId = null;
  setFieldValue('ref_doc_no', doc.ref_doc_no || '');
  setFieldValue('ref_doc_date', doc.ref_doc_date || doc.date);
  setFieldValue('export_type', doc.export_type || 'WPAY');
  setFieldValue('shipping_bill_no', doc.shipping_bill_no || '');
  setFieldValue('shipping_bill_date', doc.shipping_bill_date || '');
  setFieldValue('port_code', doc.port_code || '');
  showExportFields();
  setFieldValue('doc_reason', doc.reason || 'Sales Return');
  setFieldValue('doc_bank_details', doc.bank_details);
  setFieldValue('doc_terms_conditions', doc.terms_conditions);
  setFieldValue('doc_notes', doc.notes);

  // Keep the link to the stored party, so a re-save does not lose it.
  const partySelect = document.getElementById('party_select');
  if (partySelect && doc.customer_id &&
      Array.from(partySelect.options).some((o) => o.value === doc.customer_id)) {
    partySelect.value = doc.customer_id;
  }

  if (isPaymentType(doc.doc_type)) {
    setFieldValue('pay_amount', doc.grand_total);
    setFieldValue('pay_mode', doc.payment_mode || 'Bank Transfer / NEFT');
    setFieldValue('pay_cheque_utr', doc.cheque_utr_no);
    setFieldValue('pay_ref_inv', doc.ref_doc_no);
    setFieldValue('pay_remarks', doc.notes || '');
    currentLineItems = [createEmptyLineItem()];
    renderLineItemsTable();
    updatePaymentAmount(fieldValue('pay_amount'));
    runScreenHook('loadOpenBills', doc.settlements || []);
  } else {
    currentLineItems = Array.isArray(doc.items) && doc.items.length
      ? doc.items : [createEmptyLineItem()];
    renderLineItemsTable();
    triggerCalculation();
  }
  showView('create-doc-view');
}

// ---------------------------------------------------------------- type and party

// "New Sale Invoice", or "Edit Sale Invoice INV-0003" for a stored document.
function editorHeading() {
  const module = GST_MODULES.find((m) => m.id === fieldValue('doc_type'));
  const name = module ? module.name : 'GST Document';
  if (!currentEditingDocId) return 'New ' + name;
  const number = fieldValue('doc_invoice_number');
  return 'Edit ' + name + (number ? ' ' + number : '');
}

function onDocTypeChange() {
  const type = fieldValue('doc_type');
  setText('doc-form-heading', editorHeading());
  highlightNavigation('create-doc-view');

  const supplierSide = isSupplierSide(type);
  let numberLabel;
  if (type === 'inward_payment') numberLabel = 'Receipt Number';
  else if (type === 'outward_payment') numberLabel = 'Voucher Number';
  else if (supplierSide) numberLabel = type === 'purchase_invoice' ? 'Supplier Bill Number' : 'PO Number';
  else if (type === 'quotation') numberLabel = 'Quotation Number';
  else numberLabel = 'Invoice Number';
  setText('lbl-doc-number', numberLabel);
  setText('lbl-party-select', supplierSide ? 'Select Supplier / Vendor' : 'Select Customer');
  setText('lbl-party-name', supplierSide ? 'Supplier / Vendor Name *' : 'Customer / Party Name *');
  setText('lbl-party-gstin', supplierSide ? 'Supplier GSTIN' : 'Customer GSTIN');

  fillPartySelect();

  const note = NOTE_TYPES.includes(type);
  const challan = CHALLAN_TYPES.includes(type);
  showElement('grp-special-fields', note || challan);
  showElement('grp-reason', note);
  showElement('grp-challan-type', challan);

  const payment = isPaymentType(type);
  // A receipt or payment voucher moves money only: no reverse charge, no tax
  // badge, no draft. A supplier's bill carries the supplier's bank and terms,
  // not ours.
  showElement('grp-reverse-charge', !payment);
  showElement('tax-supply-badge', !payment);
  refreshDraftButton();
  const ours = !OTHERS_PAPER_TYPES.includes(type);
  showElement('grp-bank-details', ours);
  showElement('grp-terms', ours);
  showElement('payment-voucher-section', payment);
  showElement('items-section', !payment);
  showElement('totals-section', !payment);
  showElement('totals-side', !payment);
  showElement('grp-due-date', !payment);
  showElement('grp-address-dispatch', !payment);
  refreshProductSuggestions();
}

// The party drop-down lists the customers, or the suppliers on a purchase-side document.
function fillPartySelect() {
  const supplierSide = isSupplierSide(fieldValue('doc_type'));
  const parties = supplierSide ? suppliersList : customersList;
  const placeholder = supplierSide ? '-- Select Existing Supplier --' : '-- Select Existing Customer --';
  const select = document.getElementById('party_select');
  if (!select) return;
  select.innerHTML = `<option value="">${placeholder}</option>` + parties.map((p) =>
    `<option value="${escapeHtml(p.id)}">${escapeHtml(p.name)} (${escapeHtml(p.gstin || 'Unregistered')})</option>`,
  ).join('');
  select.value = '';
}

// The party chosen in the drop-down (or by search), if any.
function chosenParty() {
  const id = fieldValue('party_select');
  const parties = isSupplierSide(fieldValue('doc_type')) ? suppliersList : customersList;
  return id ? parties.find((p) => p.id === id) : undefined;
}

// "2026-04-10" plus `days` calendar days; "" for a date that does not read.
function addDays(date, days) {
  const d = new Date(date + 'T00:00:00Z');
  if (Number.isNaN(d.getTime())) return '';
  d.setUTCDate(d.getUTCDate() + days);
  return d.toISOString().slice(0, 10);
}

// The due date follows the date by the chosen party's days of credit; a party
// with none (or no party chosen) takes the active company's.
function followDueDate() {
  const party = chosenParty();
  const company = companiesList.find((c) => c.id === activeCompanyId) || {};
  const days = creditDaysOf(party && party.credit_days) || creditDaysOf(company.default_credit_days);
  const due = addDays(fieldValue('doc_date'), days);
  if (due) setFieldValue('doc_due_date', due);
}

// The saved transporters offered as the transporter field is typed.
function renderTransporterOptions() {
  const list = document.getElementById('transporter-options');
  if (!list) return;
  list.innerHTML = (Array.isArray(transportersList) ? transportersList : []).map((t) =>
    `<option value="${escapeHtml(t.name)}">${escapeHtml(t.transport_id || '')}</option>`).join('');
}

// A saved transporter's name, picked or typed in full, brings its id along;
// any other name is a transporter of this document only, whose id is typed.
// The id a pick brought goes again when the name stops being that transporter's.
let pickedTransportId = null;
function onTransporterInput(name) {
  const wanted = String(name || '').trim().toLowerCase();
  const saved = wanted && transportersList.find((t) => String(t.name || '').trim().toLowerCase() === wanted);
  if (saved) {
    setFieldValue('doc_transporter', saved.name);
    setFieldValue('doc_transport_id', saved.transport_id || '');
    pickedTransportId = saved.transport_id || '';
  } else if (pickedTransportId !== null) {
    if (fieldValue('doc_transport_id') === pickedTransportId) setFieldValue('doc_transport_id', '');
    pickedTransportId = null;
  }
}

function onPartySelect(partyId) {
  if (!partyId) return;
  const parties = isSupplierSide(fieldValue('doc_type')) ? suppliersList : customersList;
  const party = parties.find((p) => p.id === partyId);
  if (party) {
    setFieldValue('party_name', party.name || '');
    setFieldValue('party_gstin', party.gstin || '');
    setFieldValue('party_phone', party.phone || '');
    setFieldValue('party_address', party.address || '');
    const state = findStateEntry(party.state_name);
    if (state) setFieldValue('place_of_supply', state);
    followDueDate();
  }
  showExportFields();
  triggerCalculation();
  runScreenHook('loadOpenBills');
}

function onPartyGstinChange(input) {
  followGstinState(input, 'place_of_supply');
  showExportFields();
  triggerCalculation();
}

// ---------------------------------------------------------------- party search

// The parties the name field offers while typing, and the highlighted one.
let partyMatches = [];
let partyMatchIndex = 0;
const PARTY_MATCH_LIMIT = 8;

// Parties whose name or GSTIN contains the typed text (case ignored), or whose
// phone contains its digits (three or more).
function matchingParties(text) {
  const needle = String(text || '').trim().toLowerCase();
  if (!needle) return [];
  const digits = needle.replace(/\D/g, '');
  const parties = isSupplierSide(fieldValue('doc_type')) ? suppliersList : customersList;
  return parties.filter((p) => String(p.name || '').toLowerCase().includes(needle) ||
    String(p.gstin || '').toLowerCase().includes(needle) ||
    (digits.length >= 3 && String(p.phone || '').replace(/\D/g, '').includes(digits)))
    .slice(0, PARTY_MATCH_LIMIT);
}

function renderPartySuggestions() {
  const box = document.getElementById('party-suggestions');
  if (!box) return;
  box.innerHTML = partyMatches.map((p, i) => `
    <div class="party-option${i === partyMatchIndex ? ' active' : ''}" onmousedown="event.preventDefault(); pickParty(${i})">
      <span class="party-option-name">${escapeHtml(p.name)}</span>
      <span class="party-option-meta">${escapeHtml(p.gstin || 'Unregistered')}${p.phone ? ' | ' + escapeHtml(p.phone) : ''}</span>
    </div>`).join('');
  box.style.display = partyMatches.length ? '' : 'none';
}

function closePartySuggestions() {
  partyMatches = [];
  renderPartySuggestions();
}

function onPartyNameInput(text) {
  partyMatches = matchingParties(text);
  partyMatchIndex = 0;
  renderPartySuggestions();
  triggerCalculation();
}

// Arrows move through the offered parties, Enter picks, Escape closes the list.
function onPartyNameKey(event) {
  if (!partyMatches.length) return;
  const count = partyMatches.length;
  if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    event.preventDefault();
    partyMatchIndex = (partyMatchIndex + (event.key === 'ArrowDown' ? 1 : count - 1)) % count;
    renderPartySuggestions();
  } else if (event.key === 'Enter') {
    event.preventDefault();
    pickParty(partyMatchIndex);
  } else if (event.key === 'Escape') {
    event.stopPropagation(); // closes the list, not the editor
    closePartySuggestions();
  }
}

// Takes an offered party into the form and goes on to the first line.
function pickParty(index) {
  const party = partyMatches[index];
  closePartySuggestions();
  if (!party) return;
  // The lists may have arrived after the drop-down was filled.
  const select = document.getElementById('party_select');
  if (select && !Array.from(select.options).some((o) => o.value === party.id)) fillPartySelect();
  setFieldValue('party_select', party.id);
  onPartySelect(party.id);
  if (isDisplayed(document.getElementById('items-section'))) focusLineDescription(0);
}

function updatePaymentAmount(amount) {
  setText('calc-grandtotal', formatMoney(amount));
  runScreenHook('onPaymentAmountForBills');
}

// ---------------------------------------------------------------- line items

function addItemRow() {
  editorChanged = true;
  currentLineItems.push(createEmptyLineItem());
  renderLineItemsTable();
  triggerCalculation();
  focusLineDescription(currentLineItems.length - 1);
}

function removeItemRow(lineId) {
  if (currentLineItems.length <= 1) return;
  const index = currentLineItems.findIndex((line) => line.id === lineId);
  if (index < 0) return;
  currentLineItems.splice(index, 1);
  editorChanged = true;
  renderLineItemsTable();
  triggerCalculation();
}

function updateLineItem(lineId, field, value) {
  const line = currentLineItems.find((l) => l.id === lineId);
  if (!line) return;
  line[field] = NUMERIC_LINE_FIELDS.includes(field) ? toNumber(value) : value;

  if (field === 'description') {
    const product = productOfLine(line);
    if (product) {
      line.hsn_sac = product.hsn_sac || '';
      line.uom = gstUnitCode(product.uom) || 'PCS';
      line.price = productPrice(product);
      line.tax_rate = toNumber(product.tax_rate);
      line.supply_kind = product.supply_kind || '';
      renderLineItemsTable();
      focusLineDescription(currentLineItems.indexOf(line));
    }
  }
  if (field === 'description' || field === 'qty') refreshStockHints();
  triggerCalculation();
}

// The product a line names (its description, case ignored), if any.
function productOfLine(line) {
  const wanted = String(line.description || '').toLowerCase();
  return wanted ? productsList.find((p) => String(p.name || '').toLowerCase() === wanted) : undefined;
}

// What a product costs on this document: its purchase price on a purchase, else its sale price.
function productPrice(product) {
  return toNumber(isSupplierSide(fieldValue('doc_type')) ? product.purchase_price : product.price);
}

// Shows the stock left beside each goods line. On a document that takes stock
// out, lines asking for more than is left (all lines of one product counted
// together) are marked; saving is not blocked.
function refreshStockHints() {
  const takesStock = STOCK_OUT_TYPES.includes(fieldValue('doc_type'));
  const asked = new Map();
  currentLineItems.forEach((line) => {
    const product = productOfLine(line);
    if (product) asked.set(product.id, (asked.get(product.id) || 0) + toNumber(line.qty));
  });
  document.querySelectorAll('#items-table-body tr').forEach((row) => {
    const line = currentLineItems[Number(row.dataset.lineIndex)];
    const hint = row.querySelector('.line-stock');
    if (!line || !hint) return;
    const product = productOfLine(line);
    if (!product || product.item_type === 'service') {
      hint.textContent = '';
      hint.className = 'line-stock';
      return;
    }
    const stock = toNumber(product.current_stock);
    const short = takesStock && asked.get(product.id) > stock;
    hint.textContent = `Stock: ${+stock.toFixed(3)} ${gstUnitCode(product.uom)}`.trim() +
      (short ? ' (less than this sale takes)' : '');
    hint.className = short ? 'line-stock line-stock-short' : 'line-stock';
  });
}

function toggleDiscountType(lineId) {
  const line = currentLineItems.find((l) => l.id === lineId);
  if (!line) return;
  line.discount_type = line.discount_type === 'percentage' ? 'flat' : 'percentage';
  editorChanged = true;
  renderLineItemsTable();
  triggerCalculation();
}

function productSuggestionsHtml() {
  return productsList.map((p) =>
    `<option value="${escapeHtml(p.name)}" label="${escapeHtml(p.name)} (₹${escapeHtml(String(productPrice(p)))})"></option>`,
  ).join('');
}

// Rows refer to their line by position (currentLineItems[i].id), never by
// putting a stored line id into the handler text.
function lineRowHtml(line, i) {
  const ref = `currentLineItems[${i}].id`;
  const suggestions = productSuggestionsHtml();
  const uom = gstUnitCode(line.uom);
  const known = gstUnits.some((u) => u.code === uom);
  const units = (known || !uom ? '' : `<option value="${escapeHtml(uom)}" selected>${escapeHtml(uom)}</option>`) +
    gstUnits.map((u) => `<option value="${escapeHtml(u.code)}" title="${escapeHtml(u.name)}"` +
      `${uom === u.code ? ' selected' : ''}>${escapeHtml(u.code)}</option>`).join('');
  const rates = taxRateOptionsHtml(line.tax_rate);
  const flat = line.discount_type === 'flat';
  return `
    <tr data-line-index="${i}">
      <td class="col-num">${i + 1}</td>
      <td>
        <input type="text" class="form-control line-desc" list="products-datalist-${i}" autocomplete="off"
               value="${escapeHtml(line.description)}" placeholder="Item or service description"
               oninput="updateLineItem(${ref}, 'description', this.value)">
        <datalist id="products-datalist-${i}">${suggestions}</datalist>
        <div class="line-stock"></div>
      </td>
      <td><input type="text" class="form-control mono line-hsn" value="${escapeHtml(line.hsn_sac)}"
                 oninput="updateLineItem(${ref}, 'hsn_sac', this.value)"></td>
      <td><input type="number" class="form-control mono num line-qty" min="0.01" step="any"
                 value="${escapeHtml(String(line.qty))}" oninput="updateLineItem(${ref}, 'qty', this.value)"></td>
      <td><select class="form-control line-uom" onchange="updateLineItem(${ref}, 'uom', this.value)">${units}</select></td>
      <td><input type="number" class="form-control mono num line-price" min="0" step="any"
                 value="${escapeHtml(String(line.price))}" oninput="updateLineItem(${ref}, 'price', this.value)"></td>
      <td>
        <div class="discount-cell">
          <input type="number" class="form-control mono num line-discount" min="0" step="any"
                 value="${escapeHtml(String(line.discount))}" oninput="updateLineItem(${ref}, 'discount', this.value)">
          <button type="button" class="btn btn-sm btn-light discount-toggle" title="Switch between percentage and flat discount"
                  onclick="toggleDiscountType(${ref})">${flat ? '₹' : '%'}</button>
        </div>
      </td>
      <td><select class="form-control line-rate" onchange="updateLineItem(${ref}, 'tax_rate', this.value)">${rates}</select></td>
      <td class="col-total amount line-total">${formatMoney(line.total)}</td>
      <td class="col-remove"><button type="button" class="btn-remove" title="Remove line"
              onclick="removeItemRow(${ref})">&times;</button></td>
    </tr>`;
}

function renderLineItemsTable() {
  const body = document.getElementById('items-table-body');
  if (!body) return;
  body.innerHTML = currentLineItems.map(lineRowHtml).join('');
  refreshStockHints();
}

// Tab at the counter walks product, quantity, price, discount, then the next
// line's product (a new line after the last one that names something);
// Shift+Tab walks back. Enter walks forward the same way, and on the product
// it first completes a partly typed name. Other line fields are reached with
// the mouse.
const LINE_TAB_ORDER = ['line-desc', 'line-qty', 'line-price', 'line-discount'];

function lineField(index, cls) {
  return document.querySelector(`#items-table-body tr[data-line-index="${index}"] .${cls}`);
}

// The product a partly typed name means: the one named exactly, else the
// first whose name starts with the text, then one with a word starting with
// it, then one holding it anywhere (case ignored).
function bestProductMatch(text) {
  const needle = String(text || '').trim().toLowerCase();
  if (!needle) return undefined;
  const named = productsList.map((p) => ({ p, name: String(p.name || '').toLowerCase() }));
  const tests = [
    (n) => n === needle,
    (n) => n.startsWith(needle),
    (n) => n.split(/\s+/).some((word) => word.startsWith(needle)),
    (n) => n.includes(needle),
  ];
  for (const test of tests) {
    const hit = named.find((entry) => test(entry.name));
    if (hit) return hit.p;
  }
  return undefined;
}

// Enter on a line's product: a partly typed name becomes the product's full
// name, which brings its price, HSN, unit and rate.
function completeLineProduct(index) {
  const line = currentLineItems[index];
  if (!line || productOfLine(line)) return;
  const product = bestProductMatch(line.description);
  if (!product) return;
  editorChanged = true;
  showSavedActions(false);
  updateLineItem(line.id, 'description', product.name);
}

function onLineKeydown(event) {
  const enter = event.key === 'Enter' && !event.shiftKey;
  if ((event.key !== 'Tab' && !enter) || event.altKey || event.ctrlKey || event.metaKey) return;
  const row = event.target.closest('tr[data-line-index]');
  const step = LINE_TAB_ORDER.findIndex((cls) => event.target.classList.contains(cls));
  if (!row || step < 0) return;
  const index = Number(row.dataset.lineIndex);
  if (enter) {
    event.preventDefault();
    if (step === 0) completeLineProduct(index);
  }
  let target;
  if (!event.shiftKey) {
    if (step < LINE_TAB_ORDER.length - 1) target = lineField(index, LINE_TAB_ORDER[step + 1]);
    else if (index + 1 < currentLineItems.length) target = lineField(index + 1, 'line-desc');
    else if (String(currentLineItems[index].description || '').trim()) {
      event.preventDefault();
      addItemRow();
      return;
    }
  } else if (step > 0) {
    target = lineField(index, LINE_TAB_ORDER[step - 1]);
  } else if (index > 0) {
    target = lineField(index - 1, LINE_TAB_ORDER[LINE_TAB_ORDER.length - 1]);
  }
  if (!target) return;
  event.preventDefault();
  target.focus();
  if (typeof target.select === 'function') target.select();
}

// Alt+N adds a line while the editor shows items.
function onEditorKeydown(event) {
  if (!event.altKey || !(event.code === 'KeyN' || String(event.key).toLowerCase() === 'n')) return;
  if (!isDisplayed(document.getElementById('create-doc-view')) ||
      !isDisplayed(document.getElementById('items-section'))) return;
  event.preventDefault();
  addItemRow();
}

window.addEventListener('keydown', onEditorKeydown);

function focusLineDescription(index) {
  const input = document.querySelector(`#items-table-body tr[data-line-index="${index}"] .line-desc`);
  if (!input) return;
  input.focus();
  input.setSelectionRange(input.value.length, input.value.length);
}

// The unit list arrived: the open editor's lines offer it.
function refreshLineUnits() {
  if (isDisplayed(document.getElementById('create-doc-view'))) renderLineItemsTable();
}

// Products reloaded while the editor is open: refresh each row's suggestions.
function refreshProductSuggestions() {
  const suggestions = productSuggestionsHtml();
  document.querySelectorAll('#items-table-body datalist').forEach((list) => {
    list.innerHTML = suggestions;
  });
  refreshStockHints();
}

// ---------------------------------------------------------------- calculation

function showLineTotals() {
  document.querySelectorAll('#items-table-body tr').forEach((row) => {
    const line = currentLineItems[Number(row.dataset.lineIndex)];
    const cell = row.querySelector('.line-total');
    if (line && cell) cell.textContent = formatMoney(line.total);
  });
}

function renderTaxBreakup(lines) {
  const body = document.getElementById('voucher-tax-breakup-body');
  if (!body) return;
  const slabs = new Map();
  lines.forEach((line) => {
    const rate = toNumber(line.tax_rate);
    const slab = slabs.get(rate) || { taxable: 0, cgst: 0, sgst: 0, igst: 0 };
    slab.taxable += toNumber(line.taxable_value);
    slab.cgst += toNumber(line.cgst_amount);
    slab.sgst += toNumber(line.sgst_amount);
    slab.igst += toNumber(line.igst_amount);
    slabs.set(rate, slab);
  });
  if (!slabs.size) {
    body.innerHTML = '<tr><td colspan="6" class="empty-cell">No items entered yet</td></tr>';
    return;
  }
  body.innerHTML = Array.from(slabs.keys()).sort((a, b) => a - b).map((rate) => {
    const s = slabs.get(rate);
    return `<tr><td>GST @ ${rate}%</td><td class="num amount">${formatMoney(s.taxable)}</td>` +
      `<td class="num amount">${formatMoney(s.cgst)}</td><td class="num amount">${formatMoney(s.sgst)}</td>` +
      `<td class="num amount">${formatMoney(s.igst)}</td>` +
      `<td class="num amount">${formatMoney(s.cgst + s.sgst + s.igst)}</td></tr>`;
  }).join('');
}

function showCalculation(result) {
  result.items.forEach((answered) => {
    const line = currentLineItems.find((l) => l.id === answered.id);
    if (line) {
      line.total = answered.total;
      line.taxable_value = answered.taxable_value;
    }
  });
  showLineTotals();

  setText('calc-subtotal', formatMoney(result.total_taxable));
  setText('calc-roundoff', formatMoney(result.round_off));
  setText('calc-grandtotal', formatMoney(result.grand_total));
  setText('calc-words', result.amount_in_words || '');

  const interState = toNumber(result.total_igst) > 0;
  const stateTax = stateTaxName(result);
  setText('lbl-sgst', stateTax + ':');
  setText('th-sgst', stateTax + ' (₹)');
  showElement('cgst-row', !interState);
  showElement('sgst-row', !interState);
  showElement('igst-row', interState);
  if (interState) {
    setText('calc-igst', formatMoney(result.total_igst));
  } else {
    setText('calc-cgst', formatMoney(result.total_cgst));
    setText('calc-sgst', formatMoney(result.total_sgst));
  }
  const badge = document.getElementById('tax-supply-badge');
  if (badge) {
    badge.textContent = interState ? 'Inter-State (IGST)' : `Intra-State (CGST + ${stateTax})`;
    badge.className = interState ? 'badge badge-warning' : 'badge badge-issued';
  }
  renderTaxBreakup(result.items);
}

async function triggerCalculation(openPreview = false) {
  const doc = buildDocumentObjectFromForm('Issued');
  const seq = ++calculationSeq;
  // A payment has no lines to compute; only its preview asks (for the amount in words).
  if (isPaymentType(doc.doc_type) && !openPreview) return;

  let result;
  try {
    result = await apiRequest('/api/calculate', doc);
    if (!result || !Array.isArray(result.items)) throw new Error('the calculation answer has no items');
  } catch (e) {
    if (cutShort(e)) return;
    if (seq === calculationSeq && showRefusalAtField(e.message)) return;
    console.error('Failed to calculate document:', e);
    return;
  }
  if (seq !== calculationSeq) return; // a newer request is on its way

  clearFieldErrors(document.getElementById('items-table-body'));
  showCalculation(result);
  if (openPreview) {
    openPrintPreview(result);
  }
}

// Save as PDF from the editor: the preview is drawn from the server's figures, then saved.
async function saveEditorPdf() {
  await triggerCalculation(true);
  if (isDisplayed(document.getElementById('print-modal'))) savePrintedPdf();
}

// ---------------------------------------------------------------- saving

function buildDocumentObjectFromForm(status = 'Issued') {
  const type = fieldValue('doc_type');
  const payment = isPaymentType(type);
  const amount = toNumber(fieldValue('pay_amount'));
  const reverse = document.getElementById('doc_reverse_charge');
  const place = fieldValue('place_of_supply');
  return {
    id: currentEditingDocId || '',
    doc_type: type,
    invoice_number: fieldValue('doc_invoice_number'),
    date: fieldValue('doc_date'),
    due_date: fieldValue('doc_due_date'),
    customer_id: fieldValue('party_select') || null,
    customer_name: fieldValue('party_name'),
    customer_address: fieldValue('party_address'),
    customer_phone: fieldValue('party_phone'),
    customer_gstin: fieldValue('party_gstin'),
    customer_state: place,
    customer_state_code: '',
    place_of_supply: place,
    reverse_charge: reverse ? reverse.checked : false,
    delivery_mode: fieldValue('delivery_mode'),
    dispatch_through: payment ? '' : fieldValue('doc_transporter').trim(),
    transport_id: payment ? '' : fieldValue('doc_transport_id').trim(),
    vehicle_no: fieldValue('vehicle_no'),
    trans_doc_no: '',
    trans_doc_date: '',
    distance_km: 0,
    bank_details: OTHERS_PAPER_TYPES.includes(type) ? '' : fieldValue('doc_bank_details'),
    terms_conditions: OTHERS_PAPER_TYPES.includes(type) ? '' : fieldValue('doc_terms_conditions'),
    notes: payment ? fieldValue('pay_remarks') : fieldValue('doc_notes'),
    payment_type: payment ? fieldValue('pay_mode') : 'Bank Transfer',
    payment_received: payment ? amount : 0,
    ref_doc_no: payment ? fieldValue('pay_ref_inv') : fieldValue('ref_doc_no'),
    ref_doc_date: fieldValue('ref_doc_date'),
    reason: NOTE_TYPES.includes(type) ? fieldValue('doc_reason') : '',
    payment_mode: fieldValue('pay_mode'),
    cheque_utr_no: fieldValue('pay_cheque_utr'),
    export_type: isExportPlace(place) ? fieldValue('export_type') : '',
    shipping_bill_no: isExportPlace(place) ? fieldValue('shipping_bill_no') : '',
    shipping_bill_date: isExportPlace(place) ? fieldValue('shipping_bill_date') : '',
    port_code: isExportPlace(place) ? fieldValue('port_code') : '',
    status,
    settlements: payment ? (runScreenHook('collectSettlements') || []) : [],
    items: payment ? [] : currentLineItems,
    total_taxable: payment ? amount : 0,
    total_cgst: 0,
    total_sgst: 0,
    total_igst: 0,
    total_tax: 0,
    round_off: 0,
    grand_total: payment ? amount : 0,
    amount_in_words: '',
    created_at: '',
    updated_at: '',
  };
}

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

// The line fields a refusal may name, and the box of each in a line's row.
const LINE_FIELD_BOXES = { qty: '.line-qty', price: '.line-price', discount: '.line-discount', tax_rate: '.line-rate' };

// Puts a refusal of the server next to the field it names ("Line 2: qty must
// not be negative", "Number INV-0003 is already used ..."); answers whether
// it named one.
function showRefusalAtField(message) {
  const text = String(message || '');
  const line = /^Line (\d+): (\w+)/.exec(text);
  if (line && LINE_FIELD_BOXES[line[2]]) {
    const box = document.querySelector(
      `#items-table-body tr[data-line-index="${Number(line[1]) - 1}"] ${LINE_FIELD_BOXES[line[2]]}`);
    showFieldError(box, text);
    return !!box;
  }
  if (text.startsWith('Number ')) {
    showFieldError(document.getElementById('doc_invoice_number'), text);
    return true;
  }
  if (text.startsWith('GSTIN ')) {
    showFieldError(document.getElementById('party_gstin'), text);
    return true;
  }
  return false;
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
  if (!currentEditingDocId) previewedNumber = number;
  showFieldError(document.getElementById('doc_invoice_number'),
    `${message}. The next free number, ${number}, is filled in.`);
}

// An issued sale invoice, credit note or debit note is cancelled, never
// turned back into a draft: the editor offers no "Save as Draft" for one.
const TAX_DOCUMENT_TYPES = ['sale_invoice', 'credit_note', 'debit_note'];
let draftRefused = false;
function showDraftSaving(doc) {
  draftRefused = !!doc && TAX_DOCUMENT_TYPES.includes(doc.doc_type) && (doc.status === 'Issued' || doc.status === 'Cancelled');
  refreshDraftButton();
}

// Receipts and payments are never drafts either.
function refreshDraftButton() {
  showElement('btn-save-draft', !draftRefused && !isPaymentType(fieldValue('doc_type')));
}

// Lines of a document about to be issued that look like a slip: a goods line
// naming no known product, or any line without a price. Services (a service
// product, or a SAC code, which starts with 99) need not be in the list.
function doubtfulLines(doc) {
  if (isPaymentType(doc.doc_type)) return [];
  const doubts = [];
  doc.items.forEach((line, i) => {
    if (!String(line.description || '').trim()) return;
    const product = productOfLine(line);
    const service = product ? product.item_type === 'service' : String(line.hsn_sac || '').startsWith('99');
    if (!(toNumber(line.price) > 0)) doubts.push(`Line ${i + 1} has no price.`);
    else if (!product && !service) doubts.push(`Line ${i + 1} is not a product in your list.`);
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
  if (doubts.length && !(await askInPage(doubts.join('\n') + ' Issue anyway?', { yes: 'Issue anyway', no: 'Go back' }))) {
    const first = Number((/^Line (\d+)/.exec(doubts[0]) || [])[1]) - 1;
    const field = lineField(first, doubts[0].endsWith('no price.') ? 'line-price' : 'line-desc');
    if (field) {
      field.focus();
      field.select();
    }
    return false;
  }
  if (doc.date !== acceptedDate && outsideCurrentYear(doc.date)) {
    const question = `The date ${formatDate(doc.date)} is outside the financial year ` +
      `${currentFinancialYear.financial_year}. Issue with this date?`;
    if (!(await askInPage(question, { yes: 'Issue with this date', no: 'Go back' }))) {
      document.getElementById('doc_date').focus();
      return false;
    }
    acceptedDate = doc.date;
  }
  return true;
}

// After a save the editor stays on the saved document and offers what usually
// comes next: print it, start the next one, or share it.
function showSavedActions(shown) {
  showElement('saved-actions', shown);
}

// Saves the document; resolves with the stored document, or null when it was
// not saved (a problem, a refusal, or the user went back).
async function saveDocument(status = 'Issued') {
  const doc = buildDocumentObjectFromForm(status);
  // A draft takes no number from the series: the preview only showed what it would get.
  if (status === 'Draft' && !currentEditingDocId && doc.invoice_number === previewedNumber) doc.invoice_number = '';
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
    showRefusalAtField(e.message);
    if (e.status === 409 && e.message.startsWith('Number ')) await offerNextFreeNumber(e.message);
    alert('Failed to save document: ' + e.message);
    return null;
  } finally {
    saveInFlight = false;
  }
  editorChanged = false;
  currentEditingDocId = saved.id;
  previewedNumber = '';
  acceptedDate = saved.date;
  setFieldValue('doc_invoice_number', saved.invoice_number);
  setText('doc-form-heading', editorHeading());
  showDraftSaving(saved);
  showSavedActions(true);
  showToast(`${formatDocTypeName(saved.doc_type)} ${saved.invoice_number || '(draft)'} saved`);
  const print = document.getElementById('btn-saved-print');
  if (print) print.focus();
  runScreenHook('loadHistory');
  runScreenHook('loadOverview');
  loadProducts();
  return saved;
}

// Ctrl+P in the editor: the document is saved as by Alt+S (unless it is
// stored and unchanged), then its print preview opens.
async function saveAndPrint() {
  const id = currentEditingDocId && !editorChanged ? currentEditingDocId : (await saveDocument('Issued') || {}).id;
  if (id) await viewPrintDocument(id);
}

// "Share" after a save: the stored document goes out on WhatsApp.
async function shareSavedDocument() {
  if (!currentEditingDocId) return;
  let doc;
  try {
    doc = await apiRequest('/api/documents/' + encodeURIComponent(currentEditingDocId));
  } catch (e) {
    showToast('Could not load the document to share: ' + e.message, 'error');
    return;
  }
  openExternal(whatsappLink(doc));
}
