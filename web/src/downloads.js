// Files the page hands to the browser as downloads: files the server sends
// (exports, return files) and texts made in the page (a backup).
import { apiDownload, cutShort } from './api.js';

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
    const file = await apiDownload(url);
    offerDownload(file.blob, file.name, file.type);
  } catch (e) {
    if (!cutShort(e)) alert(`Failed to export ${what}: ${e.message}`);
  }
}
