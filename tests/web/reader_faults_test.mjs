// The simulated reader's faults as the page offers them, each with the
// console's lines: a stall that ends a dump short, a dump in USB packets
// that is still exact, and a reader unplugged between jobs. Each on a page
// of its own, side by side.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { strict as assert } from "node:assert";

import { results, runPageTest } from "./page_driver.mjs";

const sha1 = (bytes) => createHash("sha1").update(bytes).digest("hex");
const demoHeader = ["Game title... RAVELQUIST DEMO", "MBC type... MBC1+RAM+BATTERY",
                    "ROM size... 64KByte (4 banks)", "RAM size... 8 KBytes"];
const goneLine = "The reader is gone (The device has been lost). Plug it back in and start " +
                 "Ravelquist again.";

// A page connected to the simulated reader with `fault`, its header shown.
async function connected(newPage, url, fault) {
  const page = await newPage();
  await page.goto(url);
  await page.check("#simulated");
  await page.selectOption("#fault", fault);
  await page.click("#connect");
  await page.locator("#header li").nth(3).waitFor({ timeout: 20000 });
  assert.deepEqual(await page.locator("#header li").allTextContents(), demoHeader);
  return page;
}

// Dumps the ROM and gives the download's bytes once the next header is read.
async function dumpRom(page, scratch, name) {
  await page.locator("#dump-rom:enabled").waitFor();
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: 30000 }),
                                        page.click("#dump-rom")]);
  const saved = join(scratch, name);
  await download.saveAs(saved);
  await page.locator("#dump-rom:enabled").waitFor({ timeout: 20000 });
  return readFileSync(saved);
}

const occurrences = (text, part) => text.split(part).length - 1;

await runPageTest(async ({ newPage, url, scratch, readerSim }) => {
  execFileSync(readerSim, ["--make-demo", join(scratch, "demo.gb")]);
  const demo = readFileSync(join(scratch, "demo.gb"));

  // Quiet for longer than a dump short of its size waits: the dump ends
  // there, and the rest, which comes later, is not taken for the header.
  const stall = async () => {
    const page = await connected(newPage, url, "stall");
    const image = await dumpRom(page, scratch, "stalled.gb");
    assert.match(await page.locator("#lines").textContent(),
                 /Short dump: expected 65536 bytes, received 4096\./);
    assert.equal(sha1(image), sha1(demo.subarray(0, 4096)));
    assert.equal((await results(page)).Trusted, "no");
    // The bar stops where the dump did, of the size the header gave.
    assert.deepEqual(await page.locator("#progress-bar").evaluate((bar) => [bar.value, bar.max]),
                     [4096, 65536]);
    assert.deepEqual(await page.locator("#header li").allTextContents(), demoHeader);
  };

  // In a USB adapter's packets, with its latency for the last one.
  const usbPackets = async () => {
    const page = await connected(newPage, url, "usb");
    assert.equal(sha1(await dumpRom(page, scratch, "packets.gb")), sha1(demo));
    assert.equal((await results(page)).Trusted, "yes");
  };

  // Pulled out while no job runs: said at once, once, and Connect is
  // offered again, which reaches the reader plugged back in.
  const unplugged = async () => {
    const page = await connected(newPage, url, "works");
    await page.locator("#dump-rom:enabled").waitFor();
    await page.click("#unplug");
    await page.locator("#lines", { hasText: goneLine }).waitFor({ timeout: 10000 });
    await page.locator("#connect:enabled").waitFor();
    assert.equal(await page.isDisabled("#dump-rom"), true);
    assert.equal(await page.isDisabled("#unplug"), true);
    await page.click("#connect");
    await page.locator("#dump-rom:enabled").waitFor({ timeout: 20000 });
    assert.equal(occurrences(await page.locator("#lines").textContent(), goneLine), 1);
    assert.deepEqual(await page.locator("#header li").allTextContents(), demoHeader);
  };

  await Promise.all([stall(), usbPackets(), unplugged()]);
});
