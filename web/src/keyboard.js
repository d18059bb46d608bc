// The page's keyboard shortcuts: function keys open the usual screens from
// anywhere, Alt+S saves, Ctrl+P saves and prints and Alt+T goes to the cash
// tendered in the editor, and Escape closes one dialog per press, then leaves
// the editor. The reload keys ask first, as closing the window does, when a
// bill being made would be lost.
import { registerActions } from './actions.js';
import { closeTopDialog } from './dialogs.js';
import { isDisplayed } from './dom.js';
import { focusTendered } from './editor/bill-payment.js';
import { startNewDocument } from './editor/open.js';
import { saveAndPrint, saveDocument } from './editor/save.js';
import { confirmLeavingEditor, editorWouldLoseWork, showView } from './views.js';

const FUNCTION_KEYS = {
  F8: () => startNewDocument('sale_invoice'),
  F9: () => startNewDocument('purchase_invoice'),
  F4: () => showView('daybook-view'),
  F7: () => showView('inventory-view'),
  F6: () => showView('history-view'),
  F2: () => showView('gstr1-view'),
  F3: () => showView('outstanding-view'),
};

// F5, Ctrl+F5, Ctrl+R and Ctrl+Shift+R: the browser's and the desktop
// window's reload.
function isReloadKey(e) {
  if (e.altKey || e.metaKey) return false;
  if (e.key === 'F5') return true;
  return e.ctrlKey && (e.code === 'KeyR' || String(e.key).toLowerCase() === 'r');
}

export function setupKeyboardShortcuts() {
  window.addEventListener('keydown', (e) => {
    if (isReloadKey(e)) {
      if (!editorWouldLoseWork()) return; // nothing to lose: the reload goes ahead
      e.preventDefault();
      confirmLeavingEditor().then((leave) => { if (leave) window.location.reload(); });
      return;
    }
    if (e.ctrlKey && !e.altKey && (e.code === 'KeyP' || String(e.key).toLowerCase() === 'p') &&
        isDisplayed(document.getElementById('create-doc-view'))) {
      e.preventDefault();
      saveAndPrint();
      return;
    }
    if (e.altKey && !e.ctrlKey && (e.code === 'KeyT' || String(e.key).toLowerCase() === 't') &&
        isDisplayed(document.getElementById('create-doc-view'))) {
      e.preventDefault();
      focusTendered();
      return;
    }
    if (e.altKey && (e.code === 'KeyS' || String(e.key).toLowerCase() === 's')) {
      e.preventDefault();
      triggerSaveHotKey();
      return;
    }
    const action = FUNCTION_KEYS[e.key];
    if (action) {
      e.preventDefault();
      action();
      return;
    }
    if (e.key === 'Escape') handleEscapeKey();
  });
}

// Alt+S (and its ribbon button) saves only from the editor.
function triggerSaveHotKey() {
  const editor = document.getElementById('create-doc-view');
  if (editor && editor.style.display !== 'none') saveDocument('Issued');
}

function handleEscapeKey() {
  if (closeTopDialog()) return;
  const editor = document.getElementById('create-doc-view');
  if (editor && editor.style.display !== 'none') showView('dashboard-view');
}

registerActions({
  'save-hot-key': { click: () => triggerSaveHotKey() },
  escape: { click: () => handleEscapeKey() },
});
