// The document types: identifier, name, and the colours and icon of their
// card on the dashboard (the twelve of GST_MODULES) or of their badge.

export const GST_MODULES = [
  { id: 'sale_invoice', name: 'Sale Invoice', bg: '#0F5092', accent: '#0F5092', icon: 'fa-solid fa-file-invoice' },
  { id: 'purchase_invoice', name: 'Purchase Invoice', bg: '#047857', accent: '#047857', icon: 'fa-solid fa-receipt' },
  { id: 'quotation', name: 'Quotation', bg: '#0369a1', accent: '#0369a1', icon: 'fa-solid fa-calculator' },
  { id: 'delivery_challan', name: 'Delivery Challan', bg: '#b45309', accent: '#b45309', icon: 'fa-solid fa-truck-fast' },
  { id: 'proforma', name: 'Proforma', bg: '#1e40af', accent: '#1e40af', icon: 'fa-solid fa-file-contract' },
  { id: 'purchase_order', name: 'Purchase Order', bg: '#4338ca', accent: '#4338ca', icon: 'fa-solid fa-boxes-packing' },
  { id: 'sale_order', name: 'Sale Order', bg: '#9f1239', accent: '#9f1239', icon: 'fa-solid fa-cash-register' },
  { id: 'job_work', name: 'Job Work', bg: '#334155', accent: '#334155', icon: 'fa-solid fa-industry' },
  { id: 'credit_note', name: 'Credit Note', bg: '#c2410c', accent: '#c2410c', icon: 'fa-solid fa-building-columns' },
  { id: 'debit_note', name: 'Debit Note', bg: '#b91c1c', accent: '#b91c1c', icon: 'fa-solid fa-wallet' },
  { id: 'inward_payment', name: 'Inward Payment', bg: '#15803d', accent: '#15803d', icon: 'fa-solid fa-coins' },
  { id: 'outward_payment', name: 'Outward Payment', bg: '#7f1d1d', accent: '#7f1d1d', icon: 'fa-solid fa-credit-card' },
];

// Notes our suppliers issue to us, and the papers the server makes for a
// reverse-charge purchase from an unregistered supplier (never typed in).
export const MORE_DOC_TYPES = [
  { id: 'supplier_credit_note', name: 'Supplier Credit Note', bg: '#0f766e', accent: '#0f766e', icon: 'fa-solid fa-file-circle-minus' },
  { id: 'supplier_debit_note', name: 'Supplier Debit Note', bg: '#9a3412', accent: '#9a3412', icon: 'fa-solid fa-file-circle-plus' },
  { id: 'self_invoice', name: 'Self Invoice', bg: '#475569', accent: '#475569', icon: 'fa-solid fa-file-signature' },
  { id: 'rcm_payment_voucher', name: 'RCM Payment Voucher', bg: '#475569', accent: '#475569', icon: 'fa-solid fa-money-check' },
];

export function docTypeInfo(type) {
  return GST_MODULES.find((m) => m.id === type) || MORE_DOC_TYPES.find((m) => m.id === type);
}

export function formatDocTypeName(type) {
  const module = docTypeInfo(type);
  if (module) return module.name;
  return String(type).replace('_', ' ').toUpperCase();
}
