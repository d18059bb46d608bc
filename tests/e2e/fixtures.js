// Master data the editor tests work with, created through the API the way the
// master-data screens would.
'use strict';

const { api } = require('./harness');

const COMPANY = {
  company_name: 'Shree Ganesh Traders',
  gstin: '27AAPFU0939F1ZV',
  pan: 'AAPFU0939F',
  business_address: '14 Market Yard, Pune',
  state_name: 'Maharashtra',
  state_code: '27',
  company_phone: '9822012345',
  company_email: 'accounts@ganeshtraders.in',
  bank_name: 'State Bank of India',
  bank_account_no: '30012345678',
  bank_ifsc: 'SBIN0001234',
  bank_branch: 'Camp, Pune',
  upi_id: 'ganeshtraders@sbi',
  invoice_prefix: 'INV-',
  default_terms: 'Payment within 15 days.',
  default_notes: 'Thank you for your business.',
};

// Sets up the active company and a few parties and products; returns them
// as stored by the server.
async function seedMasterData(baseUrl) {
  const list = await api(baseUrl, 'GET', '/api/companies');
  const active = list.companies.find((c) => c.id === list.active_company_id) || list.companies[0];
  const company = await api(baseUrl, 'POST', '/api/companies', { ...active, ...COMPANY, id: active ? active.id : '' });

  const party = (name, gstin, state, extra = {}) => ({
    id: '', name, gstin, pan: '', email: '', phone: extra.phone || '', address: extra.address || '',
    state_name: state, state_code: '',
  });
  const walkIn = await api(baseUrl, 'POST', '/api/customers',
    party('Walk-in Retail', '', 'Maharashtra ( 27 )', { phone: '9000000001', address: 'Shop 3, FC Road, Pune' }));
  const bangalore = await api(baseUrl, 'POST', '/api/customers',
    party('Bangalore Tools Pvt Ltd', '29AABCB1234C1ZA', 'Karnataka ( 29 )', { phone: '8000000002' }));
  const supplier = await api(baseUrl, 'POST', '/api/suppliers', party('Metro Steel Suppliers', '', 'Gujarat ( 24 )'));

  const product = (name, extra) => ({
    id: '', name, item_type: 'goods', sku: '', hsn_sac: '', uom: 'PCS', price: 0, purchase_price: 0,
    tax_rate: 18, current_stock: 0, low_stock_threshold: 5, description: '', ...extra,
  });
  const widget = await api(baseUrl, 'POST', '/api/products',
    product('Widget', { hsn_sac: '8471', uom: 'NOS', price: 500, tax_rate: 18, current_stock: 10 }));
  const cable = await api(baseUrl, 'POST', '/api/products',
    product('Copper Cable', { hsn_sac: '8544', uom: 'MTR', price: 42.5, tax_rate: 12, current_stock: 100 }));
  return { company, walkIn, bangalore, supplier, widget, cable };
}

// The object the editor sends, key for key, in this order.
const DOCUMENT_KEYS = [
  'id', 'doc_type', 'invoice_number', 'date', 'due_date', 'customer_id', 'customer_name', 'customer_address',
  'customer_phone', 'customer_gstin', 'customer_state', 'customer_state_code', 'place_of_supply', 'reverse_charge',
  'delivery_mode', 'dispatch_through', 'transport_id', 'vehicle_no', 'trans_doc_no', 'trans_doc_date',
  'distance_km', 'bank_details', 'terms_conditions', 'notes', 'payment_type', 'payment_received', 'payments',
  'amount_tendered', 'ref_doc_no',
  'ref_doc_date', 'reason', 'payment_mode', 'cheque_utr_no', 'export_type', 'shipping_bill_no', 'shipping_bill_date',
  'port_code', 'status', 'settlements', 'items', 'total_taxable', 'total_cgst',
  'total_sgst', 'total_igst', 'total_tax', 'round_off', 'grand_total', 'amount_in_words', 'created_at', 'updated_at',
];
// Then the editor sends the revision of the document it opened (a number, 0
// for a new one), which the tests that fill every key above with '' leave out.

// ... then the GST fields beside the party, after them.
const EDITOR_GST_KEYS = [
  'customer_kind', 'tax_type_override', 'billed_tax', 'billed_igst', 'billed_cgst', 'billed_sgst', 'billed_cess',
  'export_country', 'export_currency', 'foreign_value', 'ship_to', 'dispatch_from',
];

module.exports = { COMPANY, seedMasterData, DOCUMENT_KEYS, EDITOR_GST_KEYS };
