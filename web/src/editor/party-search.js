// The party name field searches the parties as one types: names, GSTINs
// and phone numbers; arrows move, Enter picks, Escape closes the list.
import { actionAttrs, registerActions } from '../actions.js';
import { escapeHtml, fieldValue, isDisplayed, setFieldValue } from '../dom.js';
import { customersList, suppliersList } from '../state.js';
import { loadOpenBills } from './bills.js';
import { triggerCalculation } from './calculation.js';
import { fillPartySelect, onPartySelect } from './form.js';
import { focusLineDescription } from './lines.js';
import { isSupplierSide } from './types.js';

// The parties the name field offers while typing, and the highlighted one.
let partyMatches = [];

let partyMatchIndex = 0;

const PARTY_MATCH_LIMIT = 8;

// Parties whose name or GSTIN contains the typed text (case ignored), or whose
// phone contains its digits (three or more).
function matchingParties(text) {
  const needle = String(text || '').trim().toLowerCase();
  if (!needle) return [];
  const digits = needle.replace(/\D/g, '');
  const parties = isSupplierSide(fieldValue('doc_type')) ? suppliersList : customersList;
  return parties.filter((p) => String(p.name || '').toLowerCase().includes(needle) ||
    String(p.gstin || '').toLowerCase().includes(needle) ||
    (digits.length >= 3 && String(p.phone || '').replace(/\D/g, '').includes(digits)))
    .slice(0, PARTY_MATCH_LIMIT);
}

function renderPartySuggestions() {
  const box = document.getElementById('party-suggestions');
  if (!box) return;
  box.innerHTML = partyMatches.map((p, i) => `
    <div class="party-option${i === partyMatchIndex ? ' active' : ''}"${actionAttrs('pick-party', { index: i })}>
      <span class="party-option-name">${escapeHtml(p.name)}</span>
      <span class="party-option-meta">${escapeHtml(p.gstin || 'Unregistered')}${p.phone ? ' | ' + escapeHtml(p.phone) : ''}</span>
    </div>`).join('');
  box.style.display = partyMatches.length ? '' : 'none';
}

function closePartySuggestions() {
  partyMatches = [];
  renderPartySuggestions();
}

function onPartyNameInput(text) {
  partyMatches = matchingParties(text);
  partyMatchIndex = 0;
  renderPartySuggestions();
  triggerCalculation();
}

// Arrows move through the offered parties, Enter picks, Escape closes the list.
function onPartyNameKey(event) {
  // A walk-in name (no saved party offered) goes straight to the first line.
  if (!partyMatches.length) {
    if (event.key === 'Enter' && !event.shiftKey && !event.altKey && !event.ctrlKey &&
        isDisplayed(document.getElementById('items-section'))) {
      event.preventDefault();
      focusLineDescription(0);
    }
    return;
  }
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
function pickParty(index) {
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

registerActions({
  'party-name': {
    input: (el) => onPartyNameInput(el.value),
    keydown: (el, event) => onPartyNameKey(event),
    focusout: () => closePartySuggestions(),
    change: () => loadOpenBills(),
  },
  'pick-party': {
    mousedown: (el, event) => {
      event.preventDefault();
      pickParty(Number(el.dataset.index));
    },
  },
});
