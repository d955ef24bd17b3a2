// Image files checked against the kept lists without a reader: the
// console's verify lines and summary for the same files and list, names
// with markup shown as text, nothing left in the core's memory; on a page
// without Web Serial too, amid a dump of the simulated reader.
import { execFileSync, spawnSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { strict as assert } from "node:assert";

import { runPageTest } from "./page_driver.mjs";

const CRC32 = "import sys, zlib; print('%08x' % zlib.crc32(open(sys.argv[1], 'rb').read()))";
const crcOf = (file) => execFileSync("python3", ["-c", CRC32, file]).toString().trim();
const sha1Of = (bytes) => createHash("sha1").update(bytes).digest("hex");

const romEntry = (game, bytes, crc, sha1) =>
  `game (\n\tname "${game}"\n\trom ( name "demo.gb" size ${bytes} crc ${crc} sha1 ${sha1} )\n)\n`;

// `ravelquist verify NAME...` in `folder`, whose *.dat it loads: its lines.
function consoleVerify(program, folder, names) {
  const run = spawnSync(program, ["verify", ...names], { cwd: folder, encoding: "utf8" });
  assert.equal(run.error, undefined);
  return run.stdout.split("\n").filter((line) => line);
}

// Picks the list on `page` once the page has loaded the lists it keeps.
async function pickList(page, list) {
  await page.locator("#lists:enabled").waitFor({ timeout: 20000 });
  assert.equal(await page.isDisabled("#check-images"), true);
  await page.setInputFiles("#lists", { name: "demo.dat", mimeType: "text/plain",
                                       buffer: Buffer.from(list) });
  await page.locator("#check-images:enabled").waitFor();
}

// Chooses `files` to check and gives the lines the page shows for them,
// once it shows `summary`.
async function checkedLines(page, files, summary) {
  await page.setInputFiles("#check-images", files);
  await page.locator("#checked-lines li", { hasText: summary }).waitFor({ timeout: 20000 });
  return page.locator("#checked-lines li").allTextContents();
}

const checkedFolderGone = (page) =>
  page.evaluate(() => !core.FS.analyzePath("/checked").exists);

await runPageTest(async ({ page, newPage, url, scratch, readerSim }) => {
  const program = process.argv[4];
  const folder = join(scratch, "images");
  mkdirSync(folder);
  const demoFile = join(folder, "demo.gb");
  execFileSync(readerSim, ["--make-demo", demoFile]);
  const demo = readFileSync(demoFile);

  // One of each kind the summary counts: the demo, a copy whose CRC32 the
  // list has under another SHA-1, a copy the list does not know, a file too
  // small for a header; names with markup and out of order.
  const altered = Buffer.from(demo);
  altered[0x4000] ^= 0xff;
  const unknown = Buffer.from(demo);
  unknown[0x4001] ^= 0xff;
  const files = [
    { name: "notes.gb", buffer: Buffer.from("abc") },
    { name: "<b>unknown.gb", buffer: unknown },
    { name: "demo.gb", buffer: demo },
    { name: "altered<i>.gbc", buffer: altered },
  ];
  for (const { name, buffer } of files) writeFileSync(join(folder, name), buffer);
  const list = romEntry("Demo", demo.length, crcOf(demoFile), sha1Of(demo)) +
    romEntry("Altered Demo", altered.length, crcOf(join(folder, "altered<i>.gbc")),
             "0123456789abcdef0123456789abcdef01234567");
  writeFileSync(join(folder, "demo.dat"), list);
  const names = files.map((file) => file.name).sort();
  const expected = consoleVerify(program, folder, names);
  assert.equal(expected.length, files.length + 1);
  assert.equal(expected.at(-1),
               "4 images: 1 verified, 1 bad or differing, 1 not in the lists, 1 not an image.");
  assert.ok(expected.some((line) => line.startsWith("<b>unknown.gb: Not in the known-good lists")));

  // The lists' page, Web Serial or not: the console's lines, as text, sorted as it sorts a folder.
  await pickList(page, list);
  const asChosen = files.map(({ name, buffer }) => ({ name, mimeType: "application/octet-stream",
                                                      buffer }));
  assert.deepEqual(await checkedLines(page, asChosen, expected.at(-1)), expected);
  assert.equal(await page.locator("#checked-lines b, #checked-lines i").count(), 0);
  assert.equal(await checkedFolderGone(page), true);

  // Its input emptied, so that the browser tells the same files chosen again;
  // the next check's lines in place of the last's.
  assert.equal(await page.inputValue("#check-images"), "");
  const demoAgain = consoleVerify(program, folder, ["demo.gb"]);
  assert.equal(demoAgain.at(-1), "1 image: 1 verified.");
  assert.deepEqual(await checkedLines(page, asChosen[2], demoAgain.at(-1)), demoAgain);

  // Without Web Serial, amid a dump of the simulated reader: the check waits
  // for the dump, which keeps its own folder and file.
  const noSerial = await newPage();
  await noSerial.addInitScript(() => { delete Navigator.prototype.serial; });
  await noSerial.goto(url);
  await noSerial.locator("#no-serial").waitFor();
  await pickList(noSerial, list);
  await noSerial.click("#connect");
  await noSerial.locator("#header li").nth(3).waitFor({ timeout: 20000 });
  const dumped = noSerial.waitForEvent("download", { timeout: 30000 });
  await noSerial.click("#dump-rom");
  await noSerial.locator("#progress", { hasText: "KiB" }).waitFor();
  const checked = checkedLines(noSerial, asChosen, expected.at(-1));
  const download = await dumped;
  assert.equal(download.suggestedFilename(), "RAVELQUIST DEMO.gb");
  const image = join(scratch, "dumped.gb");
  await download.saveAs(image);
  assert.equal(sha1Of(readFileSync(image)), sha1Of(demo));
  assert.deepEqual(await checked, expected);
  assert.equal(await checkedFolderGone(noSerial), true);
});
