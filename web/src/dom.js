// Small helpers for reading and writing the page's elements by id.

export function escapeHtml(str) {
  if (!str) return '';
  return String(str)
    .replace(/&/g, '&amp;')
    .replace(/</g, '&lt;')
    .replace(/>/g, '&gt;')
    .replace(/"/g, '&quot;')
    .replace(/'/g, '&#039;');
}

export function setText(id, text) {
  const el = document.getElementById(id);
  if (el) el.textContent = text;
}

export function setColouredText(id, text, colour) {
  const el = document.getElementById(id);
  if (!el) return;
  el.textContent = text;
  el.style.color = colour;
}

export function isDisplayed(el) {
  return !!el && getComputedStyle(el).display !== 'none';
}

export function fieldValue(id) {
  const el = document.getElementById(id);
  return el ? el.value : '';
}

export function setFieldValue(id, value) {
  const el = document.getElementById(id);
  if (el) el.value = value === undefined || value === null ? '' : value;
}

export function showElement(id, shown) {
  const el = document.getElementById(id);
  if (el) el.style.display = shown ? '' : 'none';
}
