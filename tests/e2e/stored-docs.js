// Documents written whole for a store the tests restore, with amounts worked
// here rather than by the server.
'use strict';

const round2 = (x) => Math.round(x * 100) / 100;
const MH = 'Maharashtra ( 27 )';

// A stored document with its amounts worked here: IGST for another state, else halves.
function makeDoc(n, companyId, f, lines = []) {
  const inter = f.pos !== MH && f.pos !== '';
  const items = lines.map((l, i) => {
    const igst = inter ? round2(l.taxable * l.rate / 100) : 0;
    const half = inter ? 0 : round2(l.taxable * l.rate / 200);
    return {
      id: `item-${n}-${i}`, description: l.desc, hsn_sac: l.hsn, qty: l.qty, uom: l.uom,
      price: round2(l.taxable / l.qty), discount: 0, discount_type: 'flat', tax_rate: l.rate,
      taxable_value: l.taxable, cgst_rate: inter ? 0 : l.rate / 2, cgst_amount: half, sgst_rate: inter ? 0 : l.rate / 2,
      sgst_amount: half, igst_rate: inter ? l.rate : 0, igst_amount: igst, total: round2(l.taxable + igst + 2 * half),
    };
  });
  const sum = (key) => round2(items.reduce((s, it) => s + it[key], 0));
  const taxable = f.amount !== undefined ? f.amount : sum('taxable_value');
  const tax = round2(sum('igst_amount') + sum('cgst_amount') + sum('sgst_amount'));
  const grand = Math.round(taxable + tax);
  return {
    id: `doc-${1000 + n}`, doc_type: f.type || 'sale_invoice', company_id: companyId, invoice_number: f.number,
    date: f.date, due_date: '', customer_name: `Party of ${f.number}`, customer_address: '', customer_phone: '',
    customer_gstin: f.gstin || '', customer_state: '', customer_state_code: '', place_of_supply: f.pos,
    reverse_charge: false, delivery_mode: '', dispatch_through: '', transport_id: '', vehicle_no: '',
    trans_doc_no: '', trans_doc_date: '', distance_km: 0, bank_details: '', terms_conditions: '', notes: '',
    payment_type: '', payment_received: 0, ref_doc_no: f.ref || '', ref_doc_date: f.refDate || '', reason: '',
    payment_mode: '', cheque_utr_no: '', status: f.status || 'Issued', items, total_taxable: taxable,
    total_cgst: sum('cgst_amount'), total_sgst: sum('sgst_amount'), total_igst: sum('igst_amount'), total_tax: tax,
    round_off: round2(grand - taxable - tax), grand_total: grand, amount_in_words: '', created_at: '',
    updated_at: '', synced: false,
  };
}

module.exports = { makeDoc, round2 };
