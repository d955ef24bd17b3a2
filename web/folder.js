// A folder of one's own: where the browser lets a page write into a folder
// the user chose (the File System Access API), the files the core keeps go
// there instead of to the browser's downloads. The core works on a copy of
// the folder's files that concern this round's cartridge, in its memory
// file system, under its own rules; afterwards the page does in the folder
// what the job did to the copy, and nothing else. A file that changed in
// the folder meanwhile is left as it is.
"use strict";

const folder = (() => {
  const copyPlace = "/folder";  // the copy, in the core's memory file system
  let chosen = null;            // the folder's handle
  let jobFolder = null;         // the one the running job works on
  let copied = new Map();       // name -> { size, lastModified } of what was copied
  // name -> { size, lastModified } of each file the jobs put in the folder, as
  // put there: a report's button after the next round's header still finds it.
  let placed = new Map();

  const $ = (id) => document.getElementById(id);
  const say = (text) => { $("folder-status").textContent = text; };
  // The origin's private file system's top has no name.
  const theFolder = (handle) =>
    handle.name ? `the folder ${handle.name}` : "the folder of the page's private storage";
  const capitalised = (text) => text[0].toUpperCase() + text.slice(1);
  const available = typeof window.showDirectoryPicker === "function";

  // The handle lives in the page's storage for the next visit.
  const database = openPageStorage;

  async function keep(handle) {
    const db = await database();
    await new Promise((resolve, reject) => {
      const change = db.transaction("folder", "readwrite");
      if (handle) change.objectStore("folder").put(handle, "chosen");
      else change.objectStore("folder").delete("chosen");
      change.oncomplete = resolve;
      change.onerror = () => reject(change.error);
    });
    db.close();
  }

  async function kept() {
    const db = await database();
    const handle = await new Promise((resolve, reject) => {
      const reading = db.transaction("folder").objectStore("folder").get("chosen");
      reading.onsuccess = () => resolve(reading.result || null);
      reading.onerror = () => reject(reading.error);
    });
    db.close();
    return handle;
  }

  function showChoice() {
    $("forget-folder").hidden = chosen === null;
    say(chosen ? `Files go into ${theFolder(chosen)}.`
               : "Files go to the browser's downloads.");
  }

  async function use(handle) {
    chosen = handle;
    placed = new Map();
    await keep(handle);
    showChoice();
  }

  // Asked again on a later visit, within the click that starts a job.
  async function mayWrite(handle) {
    const mode = { mode: "readwrite" };
    if (typeof handle.queryPermission !== "function") return true;
    if (await handle.queryPermission(mode) === "granted") return true;
    return await handle.requestPermission(mode) === "granted";
  }

  async function fileAt(handle, name) {
    try {
      return await handle.getFileHandle(name);
    } catch (error) {
      if (error.name === "NotFoundError") return null;
      throw error;  // a folder of that name, say: never taken for free
    }
  }

  // Pages of this site at work on one folder at once (two tabs, say) take
  // turns at it, so that what a page has checked of the folder still holds
  // when it acts on it.
  const inTurn = (work) => (navigator.locks ? navigator.locks.request("ravelquist-folder", work)
                                            : work());

  const appeared = (name) => new Error(`${name} appeared in the folder meanwhile`);

  async function notePlaced(handle, name) {
    const file = await (await handle.getFileHandle(name)).getFile();
    placed.set(name, { size: file.size, lastModified: file.lastModified });
  }

  // Whether the folder still holds at `name` the file a job put there.
  async function stillPlaced(handle, name) {
    const seen = placed.get(name);
    const file = seen && await fileAt(handle, name);
    const now = file && await file.getFile();
    return Boolean(now) && now.size === seen.size && now.lastModified === seen.lastModified;
  }

  // The file at `name` in the folder, which must still be the one copied.
  async function asCopied(handle, name) {
    const file = await fileAt(handle, name);
    const seen = copied.get(name);
    const now = file && await file.getFile();
    if (!now || !seen || now.size !== seen.size || now.lastModified !== seen.lastModified) {
      throw new Error(`${name} changed in the folder meanwhile`);
    }
    return file;
  }

  // A writable stream's bytes reach the file only as it closes.
  async function writeInto(file, bytes) {
    const stream = await file.createWritable();
    try {
      await stream.write(bytes);
      await stream.close();
    } catch (error) {
      await stream.abort().catch(() => {});
      throw error;
    }
  }

  async function writeAt(handle, name, bytes) {
    const file = await handle.getFileHandle(name, { create: true });
    try {
      await writeInto(file, bytes);
    } catch (error) {
      await handle.removeEntry(name).catch(() => {});
      throw error;
    }
    return file;
  }

  // The first of the core's part names for `name` that the folder does not
  // hold: one that does may be another page's file still being written.
  async function freePartName(core, handle, name) {
    for (let number = 1; ; ++number) {
      const part = core.ccall("page_folder_part_name", "string", ["string", "number"],
                              [name, number]);
      if (!await fileAt(handle, part)) return part;
    }
  }

  // A new file: written under a part name and moved to its own once its
  // stream has closed, so that its name never holds it half-written. File
  // handles without move() write it under its own name.
  async function makeNew(core, handle, name, bytes) {
    if (await fileAt(handle, name)) throw appeared(name);
    if (typeof FileSystemFileHandle.prototype.move !== "function") {
      await writeAt(handle, name, bytes);
      return;
    }
    const part = await freePartName(core, handle, name);
    const file = await writeAt(handle, part, bytes);
    try {
      if (await fileAt(handle, name)) throw appeared(name);
      await file.move(name);
    } catch (error) {
      await handle.removeEntry(part).catch(() => {});
      throw error;
    }
  }

  async function doStep(core, handle, step) {
    const name = step.name;
    if (step.step === "made") {
      const bytes = core.FS.readFile(`${copyPlace}/${name}`);
      if (!step.replacing) return makeNew(core, handle, name, bytes);
      return writeInto(await asCopied(handle, name), bytes);
    }
    const earlier = await asCopied(handle, name);
    if (step.step === "removed") return handle.removeEntry(name);
    if (await fileAt(handle, step.to)) throw appeared(step.to);
    if (typeof earlier.move === "function") return earlier.move(step.to);
    await makeNew(core, handle, step.to, await earlier.getFile());
    return handle.removeEntry(name);
  }

  // The copy of what concerns this round's cartridge, as the folder holds
  // it now, with the times that dated names are made of.
  async function copy(core) {
    if (!core.FS.analyzePath(copyPlace).exists) core.FS.mkdir(copyPlace);
    for (const name of core.FS.readdir(copyPlace)) {
      if (name !== "." && name !== "..") core.FS.unlink(`${copyPlace}/${name}`);
    }
    copied = new Map();
    for await (const entry of jobFolder.values()) {
      if (entry.kind !== "file") continue;
      if (!core.ccall("page_folder_wants", "number", ["string"], [entry.name])) continue;
      const file = await entry.getFile();
      const path = `${copyPlace}/${entry.name}`;
      core.FS.writeFile(path, new Uint8Array(await file.arrayBuffer()));
      core.FS.utime(path, file.lastModified, file.lastModified);
      copied.set(entry.name, { size: file.size, lastModified: file.lastModified });
    }
    core.FS.chdir(copyPlace);
    core.ccall("page_folder_copied", null, [], []);
  }

  // Before each job: the core works on the copy, or, without a folder it
  // may use, in its own memory file system for the downloads.
  async function beforeJob(core) {
    jobFolder = null;
    if (chosen) {
      try {
        if (await mayWrite(chosen)) {
          jobFolder = chosen;
          await inTurn(() => copy(core));
        } else {
          say(`The page may not write into ${theFolder(chosen)}: ` +
              "files go to the browser's downloads.");
        }
      } catch (error) {
        say(`${capitalised(theFolder(chosen))} could not be read (${error.message}): ` +
            "files go to the browser's downloads.");
        jobFolder = null;
      }
    }
    if (!jobFolder) core.FS.chdir("/");
  }

  // After it: the same changes in the folder, in the core's order; at the
  // first that cannot be done the rest are left, and said.
  async function afterJob(core) {
    if (!jobFolder) return;
    const changes = JSON.parse(core.ccall("page_folder_changes", "string", [], []));
    try {
      await inTurn(async () => {
        for (const step of changes.steps) {
          await doStep(core, jobFolder, step);
          if (step.step !== "made") placed.delete(step.name);
          if (step.step === "made") await notePlaced(jobFolder, step.name);
          if (step.step === "moved") await notePlaced(jobFolder, step.to);
        }
      });
      showChoice();
    } catch (error) {
      say(`Stopped writing into ${theFolder(jobFolder)}: ${error.message}.`);
    }
    if (changes.ring.length) {
      say(`Left in the folder as they were: ${changes.ring.join(", ")}.`);
    }
  }

  // Where the file `name` that the job just ended (or still running) kept
  // is: its path in the core's memory file system, and the folder that job
  // worked on (null: none, and the file is for the downloads).
  function keptAt(name) {
    return { name, into: jobFolder, path: `${jobFolder ? copyPlace : ""}/${name}` };
  }

  // The one way out of a file the core kept (`kept`, from keptAt): whether
  // it is in the chosen folder, where a job put it and nothing changed it
  // since, or, made since, as a new file there that replaces nothing.
  // False: it goes to the downloads.
  async function holds(core, kept) {
    const { name, into } = kept;
    if (!into || into !== chosen) return false;
    if (await stillPlaced(into, name)) return true;
    try {
      await makeNew(core, into, name, core.FS.readFile(kept.path));
      await notePlaced(into, name);
      return true;
    } catch (error) {
      say(`${name} goes to the browser's downloads: ${error.message}.`);
      return false;
    }
  }

  async function choose() {
    try {
      await use(await window.showDirectoryPicker({ id: "ravelquist", mode: "readwrite" }));
    } catch (error) {
      if (error.name !== "AbortError") say(`No folder: ${error.message}.`);
    }
  }

  if (available) {
    $("choose-folder").hidden = false;
    $("choose-folder").addEventListener("click", choose);
    $("forget-folder").addEventListener("click", () => use(null));
    kept().then((handle) => { chosen = handle; showChoice(); },
                (error) => say(`The chosen folder could not be found again: ${error.message}.`));
  }

  // Said when a button offers a file that is in the folder already.
  const tellHeld = (kept) => say(`${kept.name} is in ${theFolder(kept.into)}.`);

  return { beforeJob, afterJob, keptAt, holds, tellHeld, use };
})();

// For tests, which cannot answer the browser's folder chooser: takes a
// directory handle (say the origin's private file system) as the chosen folder.
window.ravelquistUseFolder = (handle) => folder.use(handle);
