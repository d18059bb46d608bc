// The GSTR-3B screen: one return period (a month), the tables of the form
// and the purchase register as the server computed them, the portal's file
// and the workbook.
import { registerActions } from './actions.js';
import { apiRequest, cutShort } from './api.js';
import { escapeHtml, setText } from './dom.js';
import { downloadReportFile } from './downloads.js';
import { drawFiledState } from './filed-months.js';
import { formatDate, formatMoney } from './format.js';
import { beginLoad } from './loads.js';
import { drawReportWarnings, reportTableHtml } from './report-tables.js';
import { returnMonth } from './return-period.js';
import { registerView } from './views.js';

// "MMYYYY" of the month input's "YYYY-MM", or '' when none is chosen.
function gstr3bPeriod() {
  const input = document.getElementById('gstr3b-period');
  const match = /^(\d{4})-(\d{2})$/.exec(input ? input.value : '');
  return match ? match[2] + match[1] : '';
}

let gstr3bRequest = 0;

async function loadGstr3b() {
  const monthInput = document.getElementById('gstr3b-period');
  if (monthInput && !monthInput.value) monthInput.value = await returnMonth();
  const period = gstr3bPeriod();
  const input = document.getElementById('gstr3b-period');
  setText('gstr3b-print-period', input && input.value ? formatDate(input.value + '-01').slice(3) : '');
  drawFiledState('gstr3b-filed', 'GSTR-3B', input ? input.value : '');
  if (!period) return;
  const request = ++gstr3bRequest;
  const load = beginLoad('gstr3b', ['gstr3b-tables']);
  let report;
  try {
    report = await apiRequest('/api/reports/gstr3b?period=' + period);
  } catch (e) {
    if (!cutShort(e)) console.warn('Failed to load GSTR-3B:', e);
    return;
  }
  if (request !== gstr3bRequest) return;
  drawGstr3b(report);
  load.shown();
}

function headsTotal(h) {
  return (h.iamt || 0) + (h.camt || 0) + (h.samt || 0) + (h.csamt || 0);
}

const HEAD_NAMES = { igst: 'Integrated Tax', cgst: 'Central Tax', sgst: 'State/UT Tax', cess: 'Cess' };

// One card per head of 6.1 (A): payable, the credit of each head used for
// it and the cash, as the server set them off; the reverse-charge tax is cash.
function paymentCardsHtml(payment) {
  const reverse = payment.reverse_charge || {};
  const reverseOf = { igst: reverse.iamt, cgst: reverse.camt, sgst: reverse.samt, cess: reverse.csamt };
  return (payment.other_than_reverse_charge || []).map((h) => {
    const credits = [['igst_credit', 'IGST credit'], ['cgst_credit', 'CGST credit'], ['sgst_credit', 'SGST/UTGST credit'],
      ['cess_credit', 'Cess credit']].filter(([key]) => h[key]);
    const rc = reverseOf[h.head] || 0;
    return `<div class="payment-head" data-head="${escapeHtml(h.head)}">
        <div class="payment-head-name">${escapeHtml(HEAD_NAMES[h.head] || h.head)}</div>
        <div class="summary-row"><span>Payable</span><span class="amount">${formatMoney(h.payable)}</span></div>
        ${credits.map(([key, label]) =>
          `<div class="summary-row"><span>Paid by ${label}</span><span class="amount">${formatMoney(h[key])}</span></div>`).join('')}
        <div class="summary-row"><span>Paid in cash</span><span class="amount payment-cash">${formatMoney(h.cash)}</span></div>
        ${rc ? `<div class="summary-row"><span>Reverse charge, in cash</span><span class="amount">${formatMoney(rc)}</span></div>` : ''}
      </div>`;
  }).join('');
}

function drawGstr3b(report) {
  const sup = report.return.sup_details;
  const liability = headsTotal(sup.osup_det) + headsTotal(sup.osup_zero) + headsTotal(sup.isup_rev);
  setText('gstr3b-liability', formatMoney(Math.round(liability * 100) / 100));
  setText('gstr3b-itc', formatMoney(headsTotal(report.return.itc_elg.itc_net)));
  const payment = report.payment || {};
  setText('gstr3b-cash', formatMoney(payment.cash_total || 0));
  setText('gstr3b-credit-left', formatMoney(Math.round(headsTotal(payment.credit_left || {}) * 100) / 100));
  const cards = document.getElementById('gstr3b-payment-cards');
  if (cards) cards.innerHTML = paymentCardsHtml(payment);
  drawReportWarnings(report.tables.find((t) => t.id === 'warnings'), 'gstr3b-warnings', 'gstr3b-warnings-list');
  const holder = document.getElementById('gstr3b-tables');
  if (holder) {
    holder.innerHTML = report.tables.filter((t) => t.id !== 'warnings').map((t) => `<div class="card">
        <div class="card-header"><h3>${escapeHtml(t.title)}</h3></div>
        <div class="table-wrap">${reportTableHtml(t, 'No entries for this period.')}</div>
      </div>`).join('');
  }
}

function downloadGstr3bJson() {
  const period = gstr3bPeriod();
  if (period) downloadReportFile('/api/reports/gstr3b/portal?period=' + period, 'the GSTR-3B file');
}

function exportGstr3bExcel() {
  const period = gstr3bPeriod();
  if (period) downloadReportFile('/api/export/gstr3b.xlsx?period=' + period, 'GSTR-3B');
}

registerView('gstr3b-view', { title: 'GSTR-3B Summary Return', load: loadGstr3b });

registerActions({
  'gstr3b-period': { change: () => loadGstr3b() },
  'download-gstr3b-json': { click: () => downloadGstr3bJson() },
  'export-gstr3b': { click: () => exportGstr3bExcel() },
});
