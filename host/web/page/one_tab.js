// One tab at a time: the handheld runs one copy of the game, and two tabs
// each saving their own highscore would fight over it. The tab that holds
// the claim runs the game; another asks it to let go ("Play here").
//
// The claim is a Web Lock where the browser has them (a secure origin:
// HTTPS or localhost). Elsewhere, plain HTTP on a home network say, it is a
// lease in localStorage that its tab renews, with a BroadcastChannel for
// the handover: a tab that is gone lets its lease run out.

import {button, hideNotice, setState, showBanner, showNotice} from './ui.js';

const lockName = 'glimby-pixel-game';
const leaseKey = 'glimby-pixel-lease';
const takeOverKey = 'glimby-take-over';  // sessionStorage: "play here" after a reload
const leaseMs = 3000;
const renewMs = 1000;
const settleMs = 150;  // two tabs that took a free lease at once see each other by then

// A browser that blocks the site's storage may refuse any of these; with
// nothing kept there is no highscore for two tabs to fight over.
const channel = (() => {
  try {
    return new BroadcastChannel('glimby-pixel');
  } catch (refused) {
    return null;
  }
})();
const tabId = `${Date.now().toString(36)}-${Math.random().toString(36).slice(2)}`;
const sleep = ms => new Promise(resolve => setTimeout(resolve, ms));

const storage = (() => {
  try {
    return window.localStorage;
  } catch (ignored) {
    return null;
  }
})();

// The lease, as stored: {tab, until}, or null when free.
const lease = () => {
  try {
    const held = JSON.parse(storage.getItem(leaseKey));
    return held && typeof held.tab === 'string' && held.until > Date.now() ? held : null;
  } catch (ignored) {
    return null;
  }
};
const writeLease = () => storage.setItem(leaseKey, JSON.stringify({tab: tabId, until: Date.now() + leaseMs}));

// Holds the lease from when it is free; `lost` is called if another tab
// took it all the same (this one's renewals were held up, in a background
// tab say).
const holdLease = async lost => {
  for (;;) {
    const held = lease();
    if (held === null || held.tab === tabId) {
      writeLease();
      await sleep(settleMs);
      if (lease()?.tab === tabId) {
        const renew = setInterval(() => {
          const held = lease();
          if (held === null || held.tab === tabId) {
            writeLease();
          } else {
            lost();
          }
        }, renewMs);
        const release = () => {
          clearInterval(renew);
          if (lease()?.tab === tabId) {
            storage.removeItem(leaseKey);
          }
        };
        // A reload or a closed tab lets go at once.
        window.addEventListener('pagehide', release);
        return release;
      }
    }
    await sleep(renewMs / 2);
  }
};

// Waits until the player asks for the game here.
const askToPlayHere = async () => {
  setState('waiting');
  await new Promise(resolve => showNotice('The game is already open in another tab.', [button('Play here', resolve)]));
  hideNotice();
  setState('loading');
};

// Resolves, once this tab may run the game, to what gives up its claim.
// `endHere` is called (and awaited) when another tab takes the game over;
// the claim is given up then.
export const claimGame = async endHere => {
  let takeOver = false;
  try {
    takeOver = sessionStorage.getItem(takeOverKey) !== null;
    sessionStorage.removeItem(takeOverKey);
  } catch (blocked) {
    // No storage: no take-over to carry over a reload.
  }
  let release = () => {};
  let ending = false;
  const endAndLetGo = async () => {
    if (!ending) {
      ending = true;
      await endHere();
      release();
    }
  };
  if (navigator.locks) {
    const held = new Promise(resolve => { release = resolve; });
    const lock = options => new Promise((resolve, reject) => {
      navigator.locks.request(lockName, options, got => {
        resolve(got !== null);
        return got && held;
      }).catch(reject);
    });
    let free;
    try {
      free = takeOver || await lock({ifAvailable: true});
    } catch (refused) {
      // Locks refused with the site's storage: nothing is kept to guard.
      return () => {};
    }
    if (!free || takeOver) {
      if (!takeOver) {
        await askToPlayHere();
      }
      channel?.postMessage('take-over');
      await lock({});
    }
  } else if (storage && channel) {
    const held = lease();
    if (held !== null && held.tab !== tabId) {
      if (!takeOver) {
        await askToPlayHere();
      }
      channel.postMessage('take-over');
    }
    release = await holdLease(endAndLetGo);
  } else if (storage) {
    showBanner('guard', 'This browser cannot keep the game to one tab on a page served over plain HTTP: ' +
               'serve it over HTTPS.');
  }
  channel?.addEventListener('message', message => {
    if (message.data === 'take-over') {
      endAndLetGo();
    }
  });
  return () => release();
};

export const playHereAfterReload = () => {
  try {
    sessionStorage.setItem(takeOverKey, '1');
  } catch (blocked) {
    // Asked again after the reload.
  }
  location.reload();
};
