// Messages under form fields: a refusal of the server shown under the field
// it names, and the GSTIN fields' typing aid and check.
import { registerActions } from './actions.js';
import { apiRequest } from './api.js';
import { setFieldValue } from './dom.js';
import { stateEntryOfCode } from './states.js';

// Shows a refusal's message right under the field it names.
export function showFieldError(field, message) {
  if (!field) return;
  field.classList.add('is-invalid');
  let note = field.parentElement.querySelector(':scope > .field-error');
  if (!note) {
    note = document.createElement('div');
    note.className = 'field-error';
    field.insertAdjacentElement('afterend', note);
  }
  note.textContent = message;
}

// A refusal whose message starts with a record key ("price must not be
// negative") is shown under the form field of that key; `fields` pairs field
// ids with keys. Answers whether a field was found.
export function showRefusalAtKey(fields, message) {
  const key = ((/^(\w+)/.exec(String(message || '')) || [])[1] || '').replace(/^GSTIN$/, 'gstin');
  const pair = fields.find(([, k]) => k === key);
  if (!pair) return false;
  showFieldError(document.getElementById(pair[0]), message);
  return true;
}

export function clearFieldErrors(root) {
  if (!root) return;
  root.querySelectorAll('.field-error').forEach((note) => note.remove());
  root.querySelectorAll('.is-invalid').forEach((field) => field.classList.remove('is-invalid'));
}

// While a GSTIN is typed: capital letters, and the state follows its first
// two digits.
export function followGstinState(input, stateSelectId) {
  const upper = input.value.toUpperCase();
  if (upper !== input.value) {
    const at = input.selectionStart;
    input.value = upper;
    input.setSelectionRange(at, at);
  }
  const entry = stateEntryOfCode(upper.slice(0, 2));
  if (entry && stateSelectId) setFieldValue(stateSelectId, entry);
}

// Leaving a GSTIN field: the server checks it and its refusal ("GSTIN ... is
// not valid: its check character should be V") is shown under the field.
export async function checkGstinField(input) {
  const gstin = input.value.trim();
  const clear = () => {
    input.classList.remove('is-invalid');
    const note = input.parentElement.querySelector(':scope > .field-error');
    if (note) note.remove();
  };
  let answer;
  try {
    answer = await apiRequest('/api/gstin-check?gstin=' + encodeURIComponent(gstin));
  } catch (e) {
    return;
  }
  if (input.value.trim() !== gstin) return; // typed on meanwhile
  clear();
  if (!answer.valid) showFieldError(input, answer.error);
}

// The GSTIN boxes of the party dialogs: the state drop-down named by
// data-state-select follows the typed GSTIN.
registerActions({
  'gstin-field': { input: (el) => followGstinState(el, el.dataset.stateSelect), change: (el) => checkGstinField(el) },
});
