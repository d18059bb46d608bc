// Barcode scanners at the counter. A scanner types the code and Enter a few
// milliseconds per key, wherever the focus is; the editor tells such a burst
// from a person typing by the gaps between its keys (and, outside the scan
// field, by what it types: a product's code or an EAN/UPC number), takes the
// keys back out of the field they fell into (the party's name, a line's
// quantity...) and adds the product: a new line of 1, or one more on its line. A code typed
// by hand into the scan field and Enter does the same. An unknown code stays
// in the scan field with a note beside it.
import { registerActions } from '../actions.js';
import { apiRequest } from '../api.js';
import { anyDialogOpen } from '../dialogs.js';
import { isDisplayed, setText } from '../dom.js';
import { addProductLine, productByBarcode } from './lines.js';

// A scan: at least SCAN_MIN_CHARS keys and Enter, SCAN_MEAN_GAP_MS apart on
// average (scanners send a key every few milliseconds; people typing four
// keys and Enter take 80 ms or more a key), none more than SCAN_MAX_GAP_MS
// after the one before (a busy machine may hold some back). Keys typed by a
// person just before it (slower than SCAN_FAST_GAP_MS to the next) are not
// part of it.
const SCAN_MEAN_GAP_MS = 45;
const SCAN_MAX_GAP_MS = 120;
const SCAN_FAST_GAP_MS = 60;
const SCAN_MIN_CHARS = 4;
const KEPT_KEYS = 64;

// The last keys typed: the character, when, and the field as it was just before.
let keys = [];
// Scans are added in the order they were made, whatever order the server
// answers in.
let scanQueue = Promise.resolve();

function scanField() {
  return document.getElementById('scan_code');
}

// Scans go to the bill while the editor shows lines and no dialog is open.
function billTakesScans() {
  return isDisplayed(document.getElementById('create-doc-view')) &&
    isDisplayed(document.getElementById('items-section')) && !anyDialogOpen();
}

// What a field held before a key, to put back afterwards.
function snapshot(el) {
  if (!el || !('value' in el) || el === scanField()) return null;
  let start = null, end = null;
  try {
    if (el.tagName === 'INPUT' || el.tagName === 'TEXTAREA') ({ selectionStart: start, selectionEnd: end } = el);
  } catch (e) {
    // number inputs have no selection
  }
  return { el, value: el.value, start, end };
}

function putBack(saved) {
  if (!saved || saved.el.value === saved.value) return;
  saved.el.value = saved.value;
  if (saved.start !== null) {
    try {
      saved.el.setSelectionRange(saved.start, saved.end);
    } catch (e) {
      // not a text field
    }
  }
  saved.el.dispatchEvent(new Event(saved.el.tagName === 'SELECT' ? 'change' : 'input', { bubbles: true }));
}

// Whether fast keys that fell into another field are a scan: the code of a
// product, or a number of the lengths of EAN-8, UPC-A and EAN-13 (an
// unknown pack, said so at the scan field). Other fast text and Enter is
// left to the field (a script typing, a paste by keys).
function looksScanned(code) {
  return !!productByBarcode(code) || /^(\d{8}|\d{12}|\d{13})$/.test(code);
}

// The scan that Enter at `now` ends, as the keys that make it, or null.
function scanEndingAt(now) {
  let first = keys.length;
  let next = now;
  while (first > 0 && next - keys[first - 1].at <= SCAN_MAX_GAP_MS) {
    next = keys[first - 1].at;
    first -= 1;
  }
  while (first < keys.length - 1 && keys[first + 1].at - keys[first].at > SCAN_FAST_GAP_MS) first += 1;
  const run = keys.slice(first);
  if (run.length < SCAN_MIN_CHARS || (now - run[0].at) / run.length > SCAN_MEAN_GAP_MS) return null;
  return run;
}

function onKeydown(event) {
  if (!billTakesScans()) {
    keys = [];
    return;
  }
  // A key held down repeats fast too, but is no scan.
  if (event.ctrlKey || event.altKey || event.metaKey || event.repeat) {
    keys = [];
    return;
  }
  const now = performance.now();
  if (event.key === 'Enter') {
    const inScanField = event.target === scanField();
    let run = scanEndingAt(now);
    keys = [];
    if (run && !inScanField && !looksScanned(run.map((k) => k.char).join(''))) run = null;
    if (!run && !inScanField) return;
    event.preventDefault();
    event.stopImmediatePropagation();
    let code = scanField().value;
    if (run && !inScanField) {
      putBack(run[0].saved);
      code = run.map((k) => k.char).join('');
    }
    // The field is free at once for the next scan; an unknown code comes back.
    scanField().value = '';
    scanCode(code);
    return;
  }
  if (event.key === 'Shift') return; // scanners press it for capital letters
  if (event.key.length !== 1) {
    keys = [];
    return;
  }
  keys.push({ char: event.key, at: now, saved: snapshot(document.activeElement) });
  if (keys.length > KEPT_KEYS) keys.shift();
}

function showScanNote(text) {
  setText('scan-note', text);
  const field = scanField();
  if (field) field.classList.toggle('is-invalid', !!text);
}

// Looks the code up and adds its product to the bill. Answers once done.
export function scanCode(code) {
  const wanted = String(code || '').trim();
  if (!wanted) return scanQueue;
  scanQueue = scanQueue.then(async () => {
    let product;
    try {
      product = await apiRequest('/api/products/by-barcode?code=' + encodeURIComponent(wanted));
    } catch (e) {
      const field = scanField();
      if (field && !field.value) field.value = wanted;
      showScanNote(e.status === 404 ? `No product has the barcode ${wanted}` : `The scan could not be looked up: ${e.message}`);
      return;
    }
    addProductLine(product);
    showScanNote('');
  });
  return scanQueue;
}

// A new bill starts with an empty scan field.
export function clearScanField() {
  const field = scanField();
  if (field) field.value = '';
  showScanNote('');
}

// Capture on the window: the burst is seen before any field's own keys.
window.addEventListener('keydown', onKeydown, true);

registerActions({
  'scan-field': { input: () => showScanNote('') },
});
