// GST facts the screens share: the rates every rate drop-down offers and the
// name of the state's half of an intra-state tax pair.
import { toNumber } from './format.js';
import { currentProfile } from './state.js';

// The slabs in force since 22 September 2025 (with 0.25 % and 3 % for stones
// and metals) come first; the other rates remain for older documents.
const GST_RATES = [0, 0.25, 3, 5, 18, 40];
const OTHER_GST_RATES = [0.1, 1, 1.5, 6, 7.5, 12, 28];

// Union territories without a legislature levy UTGST in place of SGST:
// Chandigarh, Dadra and Nagar Haveli and Daman and Diu, Lakshadweep,
// Andaman and Nicobar Islands, Ladakh.
const UTGST_STATE_CODES = ['04', '26', '31', '35', '38'];

// The options of a rate drop-down with the given rate selected. A rate in
// neither list (typed on an older document) is offered too, so it stays.
export function taxRateOptionsHtml(selected) {
  const rate = toNumber(selected);
  const option = (r) => `<option value="${r}"${r === rate ? ' selected' : ''}>${r}%</option>`;
  const listed = GST_RATES.includes(rate) || OTHER_GST_RATES.includes(rate);
  return GST_RATES.map(option).join('') +
    `<optgroup label="Other rates">${OTHER_GST_RATES.map(option).join('')}${listed ? '' : option(rate)}</optgroup>`;
}

export function fillTaxRateSelect(id, selected) {
  const select = document.getElementById(id);
  if (select) select.innerHTML = taxRateOptionsHtml(selected);
}

// The two-digit state code a place-of-supply text starts with ("04-Chandigarh")
// or holds in parentheses ("Chandigarh ( 04 )"), else ''.
function stateCodeOfText(text) {
  const found = /^\s*(\d\d)/.exec(String(text || '')) || /\(\s*(\d\d)\s*\)/.exec(String(text || ''));
  return found ? found[1] : '';
}

// 'UTGST' when a document's intra-state tax goes to a union territory without
// a legislature (its place of supply, else the company's state), else 'SGST'.
export function stateTaxName(doc) {
  const code = stateCodeOfText(doc && doc.place_of_supply) || String((currentProfile || {}).state_code || '');
  return UTGST_STATE_CODES.includes(code) ? 'UTGST' : 'SGST';
}
