// The desktop window around the page, when there is one: the named message
// handler of WebKitGTK (Linux) or WebView2's own channel (Windows). Both take
// a message as a JSON text through postMessage: {action: 'save-pdf', file},
// {action: 'open-folder', file}, {action: 'open-external', url} or
// {action: 'close-window'}.
export function nativeBridge() {
  const handlers = window.webkit && window.webkit.messageHandlers;
  if (handlers && handlers.copperquill) return handlers.copperquill;
  const webview = window.chrome && window.chrome.webview;
  return webview && typeof webview.postMessage === 'function' ? webview : null;
}

// Opens an address outside the program (WhatsApp, the mail program) in the
// user's default browser or mail program.
export function openExternal(url) {
  const bridge = nativeBridge();
  if (bridge) bridge.postMessage(JSON.stringify({ action: 'open-external', url }));
  else window.open(url, '_blank', 'noopener');
}

// A text as part of a file name the window writes: the characters no file
// name may hold (Windows' reserved ones and control characters) become '-'.
export function fileNamePart(text) {
  // eslint-disable-next-line no-control-regex -- the control characters are what is taken out
  return String(text || '').replace(/[\\/:*?"<>|\u0000-\u001f]/g, '-');
}
