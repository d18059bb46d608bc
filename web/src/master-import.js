// Importing customers, suppliers and products from a sheet: the template,
// the preview the server computes (the match of the sheet's columns, every
// row as it would be stored with its problems), the import itself and the
// export of a list in the same columns. The sheet's bytes stay in this
// module only while the dialog is open.
import { registerActions } from './actions.js';
import { apiAnswer } from './api.js';
import { closeModal, openModal } from './dialogs.js';
import { escapeHtml } from './dom.js';
import { downloadReportFile } from './downloads.js';
import { formatMoney } from './format.js';
import { loadCustomers, loadProducts, loadSuppliers } from './lists.js';
import { loadStockAdjustments } from './stock-ledger.js';

const KINDS = {
  product: { api: 'products', title: 'Import Items', what: 'items', reload: loadProducts },
  customer: { api: 'customers', title: 'Import Customers', what: 'customers', reload: loadCustomers },
  supplier: { api: 'suppliers', title: 'Import Suppliers', what: 'suppliers', reload: loadSuppliers },
};

// The columns the preview table shows of each row's record, by kind.
const SHOWN = {
  products: [['name', 'Name'], ['hsn_sac', 'HSN/SAC'], ['uom', 'Unit'], ['tax_rate', 'GST %'], ['price', 'Price', 'money'], ['opening_stock', 'Opening Stock']],
  customers: [['name', 'Name'], ['gstin', 'GSTIN'], ['state_name', 'State'], ['phone', 'Phone'], ['opening_balance', 'Opening Balance', 'money']],
};
SHOWN.suppliers = SHOWN.customers;

const ACTIONS = {
  add: ['New', 'badge-issued'],
  update: ['Update', 'badge-warning'],
  skip: ['Skip: already kept', 'badge-draft'],
  leave_out: ['Left out', 'badge-draft'],
  invalid: ['Problem', 'badge-cancelled'],
};

// The open import: its kind, the sheet and the user's changes to the match.
let session = null;

function formatOf(name) {
  return /\.xlsx$/i.test(name) ? 'xlsx' : 'csv';
}

function query() {
  const columns = {};
  for (const [at, key] of Object.entries(session.columns)) columns[at] = key;
  const params = new URLSearchParams({
    kind: session.kind.api,
    format: session.format,
    duplicates: document.getElementById('import-duplicates').value,
    leave_out: document.getElementById('import-leave-out').checked ? '1' : '0',
    columns: JSON.stringify(columns),
  });
  return params.toString();
}

export function openImport(kindName) {
  const kind = KINDS[kindName];
  if (!kind) return;
  session = { kind, bytes: null, format: 'csv', columns: {}, preview: null, serial: 0 };
  document.getElementById('import-title').textContent = kind.title;
  document.getElementById('import-file').value = '';
  document.getElementById('import-duplicates').value = 'skip';
  document.getElementById('import-leave-out').checked = false;
  document.getElementById('import-options').style.display = 'none';
  for (const id of ['import-mapping', 'import-summary', 'import-rows-head', 'import-rows-body']) document.getElementById(id).innerHTML = '';
  document.getElementById('import-commit').disabled = true;
  delete document.getElementById('import-modal').dataset.previewShown;
  openModal('import-modal');
}

async function chooseFile(input) {
  const file = input.files && input.files[0];
  if (!file || !session) return;
  session.bytes = await file.arrayBuffer();
  session.format = formatOf(file.name);
  session.columns = {};
  document.getElementById('import-options').style.display = '';
  await runPreview();
}

async function runPreview() {
  if (!session || !session.bytes) return;
  const serial = ++session.serial;
  const modal = document.getElementById('import-modal');
  modal.dataset.previewing = '1';
  document.getElementById('import-commit').disabled = true;
  const res = await apiAnswer(`/api/import/preview?${query()}`, { bytes: session.bytes });
  if (!session || serial !== session.serial) return;
  delete modal.dataset.previewing;
  if (!res.ok) {
    session.preview = null;
    document.getElementById('import-mapping').innerHTML = '';
    document.getElementById('import-rows-head').innerHTML = '';
    document.getElementById('import-rows-body').innerHTML = '';
    document.getElementById('import-summary').innerHTML = `<div class="import-refusal">${escapeHtml(res.data.error || 'The sheet could not be read')}</div>`;
    return;
  }
  session.preview = res.data;
  showPreview(res.data);
  modal.dataset.previewShown = String(serial);
}

function mappingHtml(p) {
  const options = (selected) => ['<option value="">— not imported —</option>']
    .concat(p.field_choices.map((c) => `<option value="${escapeHtml(c.key)}"${c.key === selected ? ' selected' : ''}>${escapeHtml(c.heading)}${c.required ? ' *' : ''}</option>`))
    .join('');
  const cells = p.headings.map((h, i) => `<div class="import-column">
      <span class="import-heading">${escapeHtml(h || `Column ${i + 1}`)}</span>
      <select class="form-control" data-action="import-column" data-column="${i}" aria-label="Field of column ${escapeHtml(h || String(i + 1))}">${options(p.fields[i])}</select>
    </div>`);
  const problems = p.field_problems.map((f) => `<li>${escapeHtml(f)}</li>`).join('');
  return `<div class="import-columns">${cells.join('')}</div>${problems ? `<ul class="import-field-problems">${problems}</ul>` : ''}`;
}

function cellText(record, row, key, kind) {
  const value = key === 'opening_stock' ? row.opening_stock : record[key];
  if (kind === 'money') return escapeHtml(formatMoney(value));
  return escapeHtml(value === undefined || value === null ? '' : String(value));
}

function rowHtml(row, shown) {
  const [label, badge] = ACTIONS[row.action] || [row.action, 'badge-draft'];
  const why = row.problems.map((x) => `<li>${escapeHtml(x)}</li>`).join('');
  const notes = row.notes.map((x) => `<li class="muted-line">${escapeHtml(x)}</li>`).join('');
  const dup = row.duplicate_of ? `<li class="muted-line">Matches a stored record by ${escapeHtml(row.duplicate_by)}</li>` : '';
  return `<tr class="import-row import-${escapeHtml(row.action)}" data-line="${row.line}">
      <td class="num">${row.line}</td>
      <td><span class="badge ${badge}">${escapeHtml(label)}</span></td>
      ${shown.map(([key, , kind]) => `<td${kind === 'money' ? ' class="num"' : ''}>${cellText(row.record, row, key, kind)}</td>`).join('')}
      <td><ul class="import-problems">${why}${dup}${notes}</ul></td>
    </tr>`;
}

function showPreview(p) {
  document.getElementById('import-mapping').innerHTML = mappingHtml(p);
  const c = p.counts;
  const listed = p.rows_listed < c.rows ? ` (${p.rows_listed} of them listed: every row with a problem or a match, then the first others)` : '';
  document.getElementById('import-summary').innerHTML = `<div class="import-counts">
      <span>${c.rows} rows${escapeHtml(listed)}</span>
      <span class="badge badge-issued">${c.add} new</span>
      <span class="badge badge-warning">${c.update} to update</span>
      <span class="badge badge-draft">${c.skip} skipped</span>
      <span class="badge badge-cancelled">${c.problems} with problems</span>
      ${c.left_out ? `<span class="badge badge-draft">${c.left_out} left out</span>` : ''}
    </div>`;
  const shown = SHOWN[p.kind];
  document.getElementById('import-rows-head').innerHTML = `<tr><th class="num">Row</th><th>Import</th>${shown.map(([, h]) => `<th>${escapeHtml(h)}</th>`).join('')}<th>Problems and notes</th></tr>`;
  document.getElementById('import-rows-body').innerHTML = p.rows.map((r) => rowHtml(r, shown)).join('');
  const blocked = p.field_problems.length > 0 || (c.problems > 0 && !c.left_out) || c.add + c.update === 0;
  const button = document.getElementById('import-commit');
  button.disabled = blocked;
  button.innerHTML = `<i class="fa-solid fa-file-import"></i> Import ${c.add + c.update} ${c.add + c.update === 1 ? 'row' : 'rows'}`;
}

async function commitImport() {
  if (!session || !session.preview) return;
  const res = await apiAnswer(`/api/import/commit?${query()}`, { bytes: session.bytes });
  if (!res.ok) {
    alert('Import failed: ' + (res.data.error || `HTTP ${res.status}`));
    await runPreview();
    return;
  }
  const d = res.data;
  const kind = session.kind;
  closeModal('import-modal');
  session = null;
  await kind.reload();
  if (kind.api === 'products') loadStockAdjustments();
  alert(`Imported ${d.added} new and ${d.updated} updated ${kind.what}` +
    (d.skipped ? `; ${d.skipped} skipped` : '') + (d.left_out ? `; ${d.left_out} left out` : '') +
    '.\n\n"Undo import" on the Backup screen puts back the data as it was before.');
}

function changeColumn(el) {
  if (!session) return;
  session.columns[el.dataset.column] = el.value;
  runPreview();
}

registerActions({
  'open-import': { click: (el) => openImport(el.dataset.kind) },
  'import-file': { change: (el) => chooseFile(el) },
  'import-option': { change: () => runPreview() },
  'import-column': { change: (el) => changeColumn(el) },
  'import-commit': { click: () => commitImport() },
  'import-template': {
    click: (el) => session && downloadReportFile(`/api/import/template?kind=${session.kind.api}&format=${el.dataset.format}`, 'the template'),
  },
  'export-masters': {
    click: (el) => downloadReportFile(`/api/export/masters?kind=${KINDS[el.dataset.kind].api}&format=${el.dataset.format}`, KINDS[el.dataset.kind].what),
  },
});
