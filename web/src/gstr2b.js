// The GSTR-2B screen: one month's statement from the portal against the
// books as the server reconciled them (counts and amounts per status, every
// row, input tax by what 2B allows), importing the portal's files, pairing
// by hand and undoing it, the workbook, and a reminder to a supplier whose
// bill 2B lacks.
import { registerActions } from './actions.js';
import { apiAnswer, apiRequest, cutShort } from './api.js';
import { escapeHtml } from './dom.js';
import { downloadReportFile } from './downloads.js';
import { formatDate, formatMoney } from './format.js';
import { beginLoad } from './loads.js';
import { openExternal } from './native.js';
import { returnMonth } from './return-period.js';
import { supplierReminderLinks } from './share.js';
import { currentProfile } from './state.js';
import { registerView } from './views.js';

const STATUS = {
  matched: ['Matched', 'badge-paid'],
  suggested: ['Suggested', 'badge-warning'],
  mismatch: ['Mismatch', 'badge-cancelled'],
  only_in_2b: ['Only in 2B', 'badge-issued'],
  only_in_books: ['Only in books', 'badge-draft'],
};

const FIELD_NAMES = { date: 'Date', taxable: 'Taxable', igst: 'IGST', cgst: 'CGST', sgst: 'SGST', cess: 'Cess' };

// The month shown, and its last answer.
let shown = null;
let request = 0;

function period() {
  const input = document.getElementById('gstr2b-period');
  return input ? input.value : '';
}

function tax(x) {
  return Math.round(((x.igst || 0) + (x.cgst || 0) + (x.sgst || 0) + (x.cess || 0)) * 100) / 100;
}

async function loadGstr2b() {
  const input = document.getElementById('gstr2b-period');
  // The month being filed, until the user picks another.
  if (input && !input.value) input.value = await returnMonth();
  const month = period();
  if (!/^\d{4}-\d{2}$/.test(month)) return;
  const mine = ++request;
  const load = beginLoad('gstr2b', ['gstr2b-rows']);
  let answer;
  try {
    answer = await apiRequest(`/api/gstr2b?period=${month}`);
  } catch (e) {
    if (!cutShort(e)) console.warn('Failed to load GSTR-2B:', e);
    return;
  }
  if (mine !== request) return;
  shown = answer;
  draw();
  load.shown();
}

function differencesText(row) {
  return row.differences.map((d) => d.field === 'date'
    ? `Date ${d.by > 0 ? '+' : ''}${d.by} days`
    : `${FIELD_NAMES[d.field] || d.field} ${d.by > 0 ? '+' : ''}${formatMoney(d.by)}`).join('; ');
}

function actionsHtml(row) {
  const key = escapeHtml(row.entry_key);
  if (row.status === 'suggested') {
    return `<button type="button" class="btn btn-sm btn-primary" data-action="gstr2b-pair" data-entry="${key}" data-document="${escapeHtml(row.bill.id)}">Confirm</button>
      <button type="button" class="btn btn-sm btn-light" data-action="gstr2b-pair" data-entry="${key}" data-document="">Not this bill</button>`;
  }
  if (row.how === 'manual') {
    return `<button type="button" class="btn btn-sm btn-light" data-action="gstr2b-unpair" data-entry="${key}"><i class="fa-solid fa-rotate-left"></i> Undo</button>`;
  }
  if (row.status === 'matched' || row.status === 'mismatch') {
    return `<button type="button" class="btn btn-sm btn-light" data-action="gstr2b-pair" data-entry="${key}" data-document="">Not this bill</button>`;
  }
  if (row.status === 'only_in_2b') {
    const open = shown.rows.filter((r) => r.status === 'only_in_books' && r.bill.supplier_gstin === row.entry.supplier_gstin);
    if (!open.length) return '';
    return `<select class="form-control" data-action="gstr2b-pick" data-entry="${key}" aria-label="Match with a bill">
        <option value="">Match with…</option>
        ${open.map((r) => `<option value="${escapeHtml(r.bill.id)}">${escapeHtml(r.bill.number)} · ${escapeHtml(formatDate(r.bill.date))}</option>`).join('')}
      </select>`;
  }
  if (row.status === 'only_in_books') {
    return `<button type="button" class="btn btn-sm btn-light" data-action="gstr2b-remind" data-channel="whatsapp" data-document="${escapeHtml(row.bill.id)}"><i class="fa-brands fa-whatsapp"></i> Remind</button>
      <button type="button" class="btn btn-sm btn-light" data-action="gstr2b-remind" data-channel="mail" data-document="${escapeHtml(row.bill.id)}"><i class="fa-solid fa-envelope"></i> E-mail</button>`;
  }
  return '';
}

function rowHtml(row) {
  const [label, badge] = STATUS[row.status];
  const e = row.entry;
  const b = row.bill;
  const supplier = e ? (e.supplier_name || e.supplier_gstin) : b.supplier_name;
  const gstin = e ? e.supplier_gstin : b.supplier_gstin;
  const itc = e ? `${escapeHtml(e.itc_available === 'Y' ? 'Available' : e.itc_available === 'N' ? 'Not available' : e.itc_available)}${e.reason ? `<div class="muted-line">${escapeHtml(e.reason)}</div>` : ''}` : '';
  return `<tr class="gstr2b-row" data-status="${row.status}" data-entry="${escapeHtml(row.entry_key)}" data-document="${escapeHtml(b ? b.id : '')}">
      <td><span class="badge ${badge}">${label}</span></td>
      <td>${escapeHtml(supplier)}<div class="muted-line mono">${escapeHtml(gstin)}</div></td>
      <td>${e ? `${escapeHtml(e.number)}<div class="muted-line">${escapeHtml(formatDate(e.date))} · ${escapeHtml(e.section)}</div>` : '-'}</td>
      <td class="num">${e ? escapeHtml(formatMoney(e.taxable)) : '-'}</td>
      <td class="num">${e ? escapeHtml(formatMoney(tax(e))) : '-'}</td>
      <td>${itc}</td>
      <td>${b ? `${escapeHtml(b.number)}<div class="muted-line">${escapeHtml(formatDate(b.date))}</div>` : '-'}</td>
      <td class="num">${b ? escapeHtml(formatMoney(b.taxable)) : '-'}</td>
      <td class="num">${b ? escapeHtml(formatMoney(tax(b))) : '-'}</td>
      <td>${escapeHtml(differencesText(row))}</td>
      <td class="actions-col">${actionsHtml(row)}</td>
    </tr>`;
}

function draw() {
  const a = shown;
  document.getElementById('gstr2b-note').textContent = a.imported
    ? `GSTR-2B of ${a.period}: ${a.files} ${a.files === 1 ? 'file' : 'files'} taken in${a.generated ? `, generated ${a.generated}` : ''}.`
    : `No GSTR-2B of ${a.period} imported yet: every bill of the month is listed as only in the books.`;
  document.getElementById('gstr2b-counts').innerHTML = Object.entries(STATUS).map(([key, [label]]) => {
    const c = a.counts[key];
    return `<div class="card stat-card" data-status="${key}"><div class="stat-label">${label}</div>
      <div class="stat-value">${c.count}</div>
      <div class="muted-line">Taxable ${escapeHtml(formatMoney(c.taxable))} · Tax ${escapeHtml(formatMoney(c.tax))}</div></div>`;
  }).join('');
  const heads = ['igst', 'cgst', 'sgst', 'cess'];
  document.getElementById('gstr2b-itc').innerHTML = `<table class="data-table"><thead><tr><th></th>${heads.map((h) => `<th class="num">${h.toUpperCase()}</th>`).join('')}</tr></thead>
    <tbody>
      <tr id="gstr2b-itc-2b"><td>Claimed as GSTR-2B shows it (matched bills with ITC available)</td>${heads.map((h) => `<td class="num">${escapeHtml(formatMoney(a.itc.by_2b[h]))}</td>`).join('')}</tr>
      <tr id="gstr2b-itc-books"><td>The books' own figure (4 C)</td>${heads.map((h) => `<td class="num">${escapeHtml(formatMoney(a.itc.books[h]))}</td>`).join('')}</tr>
      <tr><td colspan="5" class="muted-line">Deferred: ${a.itc.deferred.length ? a.itc.deferred.map((b) => escapeHtml(`${b.number} (${b.supplier_name})`)).join(', ') : 'none'}</td></tr>
    </tbody></table>`;
  const filter = document.getElementById('gstr2b-filter').value;
  const rows = a.rows.filter((r) => !filter || r.status === filter);
  document.getElementById('gstr2b-rows').innerHTML = rows.length
    ? rows.map(rowHtml).join('')
    : '<tr><td colspan="11" class="empty-cell">No rows for this month.</td></tr>';
}

async function importFiles(input) {
  const files = Array.from(input.files || []);
  input.value = '';
  const results = [];
  for (const file of files) {
    const res = await apiAnswer('/api/gstr2b/import', { text: await file.text() });
    if (!res.ok) {
      alert(`GSTR-2B import failed for ${file.name}: ${res.data.error || `HTTP ${res.status}`}`);
      continue;
    }
    results.push(res.data);
    const input2 = document.getElementById('gstr2b-period');
    if (input2) input2.value = res.data.period;
  }
  if (results.length) {
    const last = results[results.length - 1];
    const added = results.reduce((n, r) => n + r.added, 0);
    alert(results.every((r) => r.already)
      ? `This GSTR-2B of ${last.period} was imported before: nothing changed.`
      : `GSTR-2B of ${last.period}: ${added} new documents, ${last.total} in the month's statement.`);
  }
  await loadGstr2b();
}

async function pair(entry, documentId) {
  try {
    await apiRequest('/api/gstr2b/pair', { period: shown.period, entry, document_id: documentId });
  } catch (e) {
    if (!cutShort(e)) alert('Could not match: ' + e.message);
  }
  await loadGstr2b();
}

async function unpair(entry) {
  try {
    await apiRequest('/api/gstr2b/unpair', { period: shown.period, entry });
  } catch (e) {
    if (!cutShort(e)) alert('Could not undo: ' + e.message);
  }
  await loadGstr2b();
}

function remind(documentId, channel) {
  const row = shown && shown.rows.find((r) => r.bill && r.bill.id === documentId);
  if (!row) return;
  const links = supplierReminderLinks(row.bill, (currentProfile || {}).company_name);
  openExternal(links[channel]);
}

registerView('gstr2b-view', { title: 'GSTR-2B Reconciliation', load: loadGstr2b });

registerActions({
  'gstr2b-period': { change: () => loadGstr2b() },
  'gstr2b-filter': { change: () => shown && draw() },
  'gstr2b-choose': { click: () => document.getElementById('gstr2b-files').click() },
  'gstr2b-files': { change: (el) => importFiles(el) },
  'gstr2b-export': { click: () => downloadReportFile(`/api/export/gstr2b.xlsx?period=${period()}`, 'GSTR-2B') },
  'gstr2b-pair': { click: (el) => pair(el.dataset.entry, el.dataset.document) },
  'gstr2b-pick': { change: (el) => el.value && pair(el.dataset.entry, el.value) },
  'gstr2b-unpair': { click: (el) => unpair(el.dataset.entry) },
  'gstr2b-remind': { click: (el) => remind(el.dataset.document, el.dataset.channel) },
});
