// Report tables the server computed (columns with a kind, rows, footer),
// their warnings, and printing a report view.
import { actionAttrs, registerActions } from './actions.js';
import { escapeHtml } from './dom.js';
import { formatDate, formatMoney } from './format.js';
import { emptyRow } from './table-bits.js';

// A table the server computed (columns with a kind, rows, footer) as HTML.
function reportCell(value, kind) {
  if (value === null || value === undefined || value === '') return '';
  if (kind === 'money') return formatMoney(value);
  if (kind === 'rate') return `${value}%`;
  if (kind === 'quantity' || kind === 'count') return String(value);
  if (kind === 'date') return escapeHtml(formatDate(value));
  return escapeHtml(value);
}

export function reportTableHtml(table, emptyText) {
  const numeric = (c) => c.kind !== 'text' && c.kind !== 'date';
  const cells = (row, tag) => row.map((v, i) => {
    const col = table.columns[i] || { kind: 'text' };
    return `<${tag}${numeric(col) ? ' class="num"' : ''}>${reportCell(v, col.kind)}</${tag}>`;
  }).join('');
  const head = table.columns.map((c) => `<th${numeric(c) ? ' class="num"' : ''}>${escapeHtml(c.heading)}</th>`).join('');
  const body = table.rows.length
    ? table.rows.map((row) => `<tr>${cells(row, 'td')}</tr>`).join('')
    : emptyRow(table.columns.length, escapeHtml(emptyText));
  const foot = table.footer && table.footer.length ? `<tr class="total-row">${cells(table.footer, 'td')}</tr>` : '';
  return `<table class="data-table" id="gstr1-table-${escapeHtml(table.id)}">
      <thead><tr>${head}</tr></thead><tbody>${body}</tbody><tfoot>${foot}</tfoot></table>`;
}

// Warnings as a list, each document a link to its editor.
export function drawReportWarnings(table, cardId, listId) {
  const card = document.getElementById(cardId);
  const list = document.getElementById(listId);
  if (!card || !list) return;
  const rows = table ? table.rows : [];
  card.style.display = rows.length ? '' : 'none';
  list.innerHTML = rows.map(([number, message], i) => {
    const id = table.row_ids[i];
    const label = escapeHtml(number || '(no number)');
    const link = id ? `<a href="#" class="doc-link"${actionAttrs('edit-document', { id })}>${label}</a>` : label;
    return `<li>${link} — ${escapeHtml(message)}</li>`;
  }).join('');
}

// Prints the report view on screen: the print style shows the view marked on
// the body instead of the document sheet while the print dialog is up.
export function printReportView(viewId) {
  document.body.dataset.printReport = viewId;
  window.addEventListener('afterprint', () => { delete document.body.dataset.printReport; }, { once: true });
  window.print();
}

registerActions({
  'print-report': { click: (el) => printReportView(el.dataset.report) },
});
