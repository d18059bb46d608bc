// The month whose GST returns are being filed, as the server names it for
// today: the month before until the 20th, then the month itself.
import { apiRequest } from './api.js';
import { localDateText } from './format.js';
import { currentFinancialYear, setFinancialYear } from './state.js';

// "YYYY-MM"; the current month if the server cannot be asked.
export async function returnMonth() {
  if (currentFinancialYear && currentFinancialYear.return_month) return currentFinancialYear.return_month;
  try {
    const year = await apiRequest('/api/financial-year');
    setFinancialYear(year);
    if (year.return_month) return year.return_month;
  } catch (e) {
    console.warn('Failed to load the return month:', e);
  }
  return localDateText().slice(0, 7);
}
