// The states and union territories with their GST state codes, as every
// state drop-down offers them: "Maharashtra ( 27 )".
import { escapeHtml } from './dom.js';

export const INDIAN_STATES = [
  'Andaman and Nicobar ( 35 )',
  'Andhra Pradesh ( 37 )',
  'Arunachal Pradesh ( 12 )',
  'Assam ( 18 )',
  'Bihar ( 10 )',
  'Chandigarh ( 04 )',
  'Chhattisgarh ( 22 )',
  'Dadra and Nagar Haveli and Daman and Diu ( 26 )',
  'Delhi ( 07 )',
  'Goa ( 30 )',
  'Gujarat ( 24 )',
  'Haryana ( 06 )',
  'Himachal Pradesh ( 02 )',
  'Jammu and Kashmir ( 01 )',
  'Jharkhand ( 20 )',
  'Karnataka ( 29 )',
  'Kerala ( 32 )',
  'Ladakh ( 38 )',
  'Lakshadweep ( 31 )',
  'Madhya Pradesh ( 23 )',
  'Maharashtra ( 27 )',
  'Manipur ( 14 )',
  'Meghalaya ( 17 )',
  'Mizoram ( 15 )',
  'Nagaland ( 13 )',
  'Odisha ( 21 )',
  'Other Territory ( 97 )',
  'Other Countries ( 96 )',
  'Puducherry ( 34 )',
  'Punjab ( 03 )',
  'Rajasthan ( 08 )',
  'Sikkim ( 11 )',
  'Tamil Nadu ( 33 )',
  'Telangana ( 36 )',
  'Tripura ( 16 )',
  'Uttar Pradesh ( 09 )',
  'Uttarakhand ( 05 )',
  'West Bengal ( 19 )',
];

// First INDIAN_STATES entry whose text contains the given text, ignoring case.
export function findStateEntry(text) {
  const needle = String(text || '').toLowerCase();
  if (!needle) return undefined;
  return INDIAN_STATES.find((entry) => entry.toLowerCase().includes(needle));
}

// The INDIAN_STATES entry of a two-digit state code: "27" -> "Maharashtra ( 27 )".
export function stateEntryOfCode(code) {
  return /^\d{2}$/.test(code) ? INDIAN_STATES.find((s) => s.endsWith('( ' + code + ' )')) : undefined;
}

// Selects the entry of a state (an entry, or a name such as "Gujarat") in a drop-down.
export function selectStateEntry(selectId, stateName) {
  const select = document.getElementById(selectId);
  if (!select || !stateName) return;
  const entry = INDIAN_STATES.includes(stateName) ? stateName : findStateEntry(stateName);
  if (entry) select.value = entry;
}

// Every state drop-down of the page offers the same list.
export function fillStateDropdowns() {
  const options = INDIAN_STATES
    .map((s) => `<option value="${escapeHtml(s)}">${escapeHtml(s)}</option>`)
    .join('');
  ['place_of_supply', 'set_state_code', 'modal_cust_state', 'modal_sup_state'].forEach((id) => {
    const select = document.getElementById(id);
    if (select) select.innerHTML = options;
  });
}
