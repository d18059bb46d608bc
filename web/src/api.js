// The one client of the local API: every request of the page goes through
// request() below, which
//   - counts the requests on their way on the root element (data-requests),
//     so that whoever drives the page can tell when what an action started
//     has come back;
//   - turns a request the browser cut short because the page is being left
//     into RequestCutShort (nothing was lost: the page that follows loads
//     afresh), which callers drop without a word;
//   - calls the store-status check when an answer says the change is not in
//     the store file yet (X-Store-Saved: false), which shows the banner;
//   - says so when the program no longer lets the page in (401: it was
//     started again, with a new connection token), which shows its banner.
//
//   apiRequest(url, body, method)  JSON in, decoded JSON out; an error status
//                                  rejects with the server's message
//   apiAnswer(url, options)        the answer whatever its status: {ok, status, data}
//   apiDownload(url)               a file the server sends: {blob, name, type}

// Requests of the page still on their way.
let requestsInFlight = 0;
// Set once the page is being left (reload, navigation, closing): requests
// then cut short by the browser are not failures of the program.
let pageLeaving = false;
window.addEventListener('beforeunload', () => { pageLeaving = true; });
window.addEventListener('pagehide', () => { pageLeaving = true; });
window.addEventListener('pageshow', () => { pageLeaving = false; });

// Called when an answer says its change is not saved to disk (set by the
// store-status banner).
let storeNotSaved = () => {};

export function whenStoreNotSaved(callback) {
  storeNotSaved = callback;
}

// Called when an API answer is 401 (set by the access banner).
let accessLost = () => {};

export function whenAccessLost(callback) {
  accessLost = callback;
}

function countRequest(step) {
  requestsInFlight += step;
  document.documentElement.dataset.requests = String(requestsInFlight);
}

// A request the browser cut short because the page is being left.
class RequestCutShort extends Error {
  constructor() {
    super('The request was cut short by leaving the page');
    this.name = 'RequestCutShort';
    this.cutShort = true;
  }
}

export function cutShort(e) {
  return !!(e && e.cutShort);
}

// The fetch options of a request: `body` is sent as JSON, `text` as it is
// (a JSON text the caller has already, such as a backup file), `bytes` as
// they are (a file the user chose, such as a sheet to import).
function fetchOptions({ method, body, text, bytes } = {}) {
  const options = {};
  if (bytes !== undefined) {
    options.method = method || 'POST';
    options.headers = { 'Content-Type': 'application/octet-stream' };
    options.body = bytes;
  } else if (body !== undefined || text !== undefined) {
    options.method = method || 'POST';
    options.headers = { 'Content-Type': 'application/json' };
    options.body = text !== undefined ? text : JSON.stringify(body);
  } else if (method) {
    options.method = method;
  }
  return options;
}

// Sends one request and hands its answer to `read`, counted from the start
// of the request to the end of reading.
async function request(url, options, read) {
  countRequest(1);
  try {
    let res;
    try {
      res = await fetch(url, fetchOptions(options));
    } catch (e) {
      if (pageLeaving) throw new RequestCutShort();
      throw e;
    }
    if (res.headers.get('X-Store-Saved') === 'false') storeNotSaved();
    if (res.status === 401) accessLost();
    return await read(res);
  } finally {
    countRequest(-1);
  }
}

// The decoded JSON body of an answer; `fallback` when it cannot be read
// (undefined: the failure is thrown).
async function jsonBody(res, fallback) {
  try {
    return await res.json();
  } catch (e) {
    if (pageLeaving) throw new RequestCutShort();
    if (fallback !== undefined) return fallback;
    throw new Error(res.ok ? 'The server answer could not be read' : `HTTP ${res.status}`);
  }
}

// GET, POST or DELETE to the local API: a body makes a POST unless another
// method is named. Resolves with the decoded answer of a success status; an
// error status rejects with the server's error message (and its `status`).
export function apiRequest(url, body, method) {
  return request(url, { body, method }, async (res) => {
    const data = await jsonBody(res);
    if (!res.ok) {
      const err = new Error((data && data.error) || `HTTP ${res.status}`);
      err.status = res.status;
      throw err;
    }
    return data;
  });
}

// The answer whatever its status, for callers that treat a refusal otherwise
// than a failed request: {ok, status, data}, data {} when the body is no JSON.
// Options: method, body (sent as JSON), text or bytes (sent as they are).
export function apiAnswer(url, options = {}) {
  return request(url, options, async (res) => ({ ok: res.ok, status: res.status, data: await jsonBody(res, {}) }));
}

// A file the server sends as an attachment: {blob, name, type}, named as the
// server names it. An error status rejects with the server's message.
export function apiDownload(url) {
  return request(url, {}, async (res) => {
    if (!res.ok) {
      const answer = await jsonBody(res, {});
      const err = new Error(answer.error || `HTTP ${res.status}`);
      err.status = res.status;
      throw err;
    }
    const match = /filename="([^"]+)"/.exec(res.headers.get('Content-Disposition') || '');
    return {
      blob: await res.blob(),
      name: match ? match[1] : url.split('?')[0].split('/').pop(),
      type: res.headers.get('Content-Type') || 'application/octet-stream',
    };
  });
}
