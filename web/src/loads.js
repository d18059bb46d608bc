// Which answer a table shows. Every load of a list takes the next serial;
// only the newest load of a list is drawn (an answer to an earlier request
// that lands late is dropped). A table carries the serial it was drawn from
// (data-load) and the one it waits for (data-wanted); while they differ it is
// marked busy. Opening a view starts its serial (data-opening): a table whose
// rows were drawn before that is emptied to a "Loading…" row when its new load
// starts, so rows from an earlier visit are never shown as current. The
// newest serial handed out is on the root element (data-load-serial).

let loadSerial = 0;
const newestLoad = {};

function openingOf(el) {
  const view = el.closest('.app-view');
  return view ? Number(view.dataset.opening || 0) : 0;
}

function loadingRow(body) {
  const table = body.closest('table');
  const head = table && table.tHead && table.tHead.rows[0];
  const columns = head ? Array.from(head.cells).reduce((n, c) => n + (c.colSpan || 1), 0) : 1;
  return `<tr class="loading-row"><td colspan="${columns}" class="empty-cell">Loading…</td></tr>`;
}

export function nextLoadSerial() {
  loadSerial += 1;
  document.documentElement.dataset.loadSerial = String(loadSerial);
  return loadSerial;
}

// Starts a load of the list `name`, drawn into the elements `targetIds`.
// Answers {latest(), shown()}: whether no later load of the list has started,
// and the mark that the targets now show this load's answer.
export function beginLoad(name, targetIds = []) {
  const serial = nextLoadSerial();
  newestLoad[name] = serial;
  const targets = targetIds.map((id) => document.getElementById(id)).filter(Boolean);
  targets.forEach((el) => {
    if (Number(el.dataset.load || 0) < openingOf(el)) {
      if (el.tagName === 'TBODY') el.innerHTML = loadingRow(el);
      else el.innerHTML = '<div class="muted loading-row">Loading…</div>';
      el.dataset.load = '';
    }
    el.dataset.wanted = String(serial);
    el.setAttribute('aria-busy', 'true');
  });
  return {
    serial,
    latest: () => newestLoad[name] === serial,
    shown: () => targets.forEach((el) => {
      if (Number(el.dataset.wanted) !== serial) return;
      el.dataset.load = String(serial);
      el.removeAttribute('aria-busy');
    }),
  };
}
