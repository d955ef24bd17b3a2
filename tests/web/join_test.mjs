// Where the page's parts meet, with a folder chosen (the origin's private
// file system), in two pages at once to stay quick. One writes a save: the
// save kept first lands in the folder under its dated name and nothing is
// downloaded, and a write refused, declined or stopped at the question
// leaves the folder as it was; lists picked amid a dump into the folder are
// loaded once it is done. The other dumps a camera's save: the gallery
// shows its photos from a copy of its own, so that no picture and no folder
// of pictures lands in the folder; its report's and JSON's buttons download
// nothing, the files being in the folder, which the folder's line says; and
// the next job's copy of the folder still works.
import { strict as assert } from "node:assert";

import { connectSimulated, folderFiles, putFiles } from "./folder_files.mjs";
import { runPageTest } from "./page_driver.mjs";

const SAVE_BYTES = 8192;  // the demo cartridge's save RAM
const BACKUP_NAME = /^RAVELQUIST DEMO\.\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.sav$/;
const notes = Buffer.from("the user's own\n");
const asFile = (name, buffer) => ({ name, mimeType: "application/octet-stream", buffer });

function keepDownloadNames(page) {
  const names = [];
  page.on("download", (download) => names.push(download.suggestedFilename()));
  return names;
}

// Every entry at the folder's top, folders too: name -> "file" or "directory".
const folderEntries = (page) => page.evaluate(async () => {
  const entries = {};
  for await (const entry of (await navigator.storage.getDirectory()).values()) {
    entries[entry.name] = entry.kind;
  }
  return entries;
});

const sha1Of = (page, bytes) => page.evaluate(async (bytes) =>
  [...new Uint8Array(await crypto.subtle.digest("SHA-1", new Uint8Array(bytes)))]
    .map((byte) => byte.toString(16).padStart(2, "0")).join(""), [...bytes]);

async function writeIntoFolder(page) {
  await putFiles(page, { "notes.txt": notes });
  await connectSimulated(page);
  const downloads = keepDownloadNames(page);
  const written = Buffer.alloc(SAVE_BYTES, 0x5a);
  const jobEnds = async (text) => {
    await page.locator("#lines", { hasText: text }).waitFor({ timeout: 60000 });
    await page.locator("#write-save:enabled").waitFor({ timeout: 20000 });
  };

  await page.setInputFiles("#save-file", asFile("written.sav", written));
  await page.click("#write-save");
  await page.click("#write-question[open] #write-yes");
  await jobEnds("Read back: the cartridge holds the save byte for byte.");
  const files = await folderFiles(page);
  const backups = Object.keys(files).filter((name) => BACKUP_NAME.test(name));
  assert.equal(backups.length, 1, Object.keys(files).join(", "));
  assert.match(await page.locator("#lines").textContent(),
               new RegExp(`The cartridge's save is kept in ${backups[0].replace(/\./g, "\\.")}\\.`));
  // What the simulator's cartridge held before: its save RAM fresh, 0xFF.
  assert.deepEqual(files, {
    "notes.txt": { size: notes.length, sha1: await sha1Of(page, notes) },
    [backups[0]]: { size: SAVE_BYTES, sha1: await sha1Of(page, Buffer.alloc(SAVE_BYTES, 0xff)) },
  });
  assert.match(await page.locator("#folder-status").textContent(), /^Files go into the folder/);

  // Refused, declined and stopped at the question: nothing kept, nothing moved.
  const unwritten = [
    ["Can not read empty.sav: the file is empty.", async () => {
      await page.setInputFiles("#save-file", asFile("empty.sav", Buffer.alloc(0)));
      await page.click("#write-save");
    }],
    ["Aborted.", async () => {
      await page.setInputFiles("#save-file", asFile("written.sav", written));
      await page.click("#write-save");
      await page.click("#write-question[open] #write-no");
    }],
    ["Interrupted: nothing was sent", async () => {
      await page.click("#write-save");
      await page.locator("#write-question[open]").waitFor();
      await page.click("#stop");
    }],
  ];
  for (const [line, write] of unwritten) {
    await write();
    await jobEnds(line);
    assert.deepEqual(await folderFiles(page), files, line);
  }
  assert.deepEqual(downloads, []);

  // Lists picked amid a dump are loaded once the page has put its files into
  // the folder, and the page goes on.
  await page.click("#dump-rom");
  await page.locator("#progress", { hasText: "KiB" }).waitFor();
  await page.setInputFiles("#lists", asFile("other.dat", Buffer.from(
    'game (\n\tname "Another Game"\n\trom ( name "other.gb" size 32768 crc 12345678 ' +
    'sha1 0123456789abcdef0123456789abcdef01234567 )\n)\n')));
  await page.locator("#list-lines li").first().waitFor({ timeout: 30000 });
  await page.locator("#dump-rom:enabled").waitFor({ timeout: 30000 });
  assert.ok("RAVELQUIST DEMO.gb" in await folderFiles(page));
  assert.deepEqual(downloads, []);
}

async function cameraIntoFolder(page) {
  await putFiles(page, {});
  await connectSimulated(page, "works", "camera");
  const downloads = keepDownloadNames(page);
  const jobEnds = () => page.locator("#dump-save:enabled").waitFor({ timeout: 30000 });

  await page.click("#dump-save");
  await jobEnds();
  await page.locator("#gallery-pictures li img").first().waitFor();
  const shown = await page.locator("#gallery-pictures li").count();
  assert.ok(shown > 1, `${shown} pictures`);
  const entries = await folderEntries(page);
  const saves = Object.keys(entries).filter((name) => name.endsWith(".sav"));
  assert.equal(saves.length, 1, Object.keys(entries).join(", "));
  // The save and its report and JSON, as files; no picture and no folder.
  assert.deepEqual(entries, { [saves[0]]: "file", [`${saves[0]}.txt`]: "file",
                              [`${saves[0]}.json`]: "file" });
  // Other options make the pictures again, still beside the gallery's copy.
  await page.selectOption("#gallery-palette", "green");
  await page.locator("#gallery-pictures li").nth(shown - 1).waitFor();
  assert.deepEqual(await folderEntries(page), entries);

  // The report's and the JSON's buttons after the header's read: the files
  // are in the folder already, and no download (the last check sees one).
  for (const name of [`${saves[0]}.txt`, `${saves[0]}.json`]) {
    await page.locator("#results button", { hasText: name }).click();
    await page.locator("#folder-status", {
      hasText: `${name} is in the folder of the page's private storage.` }).waitFor();
  }

  // The next job copies the folder's files as before: the ROM lands there too.
  await page.click("#dump-rom");
  await jobEnds();
  assert.match(await page.locator("#folder-status").textContent(), /^Files go into the folder/);
  const after = await folderEntries(page);
  assert.ok(Object.values(after).every((kind) => kind === "file"), Object.keys(after).join(", "));
  assert.equal(Object.keys(after).filter((name) => name.endsWith(".gb")).length, 1);
  assert.deepEqual(downloads, []);
}

await runPageTest(async ({ page, newPage, url }) => {
  const other = await newPage();
  await other.goto(url);
  await Promise.all([writeIntoFolder(page), cameraIntoFolder(other)]);
});
