// New builds: the service worker (service-worker.js) keeps the served files
// of one build; the worker of a new build takes over once it has every file
// of that build. An open page looks for one when it becomes visible, at
// most every few minutes, and then offers to reload: between flights, never
// in the middle of one.

import {button, notKept, showBanner} from './ui.js';

const checkEveryMs = 5 * 60 * 1000;

// `reloadNow()` reloads unless a flight is on (and says whether it did);
// `reloadAfterFlight()` reloads once it is over.
export const watchForUpdates = ({reloadNow, reloadAfterFlight}) => {
  if (!('serviceWorker' in navigator) || location.protocol === 'file:') {
    return;
  }
  let workers;
  try {
    workers = navigator.serviceWorker;  // throws where the site's storage is blocked
  } catch (blocked) {
    notKept('the game for offline play');
    return;
  }
  // A first worker that finds this copy's files unlike its build's (a host
  // that changed one) keeps nothing, and says so (service-worker.js).
  workers.addEventListener('message', event => {
    if (event.data === 'files-not-the-builds') {
      showBanner('offline', 'offline play is off: this copy\'s files are not the build\'s');
    }
  });
  workers.startMessages();
  const hadWorker = workers.controller !== null;
  workers.addEventListener('controllerchange', () => {
    if (!hadWorker) {
      return;
    }
    const reload = button('Reload', () => {
      if (!reloadNow()) {
        reload.textContent = 'Reloads after this flight';
        reload.disabled = true;
        reloadAfterFlight();
      }
    });
    showBanner('update', 'A new version is ready.', [reload]);
  });
  let registration = null;
  let checked = Date.now();
  // No worker (blocked storage, a private window): the page works, online
  // only. Where the cache is refused the worker is not asked for at all, as
  // some browsers report a refused registration as a fault of the page.
  caches.keys().then(() => workers.register('service-worker.js', {updateViaCache: 'none'})).then(r => {
    registration = r;
  }).catch(() => {
    notKept('the game for offline play');
  });
  document.addEventListener('visibilitychange', () => {
    if (document.visibilityState === 'visible' && registration && Date.now() - checked >= checkEveryMs) {
      checked = Date.now();
      registration.update().catch(() => {});
    }
  });
};
