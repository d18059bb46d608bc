// Dashboard: the overview figures and the missing-details alert from the
// overview endpoint, and the newest documents from one page of the document
// query.
import { actionAttrs } from './actions.js';
import { apiRequest, cutShort } from './api.js';
import { GST_MODULES } from './doc-types.js';
import { escapeHtml, setText } from './dom.js';
import { formatDate, formatMoney } from './format.js';
import { beginLoad } from './loads.js';
import { companiesList } from './state.js';
import { emptyRow, iconButton, statusBadge, syncBadge } from './table-bits.js';
import { registerView } from './views.js';

const RECENT_DOCUMENT_COUNT = 10;

export async function loadOverview() {
  const recent = loadRecentDocuments();
  const load = beginLoad('overview');
  let data;
  try {
    data = await apiRequest('/api/overview');
  } catch (e) {
    if (!cutShort(e)) console.error('Failed to load overview:', e);
    return recent;
  }
  if (!load.latest()) return recent;
  const count = (value) => String(Number.isFinite(value) ? value : 0);
  setText('stat-companies', String(data.total_companies || companiesList.length || 1));
  setText('stat-invoices', count(data.total_invoices));
  setText('stat-customers', count(data.total_customers));
  setText('stat-transporters', count(data.total_transporters));

  const missing = Array.isArray(data.missing_fields) ? data.missing_fields : [];
  const alertRow = document.getElementById('missing-profile-alert');
  if (alertRow) alertRow.style.display = missing.length ? 'flex' : 'none';
  setText('missing-fields-text', missing.length ? ' ' + missing.join(', ') + ' missing.' : '');
  load.shown();
  return recent;
}

async function loadRecentDocuments() {
  const load = beginLoad('recent-documents', ['recent-invoices-body']);
  let page;
  try {
    page = await apiRequest(`/api/documents?limit=${RECENT_DOCUMENT_COUNT}&sort=newest`);
    if (!page || !Array.isArray(page.items)) throw new Error('the answer is not a page of documents');
  } catch (e) {
    if (!cutShort(e)) console.error('Failed to load recent documents:', e);
    return;
  }
  const body = document.getElementById('recent-invoices-body');
  if (!body || !load.latest()) return;
  const recent = page.items;
  load.shown();
  if (!recent.length) {
    body.innerHTML = emptyRow(7, 'No invoices created yet. Click "+ New GST Bill" to create your first bill!');
    return;
  }
  body.innerHTML = recent.map((doc) => {
    return `<tr>
      <td class="doc-number">${escapeHtml(doc.invoice_number)}</td>
      <td>${escapeHtml(formatDate(doc.date))}</td>
      <td>${escapeHtml(doc.customer_name)}</td>
      <td class="num amount strong">${formatMoney(doc.grand_total)}</td>
      <td>${statusBadge(doc.status)}</td>
      <td class="cloud-only">${syncBadge(doc.synced)}</td>
      <td class="actions-col">
        ${iconButton('print-document', { id: doc.id }, 'fa-solid fa-print', 'Print Invoice')}
        ${iconButton('edit-document', { id: doc.id }, 'fa-solid fa-pen', 'Edit')}
      </td>
    </tr>`;
  }).join('');
}

export function renderModulesGrid() {
  const container = document.getElementById('modules-container');
  if (!container) return;
  container.innerHTML = GST_MODULES.map((m) => `
    <div class="module-card">
      <div class="module-icon" style="background:${m.bg}" title="Create ${escapeHtml(m.name)}"
          ${actionAttrs('new-document', { docType: m.id })}><i class="${m.icon}"></i></div>
      <div class="module-body">
        <div class="module-name" title="${escapeHtml(m.name)}">${escapeHtml(m.name)}</div>
        <div class="module-links">
          <a href="#" class="module-new" style="color:${m.accent};background:${m.accent}15"
            ${actionAttrs('new-document', { docType: m.id })}>+ New</a>
          <a href="#" class="module-history"
            ${actionAttrs('register-of-type', { docType: m.id })}>History &rarr;</a>
        </div>
      </div>
    </div>`).join('');
}

registerView('dashboard-view', { title: 'Business Overview', load: loadOverview });
