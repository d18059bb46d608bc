// Filed months: on the GSTR-1 and GSTR-3B screens, whether the month shown
// is marked filed on the portal (with its acknowledgement), the control to
// mark it, and to unmark it with a reason. Once marked, the server keeps the
// month's documents as filed; its refusals say what to do instead.
import { registerActions } from './actions.js';
import { apiRequest, cutShort } from './api.js';
import { escapeHtml, fieldValue } from './dom.js';
import { formatDate } from './format.js';
import { showToast } from './notice.js';

const MONTH_NAMES = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
  'October', 'November', 'December'];

function monthName(period) {
  const [y, m] = period.split('-');
  return `${MONTH_NAMES[Number(m) - 1]} ${y}`;
}

// What each holder shows: {returnType, period ("YYYY-MM")}.
const shown = {};
let drawSeq = 0;

// Draws the filed state of `returnType` ("GSTR-1" or "GSTR-3B") for the month
// `period` ("YYYY-MM") into the element `holderId`; no month (a quarter, a
// range) hides it.
export async function drawFiledState(holderId, returnType, period) {
  const holder = document.getElementById(holderId);
  if (!holder) return;
  shown[holderId] = { returnType, period };
  if (!/^\d{4}-\d{2}$/.test(period || '')) {
    holder.style.display = 'none';
    holder.innerHTML = '';
    return;
  }
  const seq = ++drawSeq;
  let marks;
  try {
    marks = (await apiRequest('/api/returns/filed')).filed_returns || [];
  } catch (e) {
    if (!cutShort(e)) console.warn('Failed to load the filed months:', e);
    return;
  }
  if (seq !== drawSeq) return;
  const mark = marks.find((m) => m.return_type === returnType && m.period === period && !m.unmarked_at);
  const name = `${returnType} for ${monthName(period)}`;
  const attrs = `data-holder="${escapeHtml(holderId)}"`;
  holder.dataset.filed = mark ? 'yes' : 'no';
  holder.innerHTML = mark
    ? `<div class="filed-state filed-yes"><i class="fa-solid fa-lock"></i>
         <span class="filed-text">${escapeHtml(name)} is marked filed${mark.filed_on ? ' on ' + escapeHtml(formatDate(mark.filed_on)) : ''}${mark.ack_no ? ' · ARN ' + escapeHtml(mark.ack_no) : ''}: its documents stay as filed; changes are amendments of the month they are made in.</span>
         <input type="text" class="form-control filed-reason" id="${escapeHtml(holderId)}-reason" placeholder="Reason to unmark" maxlength="500" aria-label="Reason to unmark">
         <button type="button" class="btn btn-sm btn-light" data-action="unmark-filed" ${attrs}><i class="fa-solid fa-lock-open"></i> Unmark</button>
       </div>`
    : `<div class="filed-state filed-no"><i class="fa-regular fa-calendar-check"></i>
         <span class="filed-text">${escapeHtml(name)} is not marked filed.</span>
         <input type="text" class="form-control filed-ack" id="${escapeHtml(holderId)}-ack" placeholder="ARN (optional)" maxlength="64" aria-label="Acknowledgement number">
         <input type="date" class="form-control filed-on" id="${escapeHtml(holderId)}-on" aria-label="Filed on">
         <button type="button" class="btn btn-sm btn-primary" data-action="mark-filed" ${attrs}><i class="fa-solid fa-lock"></i> Mark as filed</button>
       </div>`;
  holder.insertAdjacentHTML('beforeend', `<div class="filed-error field-error" id="${escapeHtml(holderId)}-error"></div>`);
  holder.style.display = '';
}

async function changeMark(holderId, path, extra) {
  const what = shown[holderId];
  if (!what) return;
  const error = document.getElementById(`${holderId}-error`);
  try {
    await apiRequest(path, { return_type: what.returnType, period: what.period, ...extra });
  } catch (e) {
    if (cutShort(e)) return;
    if (error) error.textContent = e.message;
    return;
  }
  showToast(`${what.returnType} for ${monthName(what.period)} ${path.endsWith('unfiled') ? 'unmarked' : 'marked filed'}`);
  await drawFiledState(holderId, what.returnType, what.period);
}

registerActions({
  'mark-filed': {
    click: (el) => changeMark(el.dataset.holder, '/api/returns/filed', {
      ack_no: fieldValue(`${el.dataset.holder}-ack`).trim(), filed_on: fieldValue(`${el.dataset.holder}-on`),
    }),
  },
  'unmark-filed': {
    click: (el) => changeMark(el.dataset.holder, '/api/returns/unfiled', { reason: fieldValue(`${el.dataset.holder}-reason`) }),
  },
});
