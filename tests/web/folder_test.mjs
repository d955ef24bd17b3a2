// A folder of one's own, the origin's private file system standing in for
// the one the chooser gives: a dump lands there with the simulator's bytes
// and keeps an earlier image of other bytes under its dated name; a second
// one of the same bytes changes nothing; on the next visit the folder is
// still chosen, and an untrusted dump sits beside as .bad, the image intact;
// no .part is ever left and nothing else in the folder is touched; a file
// that appears meanwhile is never replaced (the image is a download then),
// and without the folder the image is a download again. A page cut off
// while it writes a new image leaves no file under the image's name, only
// its part, which the next dump's writing removes as a leftover.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { strict as assert } from "node:assert";

import { connectSimulated, datedDemoName, folderFiles, folderImages, putFiles } from "./folder_files.mjs";
import { runPageTest } from "./page_driver.mjs";

const sha1 = (bytes) => createHash("sha1").update(bytes).digest("hex");

await runPageTest(async ({ page, scratch, readerSim }) => {
  execFileSync(readerSim, ["--make-demo", join(scratch, "demo.gb")]);
  const demo = readFileSync(join(scratch, "demo.gb"));
  const earlier = Buffer.alloc(4096, 0x42);
  const notes = Buffer.from("the user's own\n");

  // An earlier image of other bytes and a file of the user's, then the folder
  // as the page's; the dated name is that of the earlier image's last change,
  // in the page's local time.
  await putFiles(page, { "RAVELQUIST DEMO.gb": earlier, "notes.txt": notes });
  const datedName = await datedDemoName(page);
  await page.locator("#folder-status", { hasText: "Files go into the folder" }).waitFor();

  const downloads = [];
  page.on("download", (download) => downloads.push(download.suggestedFilename()));
  const dumpRom = async () => {
    await page.click("#dump-rom");
    await page.locator("#dump-rom:enabled").waitFor({ timeout: 30000 });
  };
  const expected = {
    "RAVELQUIST DEMO.gb": { size: demo.length, sha1: sha1(demo) },
    [datedName]: { size: earlier.length, sha1: sha1(earlier) },
    "notes.txt": { size: notes.length, sha1: sha1(notes) },
  };

  await connectSimulated(page, "works");
  await dumpRom();
  assert.ok((await page.locator("#lines").textContent()).includes(
    `The earlier RAVELQUIST DEMO.gb holds other bytes, so it is kept as ${datedName}.`));
  assert.deepEqual(await folderImages(page), expected);
  const kept = Object.keys(await folderFiles(page));
  assert.ok(kept.includes("RAVELQUIST DEMO.gb.txt") && kept.includes("RAVELQUIST DEMO.gb.json"));

  // The same bytes again: the image is the one it was, and no dated copy more.
  await dumpRom();
  assert.deepEqual(await folderImages(page), expected);
  assert.deepEqual(downloads, []);

  // The next visit: the folder is still the page's; a reader unplugged amid
  // the dump leaves what came beside the trusted image.
  await page.reload();
  await page.locator("#folder-status", { hasText: "Files go into the folder" }).waitFor();
  await connectSimulated(page, "unplug");
  await page.click("#dump-rom");
  await page.locator("#connect:enabled").waitFor({ timeout: 30000 });
  assert.match(await page.locator("#lines").textContent(),
               /This dump can not be trusted, so the earlier RAVELQUIST DEMO\.gb is left as it was; what was received is in RAVELQUIST DEMO\.gb\.bad\./);
  assert.deepEqual(await folderImages(page), {
    ...expected,
    "RAVELQUIST DEMO.gb.bad": { size: 32768, sha1: sha1(demo.subarray(0, 32768)) },
  });
  assert.deepEqual(downloads, []);

  // A file that appears in the folder while the dump runs is not replaced:
  // the image goes to the downloads instead.
  await connectSimulated(page, "works");
  await page.evaluate(async () => window.ravelquistUseFolder(
    await (await navigator.storage.getDirectory()).getDirectoryHandle("other", { create: true })));
  await page.click("#dump-rom");
  await page.locator("#progress", { hasText: "KiB" }).waitFor();
  const downloaded = page.waitForEvent("download", { timeout: 30000 });
  await putFiles(page, { "RAVELQUIST DEMO.gb": notes }, "other");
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

  // Cut off amid the new image's writing: its stream never closes.
  await page.evaluate(async () => {
    const create = FileSystemFileHandle.prototype.createWritable;
    FileSystemFileHandle.prototype.createWritable = async function (...options) {
      const stream = await create.apply(this, options);
      if (/^RAVELQUIST DEMO\.gb(\.part)?$/.test(this.name)) {
        stream.close = () => { window.imageWriteHeld = true; return new Promise(() => {}); };
      }
      return stream;
    };
    await window.ravelquistUseFolder(
      await (await navigator.storage.getDirectory()).getDirectoryHandle("cut", { create: true }));
  });
  await page.locator("#dump-rom:enabled").waitFor({ timeout: 30000 });
  await page.click("#dump-rom");
  await page.waitForFunction(() => window.imageWriteHeld, null, { timeout: 30000 });
  // (Beside it, the browser's swap file for the open stream.)
  const cut = Object.keys(await folderFiles(page, "cut"));
  assert.ok(cut.includes("RAVELQUIST DEMO.gb.part") && !cut.includes("RAVELQUIST DEMO.gb"),
            cut.join(", "));
  await page.reload();
  await page.locator("#folder-status", { hasText: "Files go into the folder cut." }).waitFor();
  await connectSimulated(page, "works");
  await dumpRom();
  assert.ok((await page.locator("#lines").textContent()).includes(
    "Removed the leftover RAVELQUIST DEMO.gb.part: no running program held it."));
  assert.deepEqual(await folderImages(page, "cut"),
                   { "RAVELQUIST DEMO.gb": { size: demo.length, sha1: sha1(demo) } });
});
