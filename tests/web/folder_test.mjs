// A folder of one's own, the origin's private file system standing in for
// the one the chooser gives: a dump lands there with the simulator's bytes
// and keeps an earlier image of other bytes under its dated name; a second
// one of the same bytes changes nothing; on the next visit the folder is
// still chosen, and an untrusted dump sits beside as .bad, the image intact;
// no .part is ever left and nothing else in the folder is touched; a file
// that appears meanwhile is never replaced (the image is a download then),
// and without the folder the image is a download again.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { strict as assert } from "node:assert";

import { runPageTest } from "./page_driver.mjs";

const sha1 = (bytes) => createHash("sha1").update(bytes).digest("hex");

// The files of the folder, or of the folder `inner` in it: name -> { size, sha1 }.
const folderFiles = (page, inner = "") => page.evaluate(async (inner) => {
  const hex = (buffer) => [...new Uint8Array(buffer)]
    .map((byte) => byte.toString(16).padStart(2, "0")).join("");
  const root = await navigator.storage.getDirectory();
  const files = {};
  for await (const entry of (inner ? await root.getDirectoryHandle(inner) : root).values()) {
    if (entry.kind !== "file") continue;
    const file = await entry.getFile();
    const digest = await crypto.subtle.digest("SHA-1", await file.arrayBuffer());
    files[entry.name] = { size: file.size, sha1: hex(digest) };
  }
  return files;
}, inner);

await runPageTest(async ({ page, scratch, readerSim }) => {
  execFileSync(readerSim, ["--make-demo", join(scratch, "demo.gb")]);
  const demo = readFileSync(join(scratch, "demo.gb"));
  const earlier = Buffer.alloc(4096, 0x42);
  const notes = Buffer.from("the user's own\n");

  // An earlier image of other bytes and a file of the user's, then the folder
  // as the page's; the dated name is that of the earlier image's last change,
  // in the page's local time.
  const datedName = await page.evaluate(async ([earlier, notes]) => {
    const root = await navigator.storage.getDirectory();
    for (const [name, bytes] of [["RAVELQUIST DEMO.gb", earlier], ["notes.txt", notes]]) {
      const stream = await (await root.getFileHandle(name, { create: true })).createWritable();
      await stream.write(new Uint8Array(bytes));
      await stream.close();
    }
    await window.ravelquistUseFolder(root);
    const changed = new Date((await (await root.getFileHandle("RAVELQUIST DEMO.gb")).getFile())
      .lastModified);
    const two = (number) => String(number).padStart(2, "0");
    return `RAVELQUIST DEMO.${changed.getFullYear()}-${two(changed.getMonth() + 1)}-` +
           `${two(changed.getDate())}_${two(changed.getHours())}-${two(changed.getMinutes())}-` +
           `${two(changed.getSeconds())}.gb`;
  }, [[...earlier], [...notes]]);
  await page.locator("#folder-status", { hasText: "Files go into the folder" }).waitFor();

  const downloads = [];
  page.on("download", (download) => downloads.push(download.suggestedFilename()));
  const headerLines = page.locator("#header li");
  const connect = async (fault) => {
    await page.locator("#connect:enabled").waitFor();
    await page.check("#simulated");
    await page.selectOption("#fault", fault);
    await page.click("#connect");
    await headerLines.nth(3).waitFor({ timeout: 20000 });
    await page.locator("#dump-rom:enabled").waitFor();
  };
  const dumpRom = async () => {
    await page.click("#dump-rom");
    await page.locator("#dump-rom:enabled").waitFor({ timeout: 30000 });
  };
  const expected = {
    "RAVELQUIST DEMO.gb": { size: demo.length, sha1: sha1(demo) },
    [datedName]: { size: earlier.length, sha1: sha1(earlier) },
    "notes.txt": { size: notes.length, sha1: sha1(notes) },
  };

  await connect("0");
  await dumpRom();
  assert.match(await page.locator("#lines").textContent(),
               new RegExp(`The earlier RAVELQUIST DEMO\\.gb holds other bytes, so it is kept as ` +
                          `${datedName.replaceAll(".", "\\.")}\\.`));
  assert.deepEqual(await folderFiles(page), expected);

  // The same bytes again: the image is the one it was, and no dated copy more.
  await dumpRom();
  assert.deepEqual(await folderFiles(page), expected);
  assert.deepEqual(downloads, []);

  // The next visit: the folder is still the page's; a reader unplugged amid
  // the dump leaves what came beside the trusted image.
  await page.reload();
  await page.locator("#folder-status", { hasText: "Files go into the folder" }).waitFor();
  await connect("32768");
  await page.click("#dump-rom");
  await page.locator("#connect:enabled").waitFor({ timeout: 30000 });
  assert.match(await page.locator("#lines").textContent(),
               /This dump can not be trusted, so the earlier RAVELQUIST DEMO\.gb is left as it was; what was received is in RAVELQUIST DEMO\.gb\.bad\./);
  assert.deepEqual(await folderFiles(page), {
    ...expected,
    "RAVELQUIST DEMO.gb.bad": { size: 32768, sha1: sha1(demo.subarray(0, 32768)) },
  });
  assert.deepEqual(downloads, []);

  // A file that appears in the folder while the dump runs is not replaced:
  // the image goes to the downloads instead.
  await connect("0");
  await page.evaluate(async () => window.ravelquistUseFolder(
    await (await navigator.storage.getDirectory()).getDirectoryHandle("other", { create: true })));
  await page.click("#dump-rom");
  await page.locator("#progress", { hasText: "KiB" }).waitFor();
  const downloaded = page.waitForEvent("download", { timeout: 30000 });
  await page.evaluate(async (notes) => {
    const other = await (await navigator.storage.getDirectory()).getDirectoryHandle("other");
    const stream = await (await other.getFileHandle("RAVELQUIST DEMO.gb", { create: true }))
      .createWritable();
    await stream.write(new Uint8Array(notes));
    await stream.close();
  }, [...notes]);
  const download = await downloaded;
  assert.equal(download.suggestedFilename(), "RAVELQUIST DEMO.gb");
  await download.saveAs(join(scratch, "download.gb"));
  assert.equal(sha1(readFileSync(join(scratch, "download.gb"))), sha1(demo));
  assert.match(await page.locator("#folder-status").textContent(),
               /RAVELQUIST DEMO\.gb appeared in the folder meanwhile/);
  assert.deepEqual(await folderFiles(page, "other"),
                   { "RAVELQUIST DEMO.gb": { size: notes.length, sha1: sha1(notes) } });

  // Without a folder, the browser's downloads again.
  await page.locator("#dump-rom:enabled").waitFor({ timeout: 30000 });
  await page.click("#forget-folder");
  await page.locator("#folder-status", { hasText: "Files go to the browser's downloads." })
    .waitFor();
  const [plain] = await Promise.all([page.waitForEvent("download", { timeout: 30000 }),
                                     page.click("#dump-rom")]);
  assert.equal(plain.suggestedFilename(), "RAVELQUIST DEMO.gb");
  assert.deepEqual(await folderFiles(page, "other"),
                   { "RAVELQUIST DEMO.gb": { size: notes.length, sha1: sha1(notes) } });
});
