// What the page says around the game: its state on <html data-state>, the
// notice that stops the game (its end, a fault, another tab), the banner
// that leaves it running, the help dialog and what a screen reader hears.

const notice = document.getElementById('notice');
const noticeText = document.getElementById('notice-text');
const noticeActions = document.getElementById('notice-actions');
const banner = document.getElementById('banner');
const help = document.getElementById('help');
const consoleText = document.getElementById('console-text');
const consoleNews = document.getElementById('console-news');

export const setState = state => { document.documentElement.dataset.state = state; };
export const state = () => document.documentElement.dataset.state;

export const button = (label, action) => {
  const b = document.createElement('button');
  b.type = 'button';
  b.textContent = label;
  b.addEventListener('click', action);
  return b;
};
export const reloadButton = () => button('Reload', () => location.reload());

export const playLink = () => {
  const a = document.createElement('a');
  a.textContent = 'Play';
  a.href = location.pathname;
  return a;
};

// The notice is modal: the rest of the page is inert while it shows.
export const showNotice = (text, actions) => {
  noticeText.textContent = text;
  noticeActions.replaceChildren(...actions);
  if (help.open) {
    help.close();
  }
  if (!notice.open) {
    notice.showModal();
  }
  actions[0]?.focus();
};
export const hideNotice = () => notice.close();
export const noticeShown = () => notice.open;

// Lines at the bottom that leave the game running, each closed with OK;
// a line of the same kind replaces the one before.
export const showBanner = (kind, text, actions = []) => {
  banner.querySelector(`[data-kind="${kind}"]`)?.remove();
  const line = document.createElement('p');
  line.dataset.kind = kind;
  const words = document.createElement('span');
  words.textContent = text;
  line.append(words, ...actions, button('OK', () => line.remove()));
  banner.append(line);
};
export const bannerLine = kind => banner.querySelector(`[data-kind="${kind}"]`);

// What the browser keeps no storage for (each of its storage calls can
// throw: blocked cookies, a private mode), said in one line however many
// of them fail: the game plays on without them.
const keepable = ['the highscore', 'the best run', 'the game for offline play'];
const notKeptThings = new Set();
export const notKept = thing => {
  notKeptThings.add(thing);
  const things = keepable.filter(t => notKeptThings.has(t));
  const listed = things.length === 1 ? things[0] : `${things.slice(0, -1).join(', ')} and ${things.at(-1)}`;
  showBanner('storage', `This browser keeps no storage for the page: ${listed} will not be kept.`);
};

// A modal dialog keeps the focus: Tab past its last control comes back to
// its first (browsers would move on to their own toolbars).
const keepFocus = dialog => dialog.addEventListener('keydown', event => {
  if (event.key !== 'Tab') {
    return;
  }
  const controls = [...dialog.querySelectorAll('button, a[href], input, [tabindex]')]
    .filter(c => !c.disabled && c.getClientRects().length > 0);
  if (controls.length === 0) {
    return;
  }
  const [first, last] = [controls[0], controls[controls.length - 1]];
  if (event.shiftKey ? document.activeElement === first : document.activeElement === last) {
    event.preventDefault();
    (event.shiftKey ? last : first).focus();
  }
});
keepFocus(notice);

// --- the help: a modal dialog, so the focus stays in it; closing it lets
// the game go on if opening it paused the game

let resumeOnClose = null;
export const helpShown = () => help.open;
export const openHelp = pauseGame => {
  if (help.open || notice.open) {
    return;
  }
  resumeOnClose = pauseGame();
  help.showModal();
  document.getElementById('help-close').focus();
};
export const closeHelp = () => {
  if (help.open) {
    help.close();
  }
  // WebKit gives the focus back to no one: left on Close in the closed
  // dialog, it would take Space and Enter from the game.
  if (help.contains(document.activeElement)) {
    document.activeElement.blur();
  }
  const resume = resumeOnClose;
  resumeOnClose = null;
  resume?.();
};
// Its rows, as the game makes them from its tables of keys and actions:
// {who: keys, touch, all or watching, control, does}.
const rowClass = {keys: 'keys-only', touch: 'touch-only', watching: 'watching-only'};
export const fillHelp = rows => {
  document.getElementById('help-rows').replaceChildren(...rows.map(({who, control, does}) => {
    const tr = document.createElement('tr');
    if (rowClass[who]) {
      tr.className = rowClass[who];
    }
    for (const words of [control, does]) {
      const td = document.createElement('td');
      td.textContent = words;
      tr.append(td);
    }
    return tr;
  }));
};
// Escape closes it at once, as Close does.
help.addEventListener('cancel', event => {
  event.preventDefault();
  closeHelp();
});
notice.addEventListener('cancel', event => event.preventDefault());
document.getElementById('help-close').addEventListener('click', closeHelp);
keepFocus(help);

// --- the console's text for screen readers: all of it beside the canvas,
// and in the live region only the rows that changed, so a held "+" on the
// settings page says its one new value, not the whole page again. A bare
// number is said with the row it stands under ("Score 3"), unless that row
// is said too.

let rows = [];
const labelAbove = (now, i) => now.slice(0, i).findLast(row => row.trim() !== '') ?? '';
export const showConsoleText = text => {
  const now = text.split('\n');
  consoleText.textContent = now.filter(row => row !== '').join('\n');
  const changedAt = now.flatMap((row, i) => row !== '' && row !== rows[i] ? [i] : []);
  const said = changedAt.map(i => {
    const label = labelAbove(now, i);
    const labelSaid = changedAt.some(j => j < i && now[j] === label);
    return /^\s*\d+\s*$/.test(now[i]) && label !== '' && !labelSaid ? `${label.trim()} ${now[i].trim()}` : now[i];
  });
  rows = now;
  if (said.length > 0) {
    consoleNews.textContent = said.join('\n');
  }
};
