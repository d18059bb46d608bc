// What the top bar and the texts say of the machine: the platform's name
// (.platform-name and the page title) and the financial year of today's
// date (.fy-badge), both as the server names them.
import { apiRequest } from './api.js';
import { platformName, setFinancialYear, setPlatformName } from './state.js';

export async function loadPlatformName() {
  try {
    const data = await apiRequest('/api/platform');
    if (!data.platform) return;
    setPlatformName(data.platform);
  } catch (e) {
    console.error('Failed to load the platform name:', e);
    return;
  }
  document.querySelectorAll('.platform-name').forEach((el) => { el.textContent = platformName; });
  document.title = `Copperquill — ${platformName} Desktop Software`;
}

export async function loadFinancialYear() {
  let fy;
  try {
    const year = await apiRequest('/api/financial-year');
    setFinancialYear(year);
    fy = year.financial_year;
  } catch (e) {
    console.warn('Failed to load the financial year:', e);
    return;
  }
  if (!fy) return;
  document.querySelectorAll('.fy-badge').forEach((badge) => { badge.textContent = 'FY ' + fy; });
}
