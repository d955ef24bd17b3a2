// Where the browser's file handles cannot move (move() came later than the
// rest of the folder calls), the page copies the earlier image to its dated name and
// then removes it: the folder ends as it does with a move.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { strict as assert } from "node:assert";

import { connectSimulated, datedDemoName, folderImages, putFiles } from "./folder_files.mjs";
import { runPageTest } from "./page_driver.mjs";

const sha1 = (bytes) => createHash("sha1").update(bytes).digest("hex");

await runPageTest(async ({ newPage, url, scratch, readerSim }) => {
  execFileSync(readerSim, ["--make-demo", join(scratch, "demo.gb")]);
  const demo = readFileSync(join(scratch, "demo.gb"));
  const earlier = Buffer.alloc(4096, 0x42);

  const page = await newPage();
  await page.addInitScript(() => {
    for (const kind of [FileSystemHandle, FileSystemFileHandle, FileSystemDirectoryHandle]) {
      delete kind.prototype.move;
    }
  });
  await page.goto(url);
  await putFiles(page, { "RAVELQUIST DEMO.gb": earlier });
  assert.equal(await page.evaluate(async () => typeof (await (await navigator.storage
    .getDirectory()).getFileHandle("RAVELQUIST DEMO.gb")).move), "undefined");
  const datedName = await datedDemoName(page);

  await connectSimulated(page);
  await page.click("#dump-rom");
  await page.locator("#dump-rom:enabled").waitFor({ timeout: 30000 });
  assert.deepEqual(await folderImages(page), {
    "RAVELQUIST DEMO.gb": { size: demo.length, sha1: sha1(demo) },
    [datedName]: { size: earlier.length, sha1: sha1(earlier) },
  });
});
