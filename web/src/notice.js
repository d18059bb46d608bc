// Short notices and questions shown inside the page: a toast that tells of
// something done and goes by itself, and a question box whose safe answer is
// the default, so Enter never throws work away.
import { registerActions } from './actions.js';
import { setText } from './dom.js';

const TOAST_MS = 4000;
let toastTimer = null;

// Shows `text` at the foot of the window for a few seconds.
export function showToast(text, kind = 'success') {
  const toast = document.getElementById('page-toast');
  if (!toast) return;
  toast.textContent = text;
  toast.dataset.serial = String(Number(toast.dataset.serial || 0) + 1);
  toast.className = 'page-toast page-toast-' + kind;
  toast.style.display = 'block';
  clearTimeout(toastTimer);
  toastTimer = setTimeout(() => { toast.style.display = 'none'; }, TOAST_MS);
}

// The question being asked: its resolver, called once with the answer.
let pendingAnswer = null;


// Asks a yes/no question in the page's own box. Resolves true for `yes`,
// false for `no`, Escape or a second question; `no` has the focus, so Enter
// answers it.
// `focus` names the button Enter answers at first: 'no' (keep, the default)
// or 'yes' where going on is what the user usually wants.
export function askInPage(message, { yes = 'Discard', no = 'Keep editing', title = 'Copperquill', focus = 'no' } = {}) {
  if (pendingAnswer) answerAsk(false);
  setText('ask-title', title);
  setText('ask-message', message);
  setText('ask-yes', yes);
  setText('ask-no', no);
  const modal = document.getElementById('ask-modal');
  const returnFocus = document.activeElement;
  modal.style.display = 'flex';
  document.getElementById(focus === 'yes' ? 'ask-yes' : 'ask-no').focus();
  return new Promise((resolve) => {
    pendingAnswer = (answer) => {
      modal.style.display = 'none';
      if (returnFocus && returnFocus.isConnected && typeof returnFocus.focus === 'function') returnFocus.focus();
      resolve(answer);
    };
  });
}

function answerAsk(answer) {
  const resolve = pendingAnswer;
  pendingAnswer = null;
  if (resolve) resolve(answer);
}

// While a question is open its keys stay in it: Escape answers no, Tab moves
// between the two buttons, and no shortcut of the page runs underneath.
function onAskKeydown(event) {
  if (!pendingAnswer) return;
  event.stopPropagation();
  if (event.key === 'Escape') {
    event.preventDefault();
    answerAsk(false);
  } else if (event.key === 'Tab') {
    event.preventDefault();
    const yes = document.getElementById('ask-yes');
    const no = document.getElementById('ask-no');
    (document.activeElement === no ? yes : no).focus();
  } else if (event.key !== 'Enter' && event.key !== ' ') {
    event.preventDefault();
  }
}

window.addEventListener('keydown', onAskKeydown, true);

registerActions({
  'answer-ask': { click: (el) => answerAsk(el.dataset.answer === 'yes') },
});
