// The card of a live game: a directory in the game's memory, filled from
// IndexedDB before the game starts, each file written back after the
// rename that ends its save. The records keep the layout of emscripten's
// IDBFS, which earlier builds used, so their highscores carry over.
//
// The highscore file is written only if it is higher than the stored one,
// read in the same transaction: no tab, whatever it holds in memory, can
// lower it. A damaged record reads as no file and is replaced at the next
// save. Storage cleared while the page is open is written again.

const dbVersion = 21;
const storeName = 'FILE_DATA';
const saveFile = 'glimbypixel.bin';  // the highscore, 16 bits, little-endian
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
    } else if (key !== path) {
      console.warn(`glimby-pixel: the stored ${String(key)} is damaged; it is replaced at the next save`);
    }
  }
  // Cleared storage closes the connection: the next save opens it anew.
  const watch = () => {
    db.onclose = () => { db = null; };
    db.onversionchange = () => { db.close(); db = null; };
  };
  watch();

  const put = async (name, contents) => {
    if (db === null) {
      db = await openDatabase(path);
      watch();
    }
    const transaction = db.transaction(storeName, 'readwrite');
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

  // Saves run one after the other, in the order the game made them.
  let writing = Promise.resolve();
  module.cardWritten = () => writing;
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
