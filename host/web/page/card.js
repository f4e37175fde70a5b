// The card of a live game: a directory in the game's memory, filled from
// IndexedDB before the game starts, each file written back after the
// rename that ends its save. The records keep the layout of emscripten's
// IDBFS, which earlier builds used, so their highscores carry over.
//
// The highscore file is written only if it is higher than the stored one,
// read in the same transaction: no tab, whatever it holds in memory, can
// lower it. A damaged record reads as no file and is replaced at the next
// save. Storage cleared while the page is open is written again.
//
// The best run lives beside the highscore, under runs/best.replay, with its
// score in the record: it is replaced only by a run that scored at least as
// much, and at least the stored highscore, both read in the transaction that
// writes it, so that another tab's higher highscore or a run that began
// from a lower one than the card's never puts a worse run there.

// Where the page mounts the card of a live game.
export const cardPath = '/card';

const dbVersion = 21;
const storeName = 'FILE_DATA';
const saveFile = 'glimbypixel.bin';  // the highscore, 16 bits, little-endian
const bestRun = 'runs/best.replay';
const regularFile = 0o100000;
const fileType = 0o170000;

const request = r => new Promise((resolve, reject) => {
  r.onsuccess = () => resolve(r.result);
  r.onerror = () => reject(r.error);
});
const finished = transaction => new Promise((resolve, reject) => {
  transaction.oncomplete = resolve;
  transaction.onerror = () => reject(transaction.error);
  transaction.onabort = () => reject(transaction.error ?? new Error('aborted'));
});

const openDatabase = name => {
  const opening = indexedDB.open(name, dbVersion);
  opening.onupgradeneeded = () => {
    const db = opening.result;
    if (!db.objectStoreNames.contains(storeName)) {
      db.createObjectStore(storeName).createIndex('timestamp', 'timestamp', {unique: false});
    }
  };
  return request(opening);
};

const fileRecord = value =>
  value !== null && typeof value === 'object' && value.timestamp instanceof Date &&
  typeof value.mode === 'number' && (value.mode & fileType) === regularFile && value.contents instanceof Uint8Array;

const highscore = contents => contents.length === 2 ? contents[0] | contents[1] << 8 : null;

// The best run kept on the card at `path`, as text; null when there is none.
export const storedBestRun = async path => {
  const db = await openDatabase(path);
  try {
    const value = await request(db.transaction(storeName).objectStore(storeName).get(`${path}/${bestRun}`));
    return fileRecord(value) ? new TextDecoder().decode(value.contents) : null;
  } finally {
    db.close();
  }
};

// Mounts the card at `path` in the module's file system: false when the
// browser keeps no storage for the page (no IndexedDB, or one that refuses
// it). Then there is no card at all, as on a handheld without one, so
// nothing is saved that would be lost. `saveFailed` is called when a save
// could not be kept.
export const mountCard = async (module, path, saveFailed) => {
  const FS = module.FS;
  if (typeof indexedDB === 'undefined' || !indexedDB) {
    return false;
  }
  let db;
  let records;
  try {
    db = await openDatabase(path);
    const store = db.transaction(storeName).objectStore(storeName);
    const [keys, values] = await Promise.all([request(store.getAllKeys()), request(store.getAll())]);
    records = keys.map((key, i) => [key, values[i]]);
  } catch (ignored) {
    return false;
  }
  FS.mkdir(path);
  for (const [key, value] of records) {
    const name = typeof key === 'string' && key.startsWith(`${path}/`) ? key.slice(path.length + 1) : '';
    if (/^[^/]+$/.test(name) && fileRecord(value)) {
      FS.writeFile(`${path}/${name}`, value.contents);
    } else if (key !== path && name !== bestRun) {
      console.warn(`glimby-pixel: the stored ${String(key)} is damaged; it is replaced at the next save`);
    }
  }
  // Cleared storage closes the connection: the next save opens it anew.
  const watch = () => {
    db.onclose = () => { db = null; };
    db.onversionchange = () => { db.close(); db = null; };
  };
  watch();

  const writable = async () => {
    if (db === null) {
      db = await openDatabase(path);
      watch();
    }
    return db.transaction(storeName, 'readwrite');
  };
  const put = async (name, contents) => {
    const transaction = await writable();
    const store = transaction.objectStore(storeName);
    const key = `${path}/${name}`;
    const stored = name === saveFile ? await request(store.get(key)) : undefined;
    const mine = highscore(contents);
    const theirs = fileRecord(stored) ? highscore(stored.contents) : null;
    if (mine === null || theirs === null || theirs <= mine) {
      store.put({timestamp: new Date(), mode: regularFile | 0o644, contents}, key);
    }
    await finished(transaction);
  };
  const writeBack = async name => {
    const contents = FS.readFile(`${path}/${name}`);
    try {
      await put(name, contents);
    } catch (first) {
      try {
        db = null;
        await put(name, contents);
      } catch (again) {
        saveFailed();
      }
    }
  };

  // True when the run was kept.
  const keepBest = async (text, score) => {
    const transaction = await writable();
    const store = transaction.objectStore(storeName);
    const [card, best] = await Promise.all([request(store.get(`${path}/${saveFile}`)),
                                            request(store.get(`${path}/${bestRun}`))]);
    const onCard = fileRecord(card) ? highscore(card.contents) ?? 0 : 0;
    // One without its score (none is kept so) counts as the card's highscore.
    const before = fileRecord(best) && Number.isInteger(best.score) ? best.score : 0;
    const kept = score >= onCard && score >= before;
    if (kept) {
      store.put({timestamp: new Date(), mode: regularFile | 0o644, contents: new TextEncoder().encode(text), score},
                `${path}/${bestRun}`);
    }
    await finished(transaction);
    return kept;
  };

  // Saves run one after the other, in the order the game made them, and a
  // best run after the save of its flight's highscore.
  let writing = Promise.resolve();
  module.cardWritten = () => writing;
  module.keepBest = (text, score) => {
    const keeping = writing.then(() => keepBest(text, score));
    writing = keeping.then(() => {}, () => {});
    return keeping;
  };
  const rename = FS.rename;
  FS.rename = (from, to) => {
    rename(from, to);
    if (to.startsWith(`${path}/`) && !to.slice(path.length + 1).includes('/')) {
      const name = to.slice(path.length + 1);
      writing = writing.then(() => writeBack(name));
    }
  };
  navigator.storage?.persist?.().catch(() => {});
  return true;
};
