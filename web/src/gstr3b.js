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

function drawGstr3b(report) {
  const sup = report.return.sup_details;
  const liability = headsTotal(sup.osup_det) + headsTotal(sup.osup_zero) + headsTotal(sup.isup_rev);
  setText('gstr3b-liability', formatMoney(Math.round(liability * 100) / 100));
  setText('gstr3b-itc', formatMoney(headsTotal(report.return.itc_elg.itc_net)));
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
