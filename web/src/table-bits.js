// Pieces the screens' tables share: badges, the empty-table row and the
// small buttons of a row's actions.
import { actionAttrs } from './actions.js';
import { formatDocTypeName } from './doc-types.js';
import { escapeHtml } from './dom.js';

export function statusBadge(status) {
  const text = String(status || '');
  return `<span class="badge badge-${escapeHtml(text.toLowerCase())}">${escapeHtml(text)}</span>`;
}

export function syncBadge(synced) {
  return synced
    ? '<span class="badge badge-paid"><i class="fa-solid fa-circle-check"></i> Synced</span>'
    : '<span class="badge badge-warning"><i class="fa-solid fa-cloud-arrow-up"></i> Local</span>';
}

export function typeBadge(type) {
  return `<span class="badge badge-type">${escapeHtml(formatDocTypeName(type))}</span>`;
}

export function emptyRow(columns, text) {
  return `<tr><td colspan="${columns}" class="empty-cell">${text}</td></tr>`;
}

// A small button of a row doing `action` (see actions.js) with its arguments.
export function iconButton(action, args, icon, title, extraClass = '') {
  return `<button type="button" class="btn btn-sm btn-icon ${extraClass}" title="${title}"${actionAttrs(action, args)}>` +
    `<i class="${icon}"></i></button>`;
}
