// The GSTR-1 return: a period of the financial year (a month, a quarter, the
// year or a custom range), its cards and tables as the server computed them,
// the portal's file and the exports.
import { actionAttrs, registerActions } from './actions.js';
import { apiRequest, cutShort } from './api.js';
import { escapeHtml, setText } from './dom.js';
import { downloadReportFile } from './downloads.js';
import { drawFiledState } from './filed-months.js';
import { formatDate, formatMoney, localDateText } from './format.js';
import { beginLoad } from './loads.js';
import { drawReportWarnings, reportTableHtml } from './report-tables.js';
import { returnMonth } from './return-period.js';
import { registerView } from './views.js';


const MONTH_NAMES = ['January', 'February', 'March', 'April', 'May', 'June', 'July', 'August', 'September',
  'October', 'November', 'December'];

function pad2(n) {
  return String(n).padStart(2, '0');
}

// The financial year (April to March) holding a local date, by its first year.
function financialYearOf(date) {
  return date.getMonth() >= 3 ? date.getFullYear() : date.getFullYear() - 1;
}

function fyLabel(fy) {
  return `${fy}-${pad2((fy + 1) % 100)}`;
}

// The months of a financial year, April first: [year, month 1-12].
function fyMonths(fy) {
  return Array.from({ length: 12 }, (_, i) => {
    const month = ((i + 3) % 12) + 1;
    return [month >= 4 ? fy : fy + 1, month];
  });
}

// Period values: "m-YYYY-MM" a month, "q-YYYY-MM" the quarter ending that
// month, "fy" the whole year, "custom" the two date fields.
function drawGstr1PeriodOptions(fy) {
  const select = document.getElementById('gstr1-period-select');
  if (!select) return;
  const months = fyMonths(fy);
  const monthOptions = months.map(([y, m]) => `<option value="m-${y}-${pad2(m)}">${MONTH_NAMES[m - 1]} ${y}</option>`);
  const quarterOptions = [0, 1, 2, 3].map((q) => {
    const [y1, m1] = months[q * 3];
    const [y3, m3] = months[q * 3 + 2];
    return `<option value="q-${y3}-${pad2(m3)}">Q${q + 1}: ${MONTH_NAMES[m1 - 1]} ${y1} – ${MONTH_NAMES[m3 - 1]} ${y3}</option>`;
  });
  select.innerHTML = `<optgroup label="Months">${monthOptions.join('')}</optgroup>` +
    `<optgroup label="Quarters">${quarterOptions.join('')}</optgroup>` +
    `<option value="fy">Whole financial year ${fyLabel(fy)}</option>` +
    '<option value="custom">Custom range</option>';
}

// Filled once: this financial year and the two before it; the month being
// filed chosen (see return-period.js).
async function fillGstr1Periods() {
  const fySelect = document.getElementById('gstr1-fy-select');
  if (!fySelect || fySelect.options.length) return;
  const filed = await returnMonth();
  if (fySelect.options.length) return;
  const now = new Date();
  const fy = financialYearOf(now);
  const [filedYear, filedMonth] = filed.split('-').map(Number);
  const filedFy = filedMonth >= 4 ? filedYear : filedYear - 1;
  fySelect.innerHTML = [fy, fy - 1, fy - 2].map((y) => `<option value="${y}">FY ${fyLabel(y)}</option>`).join('');
  fySelect.value = String(filedFy);
  drawGstr1PeriodOptions(filedFy);
  const select = document.getElementById('gstr1-period-select');
  if (select) select.value = `m-${filed}`;
  const from = document.getElementById('gstr1-from');
  const to = document.getElementById('gstr1-to');
  if (from) from.value = `${fy}-04-01`;
  if (to) to.value = localDateText();
}

function onGstr1YearChange() {
  const fySelect = document.getElementById('gstr1-fy-select');
  drawGstr1PeriodOptions(Number(fySelect.value));
  document.getElementById('gstr1-period-select').value = 'fy';
  loadGstr1Summary();
}

// The chosen period: its dates, and the return period (MMYYYY) when it is a
// month or a quarter, the periods a return is filed for.
function gstr1Period() {
  const select = document.getElementById('gstr1-period-select');
  const value = select ? select.value : '';
  const label = select && select.selectedIndex >= 0 ? select.options[select.selectedIndex].text : '';
  const fy = Number(document.getElementById('gstr1-fy-select')?.value);
  const lastDay = (y, m) => new Date(y, m, 0).getDate();
  const match = /^([mq])-(\d{4})-(\d{2})$/.exec(value);
  if (match) {
    const [, kind, y, m] = match;
    const year = Number(y);
    const month = Number(m);
    const first = kind === 'q' ? month - 2 : month;
    return {
      from: `${year}-${pad2(first)}-01`, to: `${year}-${pad2(month)}-${pad2(lastDay(year, month))}`,
      fp: `${pad2(month)}${year}`, quarterly: kind === 'q', label,
    };
  }
  if (value === 'fy') return { from: `${fy}-04-01`, to: `${fy + 1}-03-31`, fp: '', label };
  const from = document.getElementById('gstr1-from')?.value || '';
  const to = document.getElementById('gstr1-to')?.value || '';
  return { from, to, fp: '', label: from && to ? `${formatDate(from)} – ${formatDate(to)}` : label };
}

function setGstr1Card(name, card) {
  setText(`gstr1-${name}-taxable`, formatMoney(card.taxable));
  setText(`gstr1-${name}-tax`, `Tax: ${formatMoney(card.tax)} | Count: ${card.count}`);
}

let gstr1Request = 0;

async function loadGstr1Summary() {
  await fillGstr1Periods();
  const period = gstr1Period();
  const custom = document.getElementById('gstr1-custom-range');
  if (custom) custom.style.display = document.getElementById('gstr1-period-select')?.value === 'custom' ? '' : 'none';
  setText('gstr1-print-period', period.label);
  const jsonButton = document.getElementById('gstr1-download-json');
  if (jsonButton) {
    jsonButton.disabled = !period.fp;
    jsonButton.title = period.fp ? '' : 'A return file covers one month or one quarter';
  }
  const month = /^m-(\d{4}-\d{2})$/.exec(document.getElementById('gstr1-period-select')?.value || '');
  drawFiledState('gstr1-filed', 'GSTR-1', month ? month[1] : '');
  if (!period.from || !period.to) return;
  const request = ++gstr1Request;
  const load = beginLoad('gstr1', ['gstr1-tables']);
  let report;
  try {
    report = await apiRequest(`/api/reports/gstr1?from=${encodeURIComponent(period.from)}&to=${encodeURIComponent(period.to)}`);
  } catch (e) {
    if (!cutShort(e)) console.warn('Failed to load GSTR-1:', e);
    return;
  }
  if (request !== gstr1Request) return;
  drawGstr1(report);
  load.shown();
}

function drawGstr1(report) {
  setGstr1Card('b2b', report.cards.b2b);
  setGstr1Card('b2c', report.cards.b2c);
  setGstr1Card('cdn', report.cards.cdn);
  setText('gstr1-total-tax', formatMoney(report.cards.total.tax));
  setText('gstr1-total-taxable', 'Taxable: ' + formatMoney(report.cards.total.taxable));

  drawReportWarnings(report.tables.find((t) => t.id === 'warnings'), 'gstr1-warnings', 'gstr1-warnings-list');

  const holder = document.getElementById('gstr1-tables');
  if (holder) {
    holder.innerHTML = report.tables.filter((t) => t.id !== 'warnings').map((t) => `<div class="card">
        <div class="card-header"><h3>${escapeHtml(t.title)}</h3>
          <button type="button" class="btn btn-sm btn-light no-print" title="Download this table as CSV"
           ${actionAttrs('export-gstr1-table', { table: t.id })}><i class="fa-solid fa-file-csv"></i> CSV</button></div>
        <div class="table-wrap">${reportTableHtml(t, 'No entries for this period.')}</div>
      </div>`).join('');
  }
}

function gstr1RangeQuery() {
  const { from, to } = gstr1Period();
  return `from=${encodeURIComponent(from)}&to=${encodeURIComponent(to)}`;
}

function downloadGstr1Json() {
  const period = gstr1Period();
  if (!period.fp) return;
  downloadReportFile(`/api/reports/gstr1/portal?period=${period.fp}${period.quarterly ? '&quarterly=1' : ''}`,
    'the GSTR-1 file');
}

function exportGstr1Excel() {
  downloadReportFile('/api/export/gstr1.xlsx?' + gstr1RangeQuery(), 'GSTR-1');
}

function exportGstr1Table(id) {
  downloadReportFile(`/api/export/gstr1/${encodeURIComponent(id)}.csv?` + gstr1RangeQuery(), 'the table');
}

registerView('gstr1-view', { title: 'GSTR-1 Outward Supplies Audit', load: loadGstr1Summary });

registerActions({
  'gstr1-year': { change: () => onGstr1YearChange() },
  'gstr1-period': { change: () => loadGstr1Summary() },
  'download-gstr1-json': { click: () => downloadGstr1Json() },
  'export-gstr1': { click: () => exportGstr1Excel() },
  'export-gstr1-table': { click: (el) => exportGstr1Table(el.dataset.table) },
});
