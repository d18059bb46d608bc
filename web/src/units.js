// The GST unit list (UQC): loaded once from the server, offered by the
// product form and the editor's lines.
import { apiRequest, cutShort } from './api.js';
import { gstUnits, setUnits } from './state.js';

// The unit spelling earlier versions offered for quintal.
const LEGACY_UNITS = { QNT: 'QTL' };

// The GST unit code of a stored unit text: a code of the list in any case, an
// earlier spelling, or the text as it is.
export function gstUnitCode(uom) {
  const text = String(uom || '').trim().toUpperCase();
  if (gstUnits.some((u) => u.code === text)) return text;
  return LEGACY_UNITS[text] || text;
}

export async function loadUnits() {
  let list;
  try {
    list = await apiRequest('/api/units');
    if (!Array.isArray(list)) throw new Error('the answer is not a list');
  } catch (e) {
    if (!cutShort(e)) console.error('Failed to load the GST unit list:', e);
    return;
  }
  setUnits(list);
}
