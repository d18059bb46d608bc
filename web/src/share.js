// What a document is shared with: one summary text for every channel, and
// the WhatsApp and mail addresses that carry it.
import { formatDocTypeName } from './doc-types.js';
import { formatDate, formatMoney } from './format.js';
import { amountDue, documentNumberText, hasBalance, issuingCompany } from './print-sheet.js';
import { customersList, suppliersList } from './state.js';

// One message for every sharing channel: number, date, amount due, UPI id.
export function shareSummary(doc) {
  const profile = issuingCompany(doc);
  const title = formatDocTypeName(doc.doc_type);
  const due = amountDue(doc);
  const paid = hasBalance(doc) && due < 0.01 && doc.status !== 'Draft';
  const parts = [`${title} ${documentNumberText(doc)} dated ${formatDate(doc.date)}`,
    paid ? `Paid in full: ${formatMoney(doc.grand_total)}` : `Amount due: ${formatMoney(due)}`];
  if (profile.upi_id && !paid) parts.push(`Pay by UPI to ${profile.upi_id}`);
  if (profile.company_name) parts.push(profile.company_name);
  return parts.join('\n');
}

// A phone number as WhatsApp wants it: digits with the country code, 91 for a
// ten-digit Indian number; "" when there is none.
export function whatsappNumber(phone) {
  let digits = String(phone || '').replace(/\D/g, '');
  if (digits.length === 11 && digits.startsWith('0')) digits = digits.slice(1);
  if (digits.length === 10) return '91' + digits;
  return digits;
}

export function whatsappLink(doc) {
  return `https://wa.me/${whatsappNumber(doc.customer_phone)}?text=${encodeURIComponent(shareSummary(doc))}`;
}

export function mailLink(doc) {
  const party = customersList.find((c) => c.id === doc.customer_id) ||
    suppliersList.find((s) => s.id === doc.customer_id);
  const to = party && party.email ? encodeURIComponent(party.email).replace(/%40/g, '@') : '';
  const subject = `${formatDocTypeName(doc.doc_type)} ${documentNumberText(doc)}`;
  return `mailto:${to}?subject=${encodeURIComponent(subject)}&body=${encodeURIComponent(shareSummary(doc))}`;
}
