// Which document types do what in the editor.

// A payment voucher pays a supplier: it settles purchase bills.
const SUPPLIER_SIDE_TYPES = ['purchase_invoice', 'purchase_order', 'debit_note', 'outward_payment'];

const PAYMENT_TYPES = ['inward_payment', 'outward_payment'];

export const NOTE_TYPES = ['credit_note', 'debit_note'];

export const CHALLAN_TYPES = ['delivery_challan', 'job_work'];

// Documents written by the other party (a supplier's bill): our bank details
// and sales terms are not on them.
export const OTHERS_PAPER_TYPES = ['purchase_invoice'];

// Documents that take goods out of stock when issued: the editor warns when
// a line asks for more than is left.
export const STOCK_OUT_TYPES = ['sale_invoice'];

export const isSupplierSide = (type) => SUPPLIER_SIDE_TYPES.includes(type);

// Purchases the server taxes by the supplier's state against the place of
// supply (the document types it marks as inward).
const INWARD_PURCHASE_TYPES = ['purchase_invoice', 'purchase_order'];
export const isInwardPurchase = (type) => INWARD_PURCHASE_TYPES.includes(type);

export const isPaymentType = (type) => PAYMENT_TYPES.includes(type);
