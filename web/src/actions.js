// Events by delegation. The markup names what an element does with
// data-action="name" and carries the action's arguments in other data-
// attributes (data-id, data-view, ...); no element has an inline handler.
// One listener per event type on the document finds the element and calls
// the action's handler for that event type, from the table the screen
// modules fill with registerActions:
//
//   registerActions({
//     'show-view': { click: (el) => showView(el.dataset.view) },
//     'party-name': { input: ..., keydown: ..., focusout: ... },
//   });
//
// Handlers are called as handler(element, event). Like inline handlers,
// the actions of the element and of its ancestors run in turn, innermost
// first, until one stops the event's propagation. A click on a link
// (<a href="#">) never follows it.
import { escapeHtml } from './dom.js';

const EVENT_TYPES = ['click', 'input', 'change', 'keydown', 'focusout', 'mousedown'];
const actions = new Map();

export function registerActions(table) {
  for (const [name, handlers] of Object.entries(table)) {
    if (actions.has(name)) throw new Error(`the action ${name} is registered twice`);
    for (const type of Object.keys(handlers)) {
      if (!EVENT_TYPES.includes(type)) throw new Error(`the action ${name} handles ${type}, which is not delegated`);
    }
    actions.set(name, handlers);
  }
}

function dispatch(event) {
  let el = event.target instanceof Element ? event.target.closest('[data-action]') : null;
  while (el) {
    const name = el.dataset.action;
    const handlers = actions.get(name);
    if (!handlers) {
      console.error(`No action "${name}" is registered`);
    } else if (handlers[event.type]) {
      if (event.type === 'click' && el.tagName === 'A') event.preventDefault();
      handlers[event.type](el, event);
      if (event.cancelBubble) return;
    }
    el = el.parentElement ? el.parentElement.closest('[data-action]') : null;
  }
}

// Starts the listeners, and reports any action of the markup that no module
// registered.
export function listenForActions() {
  EVENT_TYPES.forEach((type) => document.addEventListener(type, dispatch));
  document.querySelectorAll('[data-action]').forEach((el) => {
    if (!actions.has(el.dataset.action)) console.error(`No action "${el.dataset.action}" is registered`);
  });
}

// The attributes of an element of a template that does `name`, with its
// arguments: actionAttrs('edit-document', { id }) gives
// ` data-action="edit-document" data-id="..."`. Argument names in camel case
// become data-kebab-case (docType: data-doc-type, read as dataset.docType).
export function actionAttrs(name, args = {}) {
  const data = Object.entries(args).map(([key, value]) =>
    ` data-${key.replace(/[A-Z]/g, (c) => '-' + c.toLowerCase())}="${escapeHtml(String(value))}"`).join('');
  return ` data-action="${escapeHtml(name)}"${data}`;
}
