// The document open in the editor: which stored document it is, whether the
// user changed it, and what the server previewed and the user agreed to.
import { formatDocTypeName } from '../doc-types.js';
import { fieldValue } from '../dom.js';
import { guardLeavingEditor } from '../views.js';
import { showSavedActions } from './save.js';

export const session = {
  // The stored document being edited, null for a new one.
  docId: null,
  // The revision of the stored document as it was opened or last saved (0
  // for a new one): the save sends it back, and a copy older than the stored
  // document is refused.
  revision: 0,
  // True once the user has changed the form since it was opened or saved.
  changed: false,
  // The number the server previewed for the new document being entered.
  previewedNumber: '',
  // A date outside the current financial year the user has agreed to issue on.
  acceptedDate: '',
  // Opening a document waits for the server; when the user opens another one
  // meanwhile, the older opening stops where it is.
  openSeq: 0,
  // The transporter id a pick of a saved transporter brought into the form.
  pickedTransportId: null,
  // The held bill the new document in the editor was brought back from.
  heldBillId: null,
  // The user set how the bill is paid: a change of party no longer sets it.
  paymentTouched: false,
  // The questions before issuing already seen, by line id and question.
  seenDoubts: new Set(),
};

function editorHoldsUnsavedWork() {
  return session.changed;
}

// "Sale Invoice": the type of the document in the editor, for questions.
function editorDocumentName() {
  return formatDocTypeName(fieldValue('doc_type'));
}

export function forgetEditorChanges() {
  session.changed = false;
}

function noteEditorChange(event) {
  const target = event.target;
  if (target && target.closest && target.closest('#create-doc-view')) {
    session.changed = true;
    showSavedActions(false);
  }
}

// Every edit fires "input" (selects, boxes and dates too); "change" is not
// counted, as a text field fires it again when it loses the focus, which
// happens when a save moves the cursor on.
document.addEventListener('input', noteEditorChange, true);

guardLeavingEditor({
  holdsUnsavedWork: editorHoldsUnsavedWork,
  documentName: editorDocumentName,
  forget: forgetEditorChanges,
});
