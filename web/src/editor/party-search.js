// The party name field searches the parties as one types: names, GSTINs
// and phone numbers; arrows move, Enter picks, Escape closes the list.
import { escapeHtml, fieldValue, isDisplayed, setFieldValue } from '../dom.js';
import { customersList, suppliersList } from '../state.js';
import { triggerCalculation } from './calculation.js';
import { fillPartySelect, onPartySelect } from './form.js';
import { focusLineDescription } from './lines.js';
import { isSupplierSide } from './types.js';

// The parties the name field offers while typing, and the highlighted one.
export let partyMatches = [];

export let partyMatchIndex = 0;

export const PARTY_MATCH_LIMIT = 8;

// Parties whose name or GSTIN contains the typed text (case ignored), or whose
// phone contains its digits (three or more).
export function matchingParties(text) {
  const needle = String(text || '').trim().toLowerCase();
  if (!needle) return [];
  const digits = needle.replace(/\D/g, '');
  const parties = isSupplierSide(fieldValue('doc_type')) ? suppliersList : customersList;
  return parties.filter((p) => String(p.name || '').toLowerCase().includes(needle) ||
    String(p.gstin || '').toLowerCase().includes(needle) ||
    (digits.length >= 3 && String(p.phone || '').replace(/\D/g, '').includes(digits)))
    .slice(0, PARTY_MATCH_LIMIT);
}

export function renderPartySuggestions() {
  const box = document.getElementById('party-suggestions');
  if (!box) return;
  box.innerHTML = partyMatches.map((p, i) => `
    <div class="party-option${i === partyMatchIndex ? ' active' : ''}" onmousedown="event.preventDefault(); pickParty(${i})">
      <span class="party-option-name">${escapeHtml(p.name)}</span>
      <span class="party-option-meta">${escapeHtml(p.gstin || 'Unregistered')}${p.phone ? ' | ' + escapeHtml(p.phone) : ''}</span>
    </div>`).join('');
  box.style.display = partyMatches.length ? '' : 'none';
}

export function closePartySuggestions() {
  partyMatches = [];
  renderPartySuggestions();
}

export function onPartyNameInput(text) {
  partyMatches = matchingParties(text);
  partyMatchIndex = 0;
  renderPartySuggestions();
  triggerCalculation();
}

// Arrows move through the offered parties, Enter picks, Escape closes the list.
export function onPartyNameKey(event) {
  if (!partyMatches.length) return;
  const count = partyMatches.length;
  if (event.key === 'ArrowDown' || event.key === 'ArrowUp') {
    event.preventDefault();
    partyMatchIndex = (partyMatchIndex + (event.key === 'ArrowDown' ? 1 : count - 1)) % count;
    renderPartySuggestions();
  } else if (event.key === 'Enter') {
    event.preventDefault();
    pickParty(partyMatchIndex);
  } else if (event.key === 'Escape') {
    event.stopPropagation(); // closes the list, not the editor
    closePartySuggestions();
  }
}

// Takes an offered party into the form and goes on to the first line.
export function pickParty(index) {
  const party = partyMatches[index];
  closePartySuggestions();
  if (!party) return;
  // The lists may have arrived after the drop-down was filled.
  const select = document.getElementById('party_select');
  if (select && !Array.from(select.options).some((o) => o.value === party.id)) fillPartySelect();
  setFieldValue('party_select', party.id);
  onPartySelect(party.id);
  if (isDisplayed(document.getElementById('items-section'))) focusLineDescription(0);
}
