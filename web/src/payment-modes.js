// The modes a bill may be paid in at the counter, as stored and as shown.
export const PAYMENT_MODES = [
  ['cash', 'Cash'], ['upi', 'UPI'], ['card', 'Card'], ['bank', 'Bank transfer'], ['cheque', 'Cheque'],
];

export function paymentModeName(mode) {
  const known = PAYMENT_MODES.find(([m]) => m === mode);
  return known ? known[1] : String(mode || '');
}
