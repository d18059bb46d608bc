// How numbers, money and dates are written on the page.

// How every date is shown in the page: day first, "05-06-2024". A stored
// yyyy-mm-dd is a calendar date and is rewritten as it stands; a local time
// stamp ("2024-06-05 14:30", the stock ledger) keeps its time; text already
// written day first (the server's report tables) is shown as it is; an instant
// (RFC 3339) shows its local calendar date. Anything else is shown unchanged.
export function formatDate(d) {
  if (!d) return '-';
  const text = String(d);
  const stored = /^(\d{4})-(\d{2})-(\d{2})(?:[ T](\d{2}:\d{2}))?$/.exec(text);
  if (stored) return `${stored[3]}-${stored[2]}-${stored[1]}` + (stored[4] ? ' ' + stored[4] : '');
  if (/^\d{2}-\d{2}-\d{4}$/.test(text)) return text;
  const when = /^\d{4}-\d{2}-\d{2}T/.test(text) ? new Date(text) : null;
  if (!when || Number.isNaN(when.getTime())) return text;
  const two = (n) => String(n).padStart(2, '0');
  return `${two(when.getDate())}-${two(when.getMonth() + 1)}-${when.getFullYear()}`;
}

// A date and local time ("05-06-2024 14:30:00"), "Never" for none.
export function formatDateTime(value) {
  if (!value) return 'Never';
  const when = new Date(value);
  if (Number.isNaN(when.getTime())) return String(value);
  return formatDate(value) + ' ' + when.toLocaleTimeString();
}

export function toNumber(value) {
  const n = parseFloat(value);
  return Number.isFinite(n) ? n : 0;
}

// Days of credit as whole days, none for anything negative or unreadable.
export function creditDaysOf(value) {
  return Math.max(0, Math.round(toNumber(value)));
}

// The minus sign money is written with (U+2212, not the hyphen).
export const MINUS = '\u2212';

// "1,23,456.50", "−0.40": Indian lakh and crore groups, two decimals, a true
// minus sign; for tables whose heading carries the rupee sign.
export function formatAmount(value) {
  const paise = Math.round(Math.abs(toNumber(value)) * 100);
  const whole = String(Math.floor(paise / 100));
  const fraction = String(paise % 100).padStart(2, '0');
  const last3 = whole.slice(-3);
  const rest = whole.slice(0, -3).replace(/\B(?=(\d{2})+$)/g, ',');
  return (toNumber(value) < 0 && paise > 0 ? MINUS : '') + (rest ? rest + ',' : '') + last3 + '.' + fraction;
}

// "₹1,23,456.50", "−₹0.40": every amount of money the page shows or prints.
export function formatMoney(value) {
  const text = formatAmount(value);
  return text.startsWith(MINUS) ? MINUS + '₹' + text.slice(1) : '₹' + text;
}

// The local calendar date (yyyy-mm-dd) `daysAhead` days from today: new
// documents, the day book, report ranges and backup names are dated as the
// user's own clock reads.
export function localDateText(daysAhead = 0) {
  const d = new Date();
  d.setDate(d.getDate() + daysAhead);
  const two = (n) => String(n).padStart(2, '0');
  return `${d.getFullYear()}-${two(d.getMonth() + 1)}-${two(d.getDate())}`;
}
