// Two pages of the site (two tabs) on one folder at once, each dumping the
// same cartridge: neither replaces nor moves the other's files. The earlier
// image of other bytes ends under its dated name, one page's image takes the
// image's name, and the other's, whose folder changed meanwhile, comes as a
// download with the same bytes; no part is left.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { strict as assert } from "node:assert";

import { connectSimulated, datedDemoName, folderFiles, folderImages, putFiles }
  from "./folder_files.mjs";
import { runPageTest } from "./page_driver.mjs";

const sha1 = (bytes) => createHash("sha1").update(bytes).digest("hex");

await runPageTest(async ({ page, url, scratch, readerSim }) => {
  execFileSync(readerSim, ["--make-demo", join(scratch, "demo.gb")]);
  const demo = readFileSync(join(scratch, "demo.gb"));
  const earlier = Buffer.alloc(4096, 0x42);
  await putFiles(page, { "RAVELQUIST DEMO.gb": earlier });
  const datedName = await datedDemoName(page);

  // The second tab shares the first's storage, and so its folder.
  const other = await page.context().newPage();
  await other.goto(url);
  await other.locator("#folder-status", { hasText: "Files go into the folder" }).waitFor();
  const tabs = [page, other];
  const downloads = [];
  for (const [at, tab] of tabs.entries()) {
    tab.on("download", (download) => {
      const saved = join(scratch, `tab${at}.gb`);
      downloads.push(download.saveAs(saved).then(() => ({
        name: download.suggestedFilename(), sha1: sha1(readFileSync(saved)) })));
    });
    await connectSimulated(tab);
  }

  await Promise.all(tabs.map((tab) => tab.click("#dump-rom")));
  await Promise.all(tabs.map((tab) => tab.locator("#dump-rom:enabled").waitFor({ timeout: 30000 })));

  assert.deepEqual(await folderImages(page), {
    "RAVELQUIST DEMO.gb": { size: demo.length, sha1: sha1(demo) },
    [datedName]: { size: earlier.length, sha1: sha1(earlier) },
  });
  assert.deepEqual(await Promise.all(downloads), [{ name: "RAVELQUIST DEMO.gb", sha1: sha1(demo) }]);
  assert.deepEqual(Object.keys(await folderFiles(page)).filter((name) => name.includes(".part")),
                   []);
});
