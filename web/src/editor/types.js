// Which document types do what in the editor.

// A payment voucher pays a supplier: it settles purchase bills. Our debit
// note raises a sale invoice; a supplier's purchase return or price change
// comes as the supplier's credit or debit note.
const SUPPLIER_SIDE_TYPES = ['purchase_invoice', 'purchase_order', 'supplier_credit_note', 'supplier_debit_note',
  'outward_payment'];

const PAYMENT_TYPES = ['inward_payment', 'outward_payment'];

export const NOTE_TYPES = ['credit_note', 'debit_note', 'supplier_credit_note', 'supplier_debit_note'];

// Notes on a supplier's bill: the bill is picked from the supplier's bills.
export const SUPPLIER_NOTE_TYPES = ['supplier_credit_note', 'supplier_debit_note'];

export const CHALLAN_TYPES = ['delivery_challan', 'job_work'];

// Documents written by the other party (a supplier's bill): our bank details
// and sales terms are not on them.
export const OTHERS_PAPER_TYPES = ['purchase_invoice', 'supplier_credit_note', 'supplier_debit_note'];

// Documents that take goods out of stock when issued: the editor warns when
// a line asks for more than is left.
export const STOCK_OUT_TYPES = ['sale_invoice'];

export const isSupplierSide = (type) => SUPPLIER_SIDE_TYPES.includes(type);

// Purchases the server taxes by the supplier's state against the place of
// supply (the document types it marks as inward).
const INWARD_PURCHASE_TYPES = ['purchase_invoice', 'purchase_order', 'supplier_credit_note', 'supplier_debit_note'];
export const isInwardPurchase = (type) => INWARD_PURCHASE_TYPES.includes(type);

// Bills and notes from suppliers: a line may be marked as credit the law
// blocks (s. 17(5)).
const CREDIT_TYPES = ['purchase_invoice', 'supplier_credit_note', 'supplier_debit_note'];
export const takesInputCredit = (type) => CREDIT_TYPES.includes(type);

export const isPaymentType = (type) => PAYMENT_TYPES.includes(type);
