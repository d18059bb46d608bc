// Company setup: the company list (loaded here for the whole page, with the
// active company the top bar names) and switcher, the profile form with its
// GSTIN typing aid, and the logo and signature images. The form edits the
// working copy of the profile; images reach the server with the next save.
import { actionAttrs, registerActions } from './actions.js';
import { apiAnswer, apiRequest, cutShort } from './api.js';
import { loadOverview } from './dashboard.js';
import { escapeHtml, fieldValue, setFieldValue, setText } from './dom.js';
import { checkGstinField, clearFieldErrors, showRefusalAtKey } from './fields.js';
import { creditDaysOf } from './format.js';
import { beginLoad } from './loads.js';
import { safeImageSource } from './print-sheet.js';
import { loadAllData } from './reload.js';
import { activeCompanyId, companiesList, currentProfile, newCompanyDraft, setCompanies, setCurrentProfile, setNewCompanyDraft, subscribe } from './state.js';
import { hideStaleNotice, isStaleRefusal, showStaleNotice } from './stale.js';
import { selectStateEntry, stateEntryOfCode } from './states.js';
import { registerView, showView } from './views.js';

// Form field -> profile key, for the text fields the form shows.
const PROFILE_FIELDS = [
  ['set_company_name', 'company_name'],
  ['set_gstin', 'gstin'],
  ['set_pan', 'pan'],
  ['set_company_phone', 'company_phone'],
  ['set_company_email', 'company_email'],
  ['set_invoice_prefix', 'invoice_prefix'],
  ['set_business_address', 'business_address'],
  ['set_city', 'city'],
  ['set_pin_code', 'pin_code'],
  ['set_bank_name', 'bank_name'],
  ['set_bank_account_no', 'bank_account_no'],
  ['set_bank_ifsc', 'bank_ifsc'],
  ['set_bank_branch', 'bank_branch'],
  ['set_upi_id', 'upi_id'],
  ['set_default_terms', 'default_terms'],
  ['set_eway_json_version', 'eway_json_version'],
];

// Company images are stored inside the store file, which is rewritten on
// every save: larger pictures are scaled down to fit this box.
const PROFILE_IMAGE_MAX = 600;

const PROFILE_IMAGES = {
  logo: { input: 'set_logo_file', preview: 'set_logo_preview', wrap: 'set_logo_preview_wrap', what: 'logo' },
  signature: { input: 'set_sig_file', preview: 'set_sig_preview', wrap: 'set_sig_preview_wrap', what: 'signature' },
};

// Counts the user's changes in the company setup form. A company list that
// was requested before such a change must not overwrite it on arrival.
let settingsFormEdits = 0;

function countSettingsFormEdit(event) {
  const target = event.target;
  if (target && target.closest && target.closest('#settings-view')) settingsFormEdits += 1;
}

document.addEventListener('input', countSettingsFormEdit, true);
document.addEventListener('change', countSettingsFormEdit, true);

// The company list and the active company; the setup form and the working
// copy follow it unless the user is entering a new company or has changed
// the form since the list was requested.
export async function loadCompanies() {
  const editsAtStart = settingsFormEdits;
  const load = beginLoad('companies', ['companies-list-container']);
  let data;
  try {
    data = await apiRequest('/api/companies');
  } catch (e) {
    if (!cutShort(e)) console.error('Failed to load companies:', e);
    return;
  }
  if (!load.latest()) return;
  const list = Array.isArray(data.companies) ? data.companies : [];
  const activeId = data.active_company_id || (list[0] ? list[0].id : '');
  const active = list.find((c) => c.id === activeId) || list[0];
  const editedMeanwhile = settingsFormEdits !== editsAtStart && !!active &&
    !!currentProfile && currentProfile.id === active.id;
  const keepWorkingCopy = !!newCompanyDraft || editedMeanwhile;
  if (active && !keepWorkingCopy) setCurrentProfile(active);
  setCompanies(list, activeId);
  load.shown();
  if (!keepWorkingCopy) populateSettingsForm();
}

// The top bar names the active company and its GSTIN.
function renderActiveCompanyPill() {
  const company = companiesList.find((c) => c.id === activeCompanyId) || companiesList[0];
  setText('active-company-name', (company && company.company_name) || 'Setup Company');
  const pill = document.getElementById('active-company-gstin-pill');
  if (!pill) return;
  const gstin = company && company.gstin ? String(company.gstin).trim() : '';
  pill.textContent = gstin || 'GSTIN Not Set';
  pill.className = gstin ? 'badge badge-paid' : 'badge badge-draft';
}

subscribe('companies', renderActiveCompanyPill);
subscribe('companies', renderCompaniesList);

function renderCompaniesList() {
  const container = document.getElementById('companies-list-container');
  if (!container) return;
  if (!companiesList.length) {
    container.innerHTML = '<div class="muted">No company saved yet. Fill in the profile below and save it.</div>';
    return;
  }
  container.innerHTML = companiesList.map((c) => {
    const active = c.id === activeCompanyId;
    return `<div class="company-box${active ? ' active' : ''}">
      <div class="company-box-text">
        <div class="strong">${escapeHtml(c.company_name) || '<span class="muted">Unnamed company</span>'}</div>
        <div class="muted mono">GSTIN: ${escapeHtml(c.gstin) || 'Not registered'}</div>
      </div>
      ${active
        ? '<span class="badge badge-issued">ACTIVE</span>'
        : `<button type="button" class="btn btn-sm btn-light"${actionAttrs('switch-company', { id: c.id })}>Switch</button>`}
    </div>`;
  }).join('');
}

async function switchCompany(id) {
  let res;
  try {
    res = await apiAnswer('/api/companies/switch', { body: { company_id: id } });
  } catch (e) {
    if (!cutShort(e)) alert('Failed to switch company: ' + e.message);
    return;
  }
  if (!res.ok) return;
  setNewCompanyDraft(null);
  await loadCompanies();
  await loadAllData();
  alert('Switched active company successfully.');
}

function addNewCompany() {
  showView('settings-view');
  const draft = {
    id: 'comp-' + Date.now(),
    company_name: '', gstin: '', pan: '', business_address: '', city: '', pin_code: '', state_name: '', state_code: '',
    company_phone: '', company_email: '', bank_name: '', bank_account_no: '', bank_ifsc: '',
    bank_branch: '', upi_id: '', invoice_prefix: 'INV-', default_terms: '', default_notes: '',
    logo: '', signature: '', default_credit_days: 0, receipt_format: 'a4',
  };
  setNewCompanyDraft(draft);
  setCurrentProfile(draft);
  populateSettingsForm();
  document.getElementById('set_company_name')?.focus();
}

function showProfileImage(which) {
  const image = PROFILE_IMAGES[which];
  const source = safeImageSource(currentProfile[which]);
  const preview = document.getElementById(image.preview);
  const wrap = document.getElementById(image.wrap);
  if (preview) preview.src = source || '';
  if (wrap) wrap.style.display = source ? '' : 'none';
}

function populateSettingsForm() {
  const profile = currentProfile || {};
  PROFILE_FIELDS.forEach(([input, key]) => setFieldValue(input, profile[key] || ''));
  setFieldValue('set_default_credit_days', profile.default_credit_days ? String(profile.default_credit_days) : '');
  setFieldValue('set_receipt_format', ['80mm', '58mm'].includes(profile.receipt_format) ? profile.receipt_format : 'a4');
  if (profile.state_name) selectStateEntry('set_state_code', profile.state_name);
  // The file boxes name no file of another company.
  Object.values(PROFILE_IMAGES).forEach((image) => setFieldValue(image.input, ''));
  showProfileImage('logo');
  showProfileImage('signature');
  showPrefixRoom(fieldValue('set_invoice_prefix'));
  setChecked('set_einvoice_applies', !!profile.einvoice_applies);
  setChecked('set_einvoice_30_day_limit', !!profile.einvoice_30_day_limit);
  showEinvoicePrefixWarning();
}

function setChecked(id, on) {
  const box = document.getElementById(id);
  if (box) box.checked = on;
}

function isChecked(id) {
  return !!document.getElementById(id)?.checked;
}

// The invoice registration portal takes document numbers in upper case only:
// a series prefix with lower-case letters is told here, before the first invoice.
function showEinvoicePrefixWarning() {
  const box = document.getElementById('set_einvoice_warning');
  if (!box) return;
  const lower = /[a-z]/.test(fieldValue('set_invoice_prefix'));
  const show = isChecked('set_einvoice_applies') && lower;
  box.style.display = show ? '' : 'none';
  box.textContent = show
    ? 'The invoice prefix has lower-case letters: the invoice registration portal takes document numbers in upper case only. Write the prefix in capitals.'
    : '';
}

// Invoice numbers hold at most 16 characters: warn while the prefix (with
// {FY} written as "26-27") leaves room for fewer than 5 digits, since the
// series stops at the first number that would not fit.
const NUMBER_MAX = 16;
function showPrefixRoom(prefix) {
  const box = document.getElementById('set_invoice_prefix_warning');
  if (!box) return;
  const written = String(prefix || '').split('{FY}').join('26-27');
  const digits = NUMBER_MAX - written.length;
  if (digits >= 5) {
    box.style.display = 'none';
    box.textContent = '';
    return;
  }
  box.style.display = '';
  box.textContent = digits < 4
    ? `This prefix is too long: invoice numbers hold ${NUMBER_MAX} characters and need at least 4 for the counter.`
    : `This prefix leaves room for only ${digits} digits: invoice numbers stop at ` +
      `${written}${'9'.repeat(digits)}. Shorten the prefix to number more invoices.`;
}

function onSettingsGstinChange(text) {
  const gstin = String(text || '');
  if (gstin.length >= 2) {
    const entry = stateEntryOfCode(gstin.slice(0, 2));
    if (entry) setFieldValue('set_state_code', entry);
  }
  if (gstin.length >= 10 && gstin.length <= 15) setFieldValue('set_pan', gstin.slice(2, 12).toUpperCase());
}

// "Tamil Nadu ( 33 )" -> name "Tamil Nadu", code "33".
function splitStateEntry(entry) {
  const text = String(entry || '');
  const match = /\s*\(\s*(\d+)\s*\)/.exec(text);
  if (!match) return { state_name: text.trim(), state_code: '' };
  return { state_name: text.replace(match[0], '').trim(), state_code: match[1] };
}

async function saveSettings() {
  const profile = currentProfile || {};
  const body = { id: profile.id || 'comp-' + Date.now() };
  PROFILE_FIELDS.forEach(([input, key]) => { body[key] = fieldValue(input).trim(); });
  Object.assign(body, splitStateEntry(fieldValue('set_state_code')));
  body.invoice_prefix = body.invoice_prefix || 'INV-';
  body.default_notes = profile.default_notes || '';
  body.logo = profile.logo || '';
  body.signature = profile.signature || '';
  body.default_credit_days = creditDaysOf(fieldValue('set_default_credit_days'));
  body.receipt_format = fieldValue('set_receipt_format') || 'a4';
  body.eway_json_version = body.eway_json_version || '1.0.0621';
  body.einvoice_applies = isChecked('set_einvoice_applies');
  body.einvoice_30_day_limit = isChecked('set_einvoice_30_day_limit');
  // Kept as they are until the form shows them.
  body.pin_code = body.pin_code ?? profile.pin_code ?? '';
  body.city = body.city ?? profile.city ?? '';
  // The revision of the profile as it was loaded: a copy older than the stored one is refused.
  body.revision = profile.revision || 0;

  let res;
  clearFieldErrors(document.getElementById('settings-view'));
  try {
    res = await apiAnswer('/api/companies', { body });
  } catch (e) {
    if (!cutShort(e)) alert('Failed to save settings: ' + e.message);
    return;
  }
  if (!res.ok) {
    const message = res.data.error || `HTTP ${res.status}`;
    if (isStaleRefusal({ status: res.status, message })) {
      showStaleNotice(document.getElementById('settings-view'), message, 'reload-stale-company');
      return;
    }
    showRefusalAtKey(PROFILE_FIELDS, message);
    alert('Failed to save settings: ' + message);
    return;
  }
  setNewCompanyDraft(null);
  alert('Company profile saved successfully!');
  loadCompanies();
  loadOverview();
}

// ---------------------------------------------------------------- images

function readFileAsDataUrl(file) {
  return new Promise((resolve, reject) => {
    const reader = new FileReader();
    reader.onload = () => resolve(reader.result);
    reader.onerror = () => reject(reader.error || new Error('the file could not be read'));
    reader.readAsDataURL(file);
  });
}

function decodeImage(source) {
  return new Promise((resolve, reject) => {
    const img = new Image();
    img.onload = () => resolve(img);
    img.onerror = () => reject(new Error('not an image'));
    img.src = source;
  });
}

// The data URL to store for an image file: unchanged when it fits the box,
// otherwise redrawn at the largest size that fits (JPEG stays JPEG, anything
// else becomes PNG to keep transparency).
async function profileImageData(file) {
  const original = await readFileAsDataUrl(file);
  const img = await decodeImage(original);
  const width = img.naturalWidth;
  const height = img.naturalHeight;
  if (!width || !height) throw new Error('not an image');
  if (width <= PROFILE_IMAGE_MAX && height <= PROFILE_IMAGE_MAX) return original;
  const scale = Math.min(PROFILE_IMAGE_MAX / width, PROFILE_IMAGE_MAX / height);
  const canvas = document.createElement('canvas');
  canvas.width = Math.max(1, Math.round(width * scale));
  canvas.height = Math.max(1, Math.round(height * scale));
  canvas.getContext('2d').drawImage(img, 0, 0, canvas.width, canvas.height);
  return file.type === 'image/jpeg' ? canvas.toDataURL('image/jpeg', 0.9) : canvas.toDataURL('image/png');
}

async function handleProfileImage(which, event) {
  const image = PROFILE_IMAGES[which];
  const input = event && event.target ? event.target : document.getElementById(image.input);
  const file = input && input.files ? input.files[0] : null;
  if (!file) return;
  let data = null;
  if (/^image\//.test(file.type)) {
    try {
      data = await profileImageData(file);
    } catch (e) {
      data = null;
    }
  }
  if (!data) {
    alert(`The chosen file is not an image. Please choose a PNG, JPEG or GIF picture for the ${image.what}.`);
    input.value = '';
    return;
  }
  setCurrentProfile({ ...currentProfile, [which]: data });
  showProfileImage(which);
}

function clearProfileImage(which) {
  setCurrentProfile({ ...currentProfile, [which]: '' });
  showProfileImage(which);
  setFieldValue(PROFILE_IMAGES[which].input, '');
}

registerView('settings-view', {
  title: 'Company & Multi-Company Settings',
  load: () => {
    loadCompanies();
    populateSettingsForm();
  },
});

// The Reload of a save refused as stale: the company as it is stored now.
async function reloadStaleCompany() {
  await loadCompanies();
  hideStaleNotice(document.getElementById('settings-view'));
}

registerActions({
  'reload-stale-company': { click: () => reloadStaleCompany() },
  'switch-company': { click: (el) => switchCompany(el.dataset.id) },
  'add-company': { click: () => addNewCompany() },
  'save-company': { click: () => saveSettings() },
  'company-gstin': { input: (el) => onSettingsGstinChange(el.value), change: (el) => checkGstinField(el) },
  'invoice-prefix': { input: (el) => { showPrefixRoom(el.value); showEinvoicePrefixWarning(); } },
  'einvoice-setting': { change: () => showEinvoicePrefixWarning() },
  'profile-image': { change: (el, event) => handleProfileImage(el.dataset.image, event) },
  'clear-profile-image': { click: (el) => clearProfileImage(el.dataset.image) },
});
