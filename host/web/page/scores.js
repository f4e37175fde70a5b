// The leaderboard (docs/server.md): "Scores", the best 100 runs that the
// server has replayed itself, each watched in the viewer; and "Submit this
// run" after a game over. The server is the page's own (its api/ beside
// index.html), unless the setting in the Scores view names another.

import {button} from './ui.js';

const serverKey = 'glimby-pixel-scores-server';
const nameKey = 'glimby-pixel-name';
const ownKey = 'glimby-pixel-own-runs';

const stored = key => {
  try {
    return localStorage.getItem(key);
  } catch (refused) {
    return null;
  }
};
const store = (key, value) => {
  try {
    localStorage.setItem(key, value);
  } catch (refused) {
    // Not kept: it is asked for again next time.
  }
};

const apiBase = () => new URL('api/', stored(serverKey) || new URL('.', location.href)).href;
const ownRuns = () => new Set((stored(ownKey) ?? '').split(' ').filter(Boolean));

class Unreachable extends Error {}

// The API's answer as JSON, or an Error with the server's reason.
const api = async (path, options) => {
  if (navigator.onLine === false) {
    throw new Unreachable('You are offline: the scores cannot be reached now.');
  }
  let answer;
  try {
    answer = await fetch(apiBase() + path, options);
  } catch (failed) {
    throw new Unreachable('The scores cannot be reached now.');
  }
  const body = await answer.json().catch(() => ({}));
  if (!answer.ok) {
    throw new Error(typeof body.error === 'string' ? body.error : `The server answered ${answer.status}.`);
  }
  return body;
};

// A ticket from when this session began: a run sent with it is marked live.
let ticket = null;
api('ticket').then(body => { ticket = body.ticket; }, () => {});

// --- "Submit this run", beside "Share this run"

export const submitControls = dataOf => {
  const name = document.createElement('input');
  name.id = 'submit-name';
  name.maxLength = 16;
  name.value = stored(nameKey) ?? '';
  name.placeholder = 'Your name';
  name.setAttribute('aria-label', 'Your name on the scores');
  const said = document.createElement('span');
  said.id = 'submit-said';
  said.setAttribute('role', 'status');
  const submit = button('Submit this run', async () => {
    if (name.value.trim() === '') {
      said.textContent = 'Give your name first.';
      return;
    }
    store(nameKey, name.value);
    submit.disabled = true;
    said.textContent = 'Sending...';
    const run = await dataOf();
    const send = withTicket => api('runs', {
      method: 'POST',
      headers: {'Content-Type': 'application/json'},
      body: JSON.stringify(withTicket ? {run, name: name.value, ticket} : {run, name: name.value}),
    });
    try {
      let answer;
      try {
        answer = await send(ticket !== null);
      } catch (refused) {
        // A run that does not fit its ticket (the session began before it)
        // still ranks, without the mark.
        if (ticket === null || refused instanceof Unreachable || !/ticket/.test(refused.message)) {
          throw refused;
        }
        answer = await send(false);
      }
      ticket = null;
      store(ownKey, [...ownRuns(), answer.id].join(' '));
      said.textContent = `Rank ${answer.rank}, score ${answer.score}.`;
    } catch (refused) {
      said.textContent = refused.message;
      submit.disabled = false;
    }
  });
  submit.id = 'submit-button';
  return [name, submit, said];
};

// --- the Scores view

const view = document.getElementById('scores');
const table = document.getElementById('scores-table');
const viewSaid = document.getElementById('scores-said');
const serverField = document.getElementById('scores-server');

const cell = text => {
  const td = document.createElement('td');
  td.textContent = text;
  return td;
};

const showScores = async () => {
  table.replaceChildren();
  viewSaid.textContent = 'Loading...';
  try {
    const {scores} = await api('scores?limit=100');
    const own = ownRuns();
    for (const entry of scores) {
      const row = document.createElement('tr');
      const mine = own.has(entry.id);
      row.classList.toggle('own', mine);
      const watch = button('Watch', async () => {
        try {
          const {run} = await api(`runs/${encodeURIComponent(entry.id)}`);
          view.close();
          location.hash = `run=${run}`;  // main.js plays it
        } catch (refused) {
          viewSaid.textContent = refused.message;
        }
      });
      watch.setAttribute('aria-label', `Watch the run of ${entry.name}, ${entry.score}`);
      const actions = document.createElement('td');
      actions.append(watch);
      row.append(cell(entry.rank), cell(entry.name + (mine ? ' (you)' : '')), cell(entry.score),
                 cell(entry.live ? 'live' : ''), actions);
      table.append(row);
    }
    viewSaid.textContent = scores.length === 0 ? 'No run is ranked yet.' : '';
  } catch (refused) {
    viewSaid.textContent = refused.message;
  }
};

document.getElementById('scores-button').addEventListener('click', () => {
  document.getElementById('help').close();
  serverField.value = stored(serverKey) ?? '';
  view.showModal();
  showScores();
});
document.getElementById('scores-server-save').addEventListener('click', () => {
  store(serverKey, serverField.value.trim());
  showScores();
});
document.getElementById('scores-close').addEventListener('click', () => view.close());
