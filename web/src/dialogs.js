// The page's dialogs (modal overlays): opening, closing, and which is open.
import { registerActions } from './actions.js';

// Dialogs in the order Escape closes them, one per key press.
const MODAL_IDS = [
  'print-modal', 'customer-modal', 'supplier-modal', 'product-modal',
  'transporter-modal', 'stock-adjust-modal', 'account-modal', 'import-modal', 'held-bills-modal', 'labels-modal',
];

export function openModal(id) {
  const modal = document.getElementById(id);
  if (!modal) return;
  modal.style.display = 'flex';
  if (id === 'print-modal') document.body.classList.add('printing-document');
}

export function closeModal(id) {
  const modal = document.getElementById(id);
  if (!modal) return;
  modal.style.display = 'none';
  if (id === 'print-modal') document.body.classList.remove('printing-document');
}

export function anyDialogOpen() {
  return MODAL_IDS.some((id) => {
    const modal = document.getElementById(id);
    return modal && modal.style.display && modal.style.display !== 'none';
  });
}

// Closes the first open dialog in MODAL_IDS order; answers whether one was open.
export function closeTopDialog() {
  for (const id of MODAL_IDS) {
    const modal = document.getElementById(id);
    if (modal && modal.style.display && modal.style.display !== 'none') {
      closeModal(id);
      return true;
    }
  }
  return false;
}

registerActions({
  'close-dialog': { click: (el) => closeModal(el.dataset.dialog) },
});
