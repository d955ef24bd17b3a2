// Write save and Erase save in the page, against the in-page simulated
// reader, in two pages at once to stay quick. One writes a file and erases
// it: the dialog names the cartridge, the file and its size, the save kept
// first holds what the cartridge held, the read-back's verdict, and a dump
// afterwards gives the file's bytes. The other goes through what must write
// nothing: the file refusals, no header in this round, No, and Stop while the
// dialog is open, then Stop amid an upload.
import { readFileSync, rmSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { strict as assert } from "node:assert";

import { runPageTest } from "./page_driver.mjs";

const SAVE_BYTES = 8192;  // the demo cartridge's save RAM
const TITLE = "RAVELQUIST DEMO";
const BACKUP_NAME = /^RAVELQUIST DEMO\.\d{4}-\d\d-\d\d_\d\d-\d\d-\d\d(_\d+)?\.sav$/;
const UNTOUCHED = "Nothing was sent; the save in the cartridge is untouched.";

// A save no cartridge would hold by chance.
const written = Buffer.alloc(SAVE_BYTES);
for (let at = 0; at < SAVE_BYTES; ++at) written[at] = (at * 7 + (at >> 8)) & 0xff;
const asFile = (name, buffer) => ({ name, mimeType: "application/octet-stream", buffer });

async function connect(page) {
  await page.locator("#connect:enabled").waitFor();
  await page.check("#simulated");
  await page.click("#connect");
  await page.locator("#header li").nth(3).waitFor({ timeout: 20000 });
  await page.locator("#write-save:enabled").waitFor();
}

// Every download of `page`, its bytes kept in `scratch`.
function keepDownloads(page, scratch, prefix) {
  const kept = [];
  page.on("download", async (download) => {
    const entry = { name: download.suggestedFilename() };
    kept.push(entry);
    const path = join(scratch, `${prefix}-${kept.length}`);
    entry.saved = download.saveAs(path).then(() => readFileSync(path));
  });
  return kept;
}

// Clicks `button` and waits for the question; gives what the dialog says.
async function ask(page, button) {
  await page.click(button);
  await page.locator("#write-question[open]").waitFor();
  return {
    asking: await page.locator("#write-asking").textContent(),
    warning: await page.locator("#write-warning").textContent(),
    facts: await page.locator("#write-facts").evaluate((list) =>
      [...list.querySelectorAll("dt")].map((term) =>
        [term.textContent, term.nextElementSibling.textContent])),
    focused: await page.evaluate(() => document.activeElement.id),
  };
}

// Waits for the job and the next round's header, and gives the job's lines.
async function linesAfter(page, text, timeout = 30000) {
  await page.locator("#lines", { hasText: text }).waitFor({ timeout });
  await page.locator("#write-save:enabled").waitFor({ timeout: 20000 });
  return page.locator("#lines").textContent();
}

async function writeAndErase(page, scratch) {
  await connect(page);
  const downloads = keepDownloads(page, scratch, "writes");

  await page.setInputFiles("#save-file", asFile("written.sav", written));
  assert.deepEqual(await ask(page, "#write-save"), {
    asking: "Going to write to RAM from written.sav...",
    warning: "*** This will erase the save game from your Gameboy Cartridge ***",
    facts: [["Cartridge", TITLE], ["File", "written.sav"], ["Size", `${SAVE_BYTES} bytes`]],
    focused: "write-no",
  });
  await page.click("#write-yes");
  let lines = await linesAfter(page, "Read back", 60000);
  assert.match(lines, /Writing to RAM from written\.sav\.\.\. \nRead back: the cartridge holds the save byte for byte\.\n$/);
  // What the simulator's cartridge held before: its save RAM fresh, 0xFF.
  assert.equal(downloads.length, 1);
  assert.match(downloads[0].name, BACKUP_NAME);
  assert.match(lines, new RegExp(`The cartridge's save is kept in ${downloads[0].name.replace(/\./g, "\\.")}\\.`));
  assert.deepEqual(await downloads[0].saved, Buffer.alloc(SAVE_BYTES, 0xff));

  // The cartridge's save is now the file's.
  await page.click("#dump-save");
  await page.locator("#write-save:enabled").waitFor({ timeout: 30000 });
  assert.equal(downloads.length, 2);
  assert.equal(downloads[1].name, `${TITLE}.sav`);
  assert.deepEqual(await downloads[1].saved, written);

  assert.deepEqual(await ask(page, "#erase-save"), {
    asking: `Going to fill the save RAM with ${SAVE_BYTES} bytes of 0xFF...`,
    warning: "*** This will erase the save game from your Gameboy Cartridge ***",
    facts: [["Cartridge", TITLE]],
    focused: "write-no",
  });
  await page.click("#write-yes");
  lines = await linesAfter(page, "Read back", 60000);
  assert.match(lines, /Erasing the save RAM\.\.\. \nRead back: the cartridge holds the save byte for byte\.\n$/);
  // The save kept before the erase is the one written before it.
  assert.equal(downloads.length, 3);
  assert.match(downloads[2].name, BACKUP_NAME);
  assert.deepEqual(await downloads[2].saved, written);
}

async function writeNothingThenStop(page, scratch) {
  await connect(page);
  const downloads = keepDownloads(page, scratch, "refusals");

  // The file's refusals, before anything is asked or sent.
  const gone = join(scratch, "gone.sav");
  writeFileSync(gone, written);
  const refusals = [
    [asFile("empty.sav", Buffer.alloc(0)), "Can not read empty.sav: the file is empty."],
    [asFile("huge.sav", Buffer.alloc(8 * 1024 * 1024 + 1)),
     "Can not read huge.sav: it is larger than 8 MiB, more than any cartridge holds."],
    [gone, "Can not read gone.sav: No such file or directory."],
  ];
  for (const [file, refusal] of refusals) {
    await page.setInputFiles("#save-file", file);
    if (file === gone) {
      // Picked (the browser takes the file's size then), then gone from the disk.
      await page.locator("#save-file").evaluate((input) => input.files[0].size);
      rmSync(gone);
    }
    await page.click("#write-save");
    assert.equal(await linesAfter(page, "Can not read"), `${refusal} ${UNTOUCHED}\n`);
  }

  // Stop amid the header's read after a job: this round has no header, so
  // the next write is refused; the read after it brings the header back.
  await page.setInputFiles("#save-file", asFile("empty.sav", Buffer.alloc(0)));
  await page.click("#write-save");
  await page.locator("#lines", { hasText: "Can not read" }).waitFor();
  await page.click("#stop");
  await page.locator("#lines", { hasText: "Interrupted while waiting for the cartridge's header" })
    .waitFor({ timeout: 10000 });
  await page.setInputFiles("#save-file", asFile("written.sav", written));
  await page.locator("#write-save:enabled").waitFor();
  await page.click("#write-save");
  assert.equal(await linesAfter(page, "No header came"),
               "No header came from the reader, so it is not clear which cartridge is in it. " +
               "Nothing was sent.\n");
  assert.equal(await page.locator("#header li").first().textContent(), `Game title... ${TITLE}`);

  // No (Escape), and Stop while the dialog is open: nothing is read or sent.
  await ask(page, "#write-save");
  await page.keyboard.press("Escape");
  assert.equal(await linesAfter(page, "Aborted."), "Aborted.\n");
  await ask(page, "#write-save");
  await page.click("#stop");
  assert.equal(await linesAfter(page, "Interrupted"),
               "Interrupted: nothing was sent; the save in the cartridge is untouched.\n");
  assert.equal(await page.locator("#write-question").getAttribute("open"), null);
  assert.deepEqual(downloads, []);

  // Stop amid the upload: the save was kept first, the console's outcome.
  await ask(page, "#write-save");
  await page.click("#write-yes");
  await page.locator("#lines", { hasText: "Writing to RAM from written.sav..." })
    .waitFor({ timeout: 20000 });
  await page.locator("#progress", { hasText: "KiB" }).waitFor();
  await page.click("#stop");
  const lines = await linesAfter(page, "Interrupted");
  assert.match(lines, /Writing to RAM from written\.sav\.\.\. \nInterrupted after \d+ bytes: the save in the cartridge is now partly written\. Write it again before you play\.\n$/);
  assert.equal(downloads.length, 1);
  assert.match(downloads[0].name, BACKUP_NAME);
}

await runPageTest(async ({ page, newPage, url, scratch }) => {
  const other = await newPage();
  await other.goto(url);
  await Promise.all([writeAndErase(page, scratch), writeNothingThenStop(other, scratch)]);
});
