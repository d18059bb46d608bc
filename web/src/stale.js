// A save refused because the record was changed since the form was opened
// (another tab, the window and a browser): the server's message is shown at
// the top of the form, with a button that loads the record as it is now.
// The forms keep the `revision` of what they opened and send it back.

// Whether a failed request is that refusal (409, "...changed since you opened it...").
export function isStaleRefusal(e) {
  return !!e && e.status === 409 && /changed since you opened it/.test(e.message || '');
}

// Shows `message` at the top of `container` with a Reload button that runs
// the action `action` (with `data`, as data- attributes).
export function showStaleNotice(container, message, action, data = {}) {
  if (!container) return;
  let notice = container.querySelector(':scope > .stale-notice');
  if (!notice) {
    notice = document.createElement('div');
    notice.className = 'stale-notice';
    notice.setAttribute('role', 'alert');
    const text = document.createElement('span');
    text.className = 'stale-notice-text';
    const button = document.createElement('button');
    button.type = 'button';
    button.className = 'btn btn-sm btn-primary stale-notice-reload';
    button.textContent = 'Reload';
    notice.append(text, ' ', button);
    container.prepend(notice);
  }
  notice.querySelector('.stale-notice-text').textContent = message;
  const button = notice.querySelector('.stale-notice-reload');
  button.dataset.action = action;
  Object.entries(data).forEach(([key, value]) => { button.dataset[key] = value; });
  notice.style.display = '';
}

export function hideStaleNotice(container) {
  const notice = container && container.querySelector(':scope > .stale-notice');
  if (notice) notice.style.display = 'none';
}
