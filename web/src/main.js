// The page's entry module (see web/README.md for the map of the modules).
// Importing the screens registers their views, actions and subscriptions;
// once the markup is parsed, the page starts: one listener per event type
// for the data-action attributes, the store-status watch, and the first
// loads. Nothing of the page is global but window.copperquill, which the
// desktop window calls by evaluating script (src/platform/*/window*.cpp and
// page_bridge*.cpp): windowCloseRequested() before it closes, pdfSaved(path)
// and pdfFailed(message) after it was asked for a PDF.
import { listenForActions } from './actions.js';
import { loadCompanies } from './company.js';
import { renderModulesGrid } from './dashboard.js';
import { setupKeyboardShortcuts } from './keyboard.js';
import { loadFinancialYear, loadPlatformName } from './platform.js';
import { pdfFailed, pdfSaved } from './print.js';
import { fillAddressStates } from './editor/supply-fields.js';
import { loadAllData } from './reload.js';
import { fillStateDropdowns } from './states.js';
import { watchStoreStatus } from './store-status.js';
import { initSyncAndNetwork } from './sync.js';
import { loadGstRates } from './gst.js';
import { loadUnits } from './units.js';
import { windowCloseRequested } from './views.js';

// The screens not imported above for what they start.
import './access.js';
import './backup.js';
import './bill-actions.js';
import './daybook.js';
import './editor/bill-payment.js';
import './editor/open.js';
import './editor/party-search.js';
import './editor/save.js';
import './editor/scan.js';
import './editor/held.js';
import './labels.js';
import './eway.js';
import './gstr1.js';
import './gstr3b.js';
import './gstr2b.js';
import './inventory.js';
import './masters.js';
import './master-import.js';
import './outstanding.js';
import './party-ledger.js';
import './register.js';
import './updates.js';

window.copperquill = Object.freeze({ windowCloseRequested, pdfSaved, pdfFailed });

document.addEventListener('DOMContentLoaded', () => {
  listenForActions();
  watchStoreStatus();
  fillStateDropdowns();
  fillAddressStates();
  renderModulesGrid();
  loadPlatformName();
  loadUnits();
  loadGstRates();
  loadCompanies();
  loadAllData();
  initSyncAndNetwork();
  setupKeyboardShortcuts();
  loadFinancialYear();
});
