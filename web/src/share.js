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

// A reminder to a supplier of a bill in our books that their GSTR-1 does
// not show yet (the month's GSTR-2B lacks it): one text for every channel.
export function supplierReminderText(bill, companyName) {
  const parts = [`Dear ${bill.supplier_name || 'Sir/Madam'},`,
    `Your invoice ${bill.number} dated ${formatDate(bill.date)} for ${formatMoney(bill.grand_total)} ` +
      `(taxable ${formatMoney(bill.taxable)}) does not appear in our GSTR-2B.`,
    'Please report it in your GSTR-1 so that we can claim its input tax.'];
  if (companyName) parts.push(companyName);
  return parts.join('\n');
}

export function supplierReminderLinks(bill, companyName) {
  const text = supplierReminderText(bill, companyName);
  const party = suppliersList.find((s) => s.gstin && s.gstin === bill.supplier_gstin);
  const to = party && party.email ? encodeURIComponent(party.email).replace(/%40/g, '@') : '';
  const phone = bill.supplier_phone || (party ? party.phone : '');
  return {
    whatsapp: `https://wa.me/${whatsappNumber(phone)}?text=${encodeURIComponent(text)}`,
    mail: `mailto:${to}?subject=${encodeURIComponent(`Invoice ${bill.number} missing from GSTR-2B`)}&body=${encodeURIComponent(text)}`,
  };
}
