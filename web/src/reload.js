// Reading everything again: at start, after a company switch or a restore,
// and from the top bar's Refresh button.
import { registerActions } from './actions.js';
import { loadCompanies } from './company.js';
import { loadOverview } from './dashboard.js';
import { loadCustomers, loadProducts, loadSuppliers, loadTransporters } from './lists.js';
import { loadStockAdjustments } from './stock-ledger.js';

export function loadAllData() {
  return Promise.all([
    loadOverview(),
    loadCustomers(),
    loadSuppliers(),
    loadProducts(),
    loadTransporters(),
    loadStockAdjustments(),
  ]);
}

function refreshCurrentView() {
  loadCompanies();
  loadAllData();
}

registerActions({
  refresh: { click: () => refreshCurrentView() },
});
