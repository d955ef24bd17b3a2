// The page in Debian's chromium, headless: the simulated reader, Connect,
// the header's four lines, a ROM dump whose download holds the demo
// cartridge's bytes and whose results give its hashes, Stop amid a dump
// with the wait for the rest of the image, and a reader unplugged amid one.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { strict as assert } from "node:assert";

import { results, runPageTest } from "./page_driver.mjs";

const sha1 = (bytes) => createHash("sha1").update(bytes).digest("hex");

await runPageTest(async ({ page, scratch, readerSim }) => {
  execFileSync(readerSim, ["--make-demo", join(scratch, "demo.gb")]);
  const demo = readFileSync(join(scratch, "demo.gb"));

  // The chooser's filters are the console's reader chips.
  await page.locator("#connect:enabled").waitFor();
  const filters = await page.evaluate(() =>
    JSON.parse(core.ccall("page_reader_chip_filters", "string", [], [])));
  assert.deepEqual(filters.slice(0, 1), [{ usbVendorId: 0x1a86, usbProductId: 0x7523 }]);
  assert.deepEqual(filters.filter((filter) => !("usbProductId" in filter)),
                   [{ usbVendorId: 0x2341 }, { usbVendorId: 0x2a03 }]);
  await page.check("#simulated");
  await page.click("#connect");
  const headerLines = page.locator("#header li");
  await headerLines.nth(3).waitFor({ timeout: 20000 });
  assert.deepEqual(await headerLines.allTextContents(),
                   ["Game title... RAVELQUIST DEMO", "MBC type... MBC1+RAM+BATTERY",
                    "ROM size... 64KByte (4 banks)", "RAM size... 8 KBytes"]);
  await page.locator("#dump-rom:enabled").waitFor();

  const [download] = await Promise.all([page.waitForEvent("download", { timeout: 30000 }),
                                        page.click("#dump-rom")]);
  assert.equal(download.suggestedFilename(), "RAVELQUIST DEMO.gb");
  const saved = join(scratch, "download.gb");
  await download.saveAs(saved);
  const image = readFileSync(saved);
  assert.equal(image.length, demo.length);
  assert.equal(sha1(image), sha1(demo));
  assert.match(await page.locator("#progress").textContent(), /^64 KiB in \d+:\d\d, /);
  const trusted = await results(page);
  assert.equal(trusted.Trusted, "yes");
  assert.equal(trusted["SHA-1"], sha1(demo));
  assert.equal(trusted["SHA-256"], createHash("sha256").update(demo).digest("hex"));

  // Stop while the reader is still sending: the console's line, no download,
  // and the wait for the rest of the image (its time at the line's speed),
  // Stop still at hand; the header's next round is clean. A second Stop
  // ends the wait.
  await page.locator("#dump-rom:enabled").waitFor();
  const downloads = [];
  page.on("download", (download) => downloads.push(download.suggestedFilename()));
  const waiting = /The reader is still sending the rest of the image, about (\d+) s; waiting for it to finish \(Ctrl-C again stops waiting\)\.\.\./;
  const header = ["Game title... RAVELQUIST DEMO", "MBC type... MBC1+RAM+BATTERY",
                  "ROM size... 64KByte (4 banks)", "RAM size... 8 KBytes"];
  const stopped = "Stopped waiting: the reader may still be sending. The next start waits " +
                  "up to 10 s for it to go quiet; if it is still sending then, unplug it " +
                  "and plug it back in.";
  const staleNotice = "The reader is still sending; waiting for it to go quiet...";
  for (const stopsWaiting of [false, true]) {
    await page.click("#dump-rom");
    await page.locator("#progress", { hasText: "KiB" }).waitFor();
    await page.click("#stop");
    await page.locator("#lines", { hasText: waiting }).waitFor({ timeout: 10000 });
    assert.equal(await page.locator("#stop").isEnabled(), true);
    // The header shown from now on is the next round's.
    await page.locator("#header").evaluate((list) => list.replaceChildren());
    if (stopsWaiting) await page.click("#stop");
    await page.locator("#dump-rom:enabled").waitFor({ timeout: 30000 });
    // The wait's line follows the dump's; after it, the second Stop's, and
    // then the header's read may wait out the rest itself.
    const lines = (await page.locator("#lines").textContent()).trimEnd().split("\n");
    const at = lines.findIndex((line) => waiting.test(line));
    const seconds = Number(waiting.exec(lines[at])[1]);
    assert.ok(seconds >= 1 && seconds <= 12, `about ${seconds} s`);
    assert.deepEqual(lines.slice(at - 1, at).concat(lines.slice(at + 1)), [
      "Interrupted: the dump was stopped and not saved; an earlier RAVELQUIST DEMO.gb is " +
      "left as it was.",
      ...(stopsWaiting ? [stopped] : []),
      ...(stopsWaiting && lines.length > at + 2 ? [staleNotice] : []),
    ]);
    assert.deepEqual(await headerLines.allTextContents(), header);
  }
  assert.deepEqual(downloads, []);

  // A reader unplugged amid a dump: the console's line, and Connect again.
  await page.reload();
  await page.check("#simulated");
  await page.selectOption("#fault", "unplug");
  await page.click("#connect");
  await headerLines.nth(3).waitFor({ timeout: 20000 });
  await page.click("#dump-rom");
  await page.locator("#lines", { hasText: "The reader is gone (The device has been lost). Plug it back in" })
    .waitFor({ timeout: 10000 });
  await page.locator("#connect:enabled").waitFor({ timeout: 10000 });
  assert.equal(await page.locator("#dump-rom").isDisabled(), true);
  const said = await page.locator("#lines").textContent();
  assert.match(said, /Short dump: expected 65536 bytes, received 32768\./);
  assert.equal(said.split("The reader is gone").length, 2, "the reader-gone line once");
  // What the console keeps of it (no earlier image here) is offered, untrusted.
  assert.deepEqual(downloads, ["RAVELQUIST DEMO.gb"]);
  assert.equal((await results(page)).Trusted, "no");
});
