// Around the copy of the folder's files that each job begins with: a dump
// that may not write into the folder keeps its files for the downloads, and
// its report's button downloads the report even once a later job may write
// there again; a Stop pressed while the folder's files are being copied
// stops the dump at once, and the folder is left as it was.
import { strict as assert } from "node:assert";

import { connectSimulated, folderFiles, putFiles } from "./folder_files.mjs";
import { runPageTest } from "./page_driver.mjs";

await runPageTest(async ({ page }) => {
  await putFiles(page, { "RAVELQUIST DEMO.gb": Buffer.alloc(4096, 0x42) });
  const before = await folderFiles(page);
  // Each job asks again; the answers given in turn, then "granted".
  await page.evaluate(() => {
    window.permissionAnswers = [];
    FileSystemDirectoryHandle.prototype.queryPermission = async () => "prompt";
    FileSystemDirectoryHandle.prototype.requestPermission =
      async () => window.permissionAnswers.shift() || "granted";
  });
  await connectSimulated(page);

  // Refused for the dump, granted for the header's read after it.
  await page.evaluate(() => { window.permissionAnswers = ["denied"]; });
  const [image] = await Promise.all([page.waitForEvent("download", { timeout: 30000 }),
                                     page.click("#dump-rom")]);
  assert.equal(image.suggestedFilename(), "RAVELQUIST DEMO.gb");
  assert.equal(await page.locator("#folder-status").textContent(),
               "The page may not write into the folder of the page's private storage: " +
               "files go to the browser's downloads.");
  await page.locator("#dump-rom:enabled").waitFor({ timeout: 30000 });
  assert.equal(await page.evaluate(() => window.permissionAnswers.length), 0);
  const [report] = await Promise.all([
    page.waitForEvent("download", { timeout: 10000 }),
    page.locator("#results button", { hasText: "RAVELQUIST DEMO.gb.txt" }).click()]);
  assert.equal(report.suggestedFilename(), "RAVELQUIST DEMO.gb.txt");
  assert.deepEqual(await folderFiles(page), before);

  // A Stop while the copy waits on the folder's file.
  await page.evaluate(() => {
    const getFile = FileSystemFileHandle.prototype.getFile;
    window.copyHold = new Promise((resolve) => { window.releaseCopy = resolve; });
    FileSystemFileHandle.prototype.getFile = async function () {
      if (window.copyHold) {
        window.copyHeld = true;
        await window.copyHold;
      }
      return getFile.call(this);
    };
  });
  await page.click("#dump-rom");
  await page.waitForFunction(() => window.copyHeld, null, { timeout: 10000 });
  await page.click("#stop");
  await page.evaluate(() => { window.copyHold = null; window.releaseCopy(); });
  await page.locator("#dump-rom:enabled").waitFor({ timeout: 30000 });
  assert.match(await page.locator("#lines").textContent(),
               /Interrupted: the dump was stopped and not saved/);
  assert.deepEqual(await folderFiles(page), before);
});
