// Files the page hands to the browser as downloads: files the server sends
// (exports, return files) and texts made in the page (a backup).

export function offerDownload(text, fileName, type) {
  const url = URL.createObjectURL(new Blob([text], { type }));
  const link = document.createElement('a');
  link.href = url;
  link.download = fileName;
  document.body.appendChild(link);
  link.click();
  link.remove();
  setTimeout(() => URL.revokeObjectURL(url), 1000);
}
// Fetches a file the server sends as an attachment and hands it to the
// browser as a download named as the server names it; an error answer is
// shown instead.
export async function downloadReportFile(url, what) {
  try {
    const res = await fetch(url);
    if (!res.ok) {
      let message = `HTTP ${res.status}`;
      try {
        message = (await res.json()).error || message;
      } catch (e) {
        // not a JSON error body: keep the status
      }
      throw new Error(message);
    }
    const match = /filename="([^"]+)"/.exec(res.headers.get('Content-Disposition') || '');
    const name = match ? match[1] : url.split('?')[0].split('/').pop();
    offerDownload(await res.blob(), name, res.headers.get('Content-Type') || 'application/octet-stream');
  } catch (e) {
    alert(`Failed to export ${what}: ${e.message}`);
  }
}
