// Navigation: one view of the page is shown at a time. Each screen registers
// its view (element id) with the top bar's title and what showing it loads;
// the editor registers a guard so that leaving it with unsaved work asks first.
import { registerActions } from './actions.js';
import { setText } from './dom.js';
import { nextLoadSerial } from './loads.js';
import { nativeBridge } from './native.js';
import { askInPage } from './notice.js';

// View id -> {title, load}.
const views = new Map();

export function registerView(id, { title, load = () => {} }) {
  if (views.has(id)) throw new Error(`the view ${id} is registered twice`);
  views.set(id, { title, load });
}

// What leaving the editor needs to know: whether it holds unsaved work, the
// name of the document type (for the question) and how to drop the changes.
let leaveGuard = { holdsUnsavedWork: () => false, documentName: () => 'document', forget: () => {} };

export function guardLeavingEditor(guard) {
  leaveGuard = guard;
}

// Whether leaving the editor now would throw away changes.
export function editorWouldLoseWork() {
  const editor = document.getElementById('create-doc-view');
  const open = editor && editor.style.display !== 'none';
  return !!open && !!leaveGuard.holdsUnsavedWork();
}

// The question asked before unsaved work is dropped, naming the document type.
function discardQuestion() {
  return 'Discard the unsaved ' + (leaveGuard.documentName() || 'document') + '?';
}

// Leaving the editor while it holds unsaved changes asks first, in the page's
// own box with "Keep editing" as the default; resolves whether the caller may
// go on.
export async function confirmLeavingEditor() {
  if (!editorWouldLoseWork()) return true;
  if (!(await askInPage(discardQuestion()))) return false;
  leaveGuard.forget();
  return true;
}

export function showView(viewId) {
  if (viewId !== 'create-doc-view' && editorWouldLoseWork()) {
    confirmLeavingEditor().then((leave) => { if (leave) showView(viewId); });
    return;
  }
  document.querySelectorAll('.app-view').forEach((view) => {
    view.style.display = 'none';
  });
  const target = document.getElementById(viewId);
  if (target) target.style.display = 'block';
  document.body.classList.toggle('editor-open', viewId === 'create-doc-view');

  highlightNavigation(viewId);

  const entry = views.get(viewId);
  setText('page-title', entry ? entry.title : 'Copperquill');
  const content = document.getElementById('content-area');
  if (content) content.scrollTop = 0;

  // This visit's loads: tables drawn before it show "Loading…" until theirs land.
  if (target) target.dataset.opening = String(nextLoadSerial());
  if (entry) entry.load();
}

// The desktop window asks before it closes: true when it may close now;
// otherwise the page asks the user and, on "Discard", tells the window to
// close through its bridge.
export function windowCloseRequested() {
  if (!editorWouldLoseWork()) return true;
  confirmLeavingEditor().then((leave) => {
    const bridge = nativeBridge();
    if (leave && bridge) bridge.postMessage(JSON.stringify({ action: 'close-window' }));
  });
  return false;
}

// Marks the sidebar entry and module pill of what is shown: for the editor the
// entry of the document type being edited (data-doc-types), else the view's own.
export function highlightNavigation(viewId) {
  const typeSelect = document.getElementById('doc_type');
  const type = viewId === 'create-doc-view' && typeSelect ? typeSelect.value : '';
  document.querySelectorAll('.nav-item, .module-pill').forEach((item) => {
    const types = (item.dataset.docTypes || '').split(' ').filter(Boolean);
    const active = types.length ? types.includes(type) : !!item.dataset.view && item.dataset.view === viewId;
    item.classList.toggle('active', active);
  });
}

registerActions({
  'show-view': { click: (el) => showView(el.dataset.view) },
});
