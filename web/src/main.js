// The page's entry module. (Temporarily: every module's exports are put on
// window for the markup's inline event attributes.)
import * as m1 from './api.js';
import * as m2 from './backup.js';
import * as m3 from './bill-actions.js';
import * as m4 from './company.js';
import * as m5 from './dashboard.js';
import * as m6 from './daybook.js';
import * as m7 from './dialogs.js';
import * as m8 from './doc-types.js';
import * as m9 from './dom.js';
import * as m10 from './downloads.js';
import * as m11 from './fields.js';
import * as m12 from './format.js';
import * as m13 from './gst.js';
import * as m14 from './gstr1.js';
import * as m15 from './gstr3b.js';
import * as m16 from './inventory.js';
import * as m17 from './keyboard.js';
import * as m18 from './lists.js';
import * as m19 from './loads.js';
import * as m20 from './masters.js';
import * as m21 from './native.js';
import * as m22 from './notice.js';
import * as m23 from './outstanding.js';
import * as m24 from './party-ledger.js';
import * as m25 from './platform.js';
import * as m26 from './print-sheet.js';
import * as m27 from './print.js';
import * as m28 from './register.js';
import * as m29 from './reload.js';
import * as m30 from './report-tables.js';
import * as m31 from './share.js';
import * as m32 from './state.js';
import * as m33 from './states.js';
import * as m34 from './stock-ledger.js';
import * as m35 from './store-status.js';
import * as m36 from './sync.js';
import * as m37 from './table-bits.js';
import * as m38 from './units.js';
import * as m39 from './updates.js';
import * as m40 from './views.js';
import * as e1 from './editor/bills.js';
import * as e2 from './editor/calculation.js';
import * as e3 from './editor/form.js';
import * as e4 from './editor/line-keys.js';
import * as e5 from './editor/lines.js';
import * as e6 from './editor/open.js';
import * as e7 from './editor/party-search.js';
import * as e8 from './editor/save.js';
import * as e9 from './editor/session.js';
import * as e10 from './editor/types.js';

for (const m of [m1, m2, m3, m4, m5, m6, m7, m8, m9, m10, m11, m12, m13, m14, m15, m16, m17, m18, m19, m20,
  m21, m22, m23, m24, m25, m26, m27, m28, m29, m30, m31, m32, m33, m34, m35, m36, m37, m38, m39, m40,
  e1, e2, e3, e4, e5, e6, e7, e8, e9, e10]) {
  for (const [k, v] of Object.entries(m)) if (typeof v === 'function') window[k] = v;
}

Object.defineProperty(window, 'currentLineItems', { get: () => e5.currentLineItems });

// The desktop window calls these by evaluating script (see src/platform).
window.copperquill = {
  windowCloseRequested: m40.windowCloseRequested,
  pdfSaved: m27.pdfSaved,
  pdfFailed: m27.pdfFailed,
};

document.addEventListener('DOMContentLoaded', () => {
  m35.watchStoreStatus();
  m33.fillStateDropdowns();
  m5.renderModulesGrid();
  m25.loadPlatformName();
  m38.loadUnits();
  m4.loadCompanies();
  m29.loadAllData();
  m36.initSyncAndNetwork();
  m17.setupKeyboardShortcuts();
  m25.loadFinancialYear();
});
