// The stock ledger grows with every invoice, so the page holds one page of
// it (newest first) and asks the server for others; the inventory screen
// draws it.
import { apiRequest } from './api.js';
import { beginLoad } from './loads.js';
import { setStockAdjustments } from './state.js';

const LEDGER_PAGE_SIZE = 100;
// productId: the one product the ledger shows, '' for all of them.
export const ledgerPage = { offset: 0, total: 0, productId: '' };
let stockLedgerSeq = 0;

export async function loadStockAdjustments() {
  const seq = ++stockLedgerSeq;
  const load = beginLoad('stock-ledger', ['stock-adjustments-body']);
  let answer;
  try {
    const product = ledgerPage.productId ? `&product_id=${encodeURIComponent(ledgerPage.productId)}` : '';
    answer = await apiRequest(`/api/inventory/adjustments?limit=${LEDGER_PAGE_SIZE}&offset=${ledgerPage.offset}${product}`);
    if (!answer || !Array.isArray(answer.items)) throw new Error('the answer is not a ledger page');
  } catch (e) {
    console.error('Failed to load stock adjustments:', e);
    return;
  }
  // A later request (another product, another page) has the say.
  if (seq !== stockLedgerSeq) return;
  if (!answer.items.length && answer.total > 0 && ledgerPage.offset > 0) {
    // The page asked for is past the end (the ledger shrank): show the last one.
    ledgerPage.offset = Math.floor((answer.total - 1) / LEDGER_PAGE_SIZE) * LEDGER_PAGE_SIZE;
    return loadStockAdjustments();
  }
  ledgerPage.total = answer.total;
  setStockAdjustments(answer.items);
  load.shown();
}

export function moveLedgerPage(step) {
  const offset = ledgerPage.offset + step * LEDGER_PAGE_SIZE;
  if (offset < 0 || offset >= ledgerPage.total) return;
  ledgerPage.offset = offset;
  loadStockAdjustments();
}

// The ledger of one product ('' for all), from its first page.
export function showLedgerOf(productId) {
  ledgerPage.productId = productId || '';
  ledgerPage.offset = 0;
  return loadStockAdjustments();
}
