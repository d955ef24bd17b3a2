// The camera's gallery in Debian's chromium, headless: a save that is no
// camera's refused with the console's line; a save dumped from the
// simulated camera shown in album order, and the same save opened from
// disk with other palette and scale and the deleted photos; each picture the
// page offers byte for byte what the native `ravelquist photos` writes for
// the same save and options, and its lines the same.
// Usage: node gallery_test.mjs SITE READER_SIM PROGRAM
import { spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, readdirSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { strict as assert } from "node:assert";

import { runPageTest } from "./page_driver.mjs";

const program = process.argv[4];

// `ravelquist photos SAVE ARGS... -o gallery` in a folder of its own, as
// the page runs it: what it printed, and the pictures it wrote.
function nativePhotos(folder, save, args) {
  mkdirSync(folder);
  const name = save.split("/").pop();
  copyFileSync(save, join(folder, name));
  const run = spawnSync(program, ["photos", name, ...args, "-o", "gallery"],
                        { cwd: folder, encoding: "utf8" });
  const out = join(folder, "gallery");
  const pictures = new Map();
  try {
    for (const file of readdirSync(out)) pictures.set(file, readFileSync(join(out, file)));
  } catch (error) {
    if (error.code !== "ENOENT") throw error;
  }
  return { status: run.status, stdout: run.stdout, stderr: run.stderr, pictures };
}

// The pictures the page shows: their alt text, download name and bytes (as
// the page's own download gives them), and their size as drawn.
async function shownPictures(page) {
  const items = page.locator("#gallery-pictures li");
  const shown = [];
  for (let at = 0; at < await items.count(); ++at) {
    const item = items.nth(at);
    const image = item.locator("img");
    await image.evaluate((img) => img.decode());
    const [download] = await Promise.all([page.waitForEvent("download"),
                                          item.locator("a").click()]);
    shown.push({
      alt: await image.getAttribute("alt"),
      name: download.suggestedFilename(),
      bytes: readFileSync(await download.path()),
      width: await image.evaluate((img) => img.naturalWidth),
    });
  }
  return shown;
}

// The page offers the native program's pictures, in album order (the
// photos by number, then the sheet, then the deleted), and no other.
function assertSamePictures(shown, native, scale) {
  const names = shown.map((picture) => picture.name);
  assert.deepEqual([...names].sort(), [...native.pictures.keys()].sort());
  const rank = (name) => (name.includes("-photo-") ? 0 : name.endsWith("-contact-sheet.png") ? 1 : 2);
  assert.deepEqual(names, [...names].sort((a, b) => rank(a) - rank(b) || a.localeCompare(b)));
  for (const picture of shown) {
    assert.ok(picture.bytes.equals(native.pictures.get(picture.name)), `${picture.name} differs`);
    if (!picture.name.endsWith("-contact-sheet.png")) assert.equal(picture.width, 128 * scale);
  }
}

// A fresh page on the site, its core loaded. Each part of the test has its
// own: headless chromium was seen to drop one of some twenty downloads that
// one page made in quick succession.
async function freshPage(newPage, url) {
  const page = await newPage();
  await page.goto(url);
  await page.locator("#gallery-file:enabled").waitFor();
  return page;
}

await runPageTest(async ({ page, newPage, url, scratch }) => {
  // No reader needed: a save of another size is refused in the console's words.
  const other = join(scratch, "other.sav");
  writeFileSync(other, Buffer.alloc(8192));
  const refused = nativePhotos(join(scratch, "other"), other, []);
  assert.equal(refused.status, 2);
  await page.locator("#gallery-file:enabled").waitFor();
  await page.setInputFiles("#gallery-file", other);
  await page.locator("#lines", { hasText: refused.stderr.trim() }).waitFor();
  assert.equal(await page.locator("#gallery-pictures li").count(), 0);

  // The simulated camera's save, dumped: its photos in album order, no deleted one.
  await page.check("#simulated");
  await page.selectOption("#simulated-cartridge", "camera");
  await page.click("#connect");
  await page.locator("#header li", { hasText: "Game title... GAMEBOYCAMERA" })
    .waitFor({ timeout: 20000 });
  await page.locator("#dump-save:enabled").waitFor();
  const [dumped] = await Promise.all([page.waitForEvent("download", { timeout: 60000 }),
                                      page.click("#dump-save")]);
  assert.equal(dumped.suggestedFilename(), "GAMEBOYCAMERA.sav");
  const save = join(scratch, "GAMEBOYCAMERA.sav");
  await dumped.saveAs(save);
  await page.locator("#gallery-pictures li").first().waitFor();
  const plain = nativePhotos(join(scratch, "plain"), save, []);
  assert.equal(plain.status, 0);
  assert.match(plain.stdout, /deleted photo/);  // the camera's save holds one to ask for
  const album = await shownPictures(page);
  assertSamePictures(album, plain, 1);
  assert.ok(album.every((picture) => !picture.name.includes("slot")));
  assert.deepEqual(album.map((picture) => picture.alt),
                   [...album.slice(0, -1).map((_, at) => `Photo ${at + 1} of the album`),
                    "Contact sheet of the album"]);
  assert.ok((await page.locator("#lines").textContent()).includes(plain.stdout));

  // The same save from disk, green, three times as large, the deleted photos too.
  const opened = await freshPage(newPage, url);
  await opened.setInputFiles("#gallery-file", save);
  await opened.locator("#gallery-pictures li").first().waitFor();
  // Emptied once read, so that the browser tells the same save chosen again.
  assert.equal(await opened.inputValue("#gallery-file"), "");
  await opened.selectOption("#gallery-palette", "green");
  await opened.selectOption("#gallery-scale", "3");
  await opened.check("#gallery-deleted");
  await opened.locator("#gallery-pictures a", { hasText: "-deleted-slot-" }).first().waitFor();
  const args = ["--scale", "3", "--palette", "green", "--deleted"];
  const full = nativePhotos(join(scratch, "full"), save, args);
  assert.equal(full.status, 0);
  const everything = await shownPictures(opened);
  assertSamePictures(everything, full, 3);
  const deleted = everything.filter((picture) => picture.name.includes("-deleted-slot-"));
  assert.ok(deleted.length > 0);
  for (const picture of deleted) {
    assert.equal(picture.alt, `Deleted photo in slot ${/slot-(\d\d)/.exec(picture.name)[1]}`);
  }
  assert.ok((await opened.locator("#lines").textContent()).endsWith(full.stdout));

  // A list that places a photo nowhere: refused as the console refuses it,
  // then with the deleted photos asked for, that photo by its slot.
  const damaged = join(scratch, "damaged.sav");
  const bytes = readFileSync(save);
  const slot = [...bytes.subarray(0x11B2, 0x11B2 + 30)].findIndex((state) => state !== 0xFF) + 1;
  bytes[0x11B2 + slot - 1] = 0x40;
  writeFileSync(damaged, bytes);
  const refusal = nativePhotos(join(scratch, "damaged"), damaged, ["--scale", "3",
                                                                   "--palette", "green"]);
  assert.equal(refusal.status, 2);
  const recovering = await freshPage(newPage, url);
  await recovering.selectOption("#gallery-palette", "green");
  await recovering.selectOption("#gallery-scale", "3");
  await recovering.setInputFiles("#gallery-file", damaged);
  const lines = recovering.locator("#lines");
  await lines.filter({ hasText: refusal.stderr.trim().split("\n").pop() }).waitFor();
  const said = await lines.textContent();
  for (const line of (refusal.stdout + refusal.stderr).trim().split("\n")) {
    assert.ok(said.includes(line), `the page did not say: ${line}`);
  }
  assert.equal(await recovering.locator("#gallery-pictures li").count(), 0);
  await recovering.check("#gallery-deleted");
  const bySlot = `damaged-slot-${String(slot).padStart(2, "0")}.png`;
  await recovering.locator("#gallery-pictures a", { hasText: bySlot }).waitFor();
  const recovered = nativePhotos(join(scratch, "recovered"), damaged, args);
  const shown = await shownPictures(recovering);
  assertSamePictures(shown, recovered, 3);
  assert.equal(shown.find((picture) => picture.name === bySlot).alt,
               `Photo in slot ${String(slot).padStart(2, "0")}, its place in the album lost`);
});
