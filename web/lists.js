// The known-good lists: the files picked are kept in the browser's storage
// (IndexedDB: a list can be several MB) and handed to the core at each visit
// and each change, through a folder of its memory file system.
"use strict";

const LISTS_FOLDER = "/known-good-lists";

// The page storage's {name, bytes} of each list; a list picked again under
// its name replaces the one kept.
const listStore = {
  database: null,
  async open() {
    this.database = await openPageStorage();
  },
  // `work(store)` gives a request; its result once the transaction is done.
  async change(mode, work) {
    const transaction = this.database.transaction("lists", mode);
    const request = work(transaction.objectStore("lists"));
    await new Promise((resolve, reject) => {
      transaction.oncomplete = resolve;
      transaction.onerror = () => reject(transaction.error);
      transaction.onabort = () => reject(transaction.error);
    });
    return request.result;
  },
};

page.showListLine = (text) => {
  const item = document.createElement("li");
  item.textContent = text;
  $("list-lines").append(item);
};

// A picked file's name is a name, never a path into the file system.
const isPlainName = (name) => !/[\\/]/.test(name) && name !== "." && name !== "..";

// The kept lists, in place of those the core had; it says a line of each.
async function loadKnownGoodLists() {
  const kept = await listStore.change("readonly", (store) => store.getAll());
  // A paused dump keeps the lists it began with.
  await coreIdle();
  const { FS } = core;
  if (FS.analyzePath(LISTS_FOLDER).exists) {
    for (const name of FS.readdir(LISTS_FOLDER)) {
      if (name !== "." && name !== "..") FS.unlink(`${LISTS_FOLDER}/${name}`);
    }
  } else {
    FS.mkdir(LISTS_FOLDER);
  }
  for (const { name, bytes } of kept) {
    if (isPlainName(name)) FS.writeFile(`${LISTS_FOLDER}/${name}`, bytes);
  }
  $("list-lines").replaceChildren();
  const loaded = core.ccall("page_load_lists", "number", ["string"], [LISTS_FOLDER]);
  $("forget-lists").disabled = kept.length === 0;
  // Images are checked against the lists alone.
  $("check-images").disabled = loaded === 0;
}

async function keepPickedLists() {
  const picked = [...$("lists").files];
  $("lists").value = "";
  for (const file of picked) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    await listStore.change("readwrite", (store) => store.put({ name: file.name, bytes }));
  }
  await loadKnownGoodLists();
}

async function forgetLists() {
  await listStore.change("readwrite", (store) => store.clear());
  await loadKnownGoodLists();
}

// Once the core is there, the lists of the last visit.
coreLoaded.then(async () => {
  try {
    await listStore.open();
  } catch (error) {
    page.showListLine(`This browser keeps no lists: ${error.message}`);
    return;
  }
  await loadKnownGoodLists();
  $("lists").addEventListener("change", keepPickedLists);
  $("forget-lists").addEventListener("click", forgetLists);
  $("lists").disabled = false;
});
