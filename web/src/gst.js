// GST facts the screens share: the rates every rate drop-down offers (the
// server's list, loaded once) and the name of the state's half of an
// intra-state tax pair.
import { apiRequest, cutShort } from './api.js';
import { toNumber } from './format.js';
import { currentProfile, gstRates, setGstRates } from './state.js';

// Union territories without a legislature levy UTGST in place of SGST:
// Chandigarh, Dadra and Nagar Haveli and Daman and Diu, Lakshadweep,
// Andaman and Nicobar Islands, Ladakh.
const UTGST_STATE_CODES = ['04', '26', '31', '35', '38'];

// The rate list as the server gives it: [{rate, current}], the slabs in force
// first; the other rates remain for older documents.
export async function loadGstRates() {
  let list;
  try {
    list = await apiRequest('/api/gst-rates');
    if (!Array.isArray(list)) throw new Error('the answer is not a list');
  } catch (e) {
    if (!cutShort(e)) console.error('Failed to load the GST rate list:', e);
    return;
  }
  setGstRates(list.map((r) => ({ rate: toNumber(r.rate), current: !!r.current })));
}

// The options of a rate drop-down with the given rate selected: the current
// slabs, then the other rates in their group. A rate in neither (typed on an
// older document) is offered too, so it stays.
export function taxRateOptionsHtml(selected) {
  const rate = toNumber(selected);
  const option = (r) => `<option value="${r}"${r === rate ? ' selected' : ''}>${r}%</option>`;
  const current = gstRates.filter((r) => r.current).map((r) => r.rate);
  const other = gstRates.filter((r) => !r.current).map((r) => r.rate);
  const listed = current.includes(rate) || other.includes(rate);
  return current.map(option).join('') +
    `<optgroup label="Other rates">${other.map(option).join('')}${listed ? '' : option(rate)}</optgroup>`;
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

// Whether a document computed or stored by the server is shown with the IGST
// head: the server's `tax_heads` says, by the one rule it taxes by. An answer
// without it (none the server gives for an item-bearing document) falls back
// to the IGST charged.
export function interStateHeads(doc) {
  if (doc && doc.tax_heads) return doc.tax_heads === 'igst';
  return toNumber(doc && doc.total_igst) > 0;
}
