// The page's own Web Serial path (Connect through navigator.serial's
// chooser, serial_line.js, the core's serial layer) against reader_sim on a
// pty, through the bridge, each case with a reader of its own: dumps exact
// to the byte, a reader unplugged amid a dump, and one that stalls.
import { execFileSync } from "node:child_process";
import { randomBytes } from "node:crypto";
import { readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { strict as assert } from "node:assert";

import { results, runPageTest } from "./page_driver.mjs";
import { bridgePage, startReaderBridge } from "./serial_bridge.mjs";

const demoHeader = ["Game title... RAVELQUIST DEMO", "MBC type... MBC1+RAM+BATTERY",
                    "ROM size... 64KByte (4 banks)", "RAM size... 8 KBytes"];

await runPageTest(async ({ newPage, url, scratch, readerSim }) => {
  const rom = join(scratch, "demo.gb");
  execFileSync(readerSim, ["--make-demo", rom]);
  const demo = readFileSync(rom);
  // Every byte value, CR, LF, XON and XOFF among them, which a line not
  // set raw would change.
  const save = randomBytes(8192);
  save.set(Array.from({ length: 256 }, (_, value) => value));

  // A page connected through the bridge to a reader_sim of its own, at its
  // header; `run` gets the page, and the reader is stopped after it.
  const withReader = async (name, options, run) => {
    writeFileSync(join(scratch, `${name}.sav`), save);
    const bridge = await startReaderBridge(readerSim, ["--rom", rom, "--sav",
                                                       join(scratch, `${name}.sav`), ...options]);
    try {
      const page = await newPage();
      await bridgePage(page, bridge);
      await page.goto(url);
      await page.click("#connect:enabled");
      const header = page.locator("#header li");
      await header.nth(3).waitFor({ timeout: 20000 });
      assert.deepEqual(await header.allTextContents(), demoHeader);
      await run(page);
    } finally {
      await bridge.stop();
      if (bridge.errors()) throw new Error(`reader_sim said: ${bridge.errors()}`);
    }
  };

  // Dumps `button`'s image; resolves to the download's name and bytes.
  let downloads = 0;
  const dumped = async (page, button) => {
    await page.locator(`${button}:enabled`).waitFor();
    const [download] = await Promise.all([page.waitForEvent("download", { timeout: 30000 }),
                                          page.click(button)]);
    const file = join(scratch, `download-${++downloads}`);
    await download.saveAs(file);
    return { name: download.suggestedFilename(), bytes: readFileSync(file) };
  };

  await Promise.all([
    withReader("exact", [], async (page) => {
      const image = await dumped(page, "#dump-rom");
      assert.equal(image.name, "RAVELQUIST DEMO.gb");
      assert.ok(image.bytes.equals(demo), "the ROM came changed over the line");
      assert.equal((await results(page)).Trusted, "yes");
      const ram = await dumped(page, "#dump-save");
      assert.equal(ram.name, "RAVELQUIST DEMO.sav");
      assert.ok(ram.bytes.equals(save), "the save came changed over the line");
    }),

    // The console's line, Connect offered again, and the part that came kept
    // untrusted (how much came rests on the pty).
    withReader("unplugged", ["--hang-up-after-bytes", "32768"], async (page) => {
      const image = await dumped(page, "#dump-rom");
      const lines = page.locator("#lines");
      await lines.filter({ hasText: "The reader is gone (The device has been lost). Plug it back in" })
        .waitFor({ timeout: 10000 });
      await page.locator("#connect:enabled").waitFor({ timeout: 10000 });
      assert.equal(await page.locator("#dump-rom").isDisabled(), true);
      assert.match(await lines.textContent(), /Short dump: expected 65536 bytes, received \d+\./);
      assert.ok(image.bytes.equals(demo.subarray(0, image.bytes.length)));
      assert.equal((await results(page)).Trusted, "no");
    }),

    // A pause past the console's patience ends the dump short; the rest that
    // comes later is not taken for the next header.
    withReader("stalled", ["--stall-after", "20000", "--stall-ms", "2500"], async (page) => {
      const header = page.locator("#header li");
      await header.evaluateAll((items) => items.forEach((item) => { item.lastRound = true; }));
      const image = await dumped(page, "#dump-rom");
      await page.locator("#lines", { hasText: "Short dump: expected 65536 bytes, received 20000." })
        .waitFor({ timeout: 10000 });
      assert.ok(image.bytes.equals(demo.subarray(0, 20000)));
      assert.equal((await results(page)).Trusted, "no");
      await page.locator("#dump-rom:enabled").waitFor({ timeout: 20000 });
      await header.nth(3).waitFor();
      assert.deepEqual(await header.allTextContents(), demoHeader);
      assert.equal(await header.evaluateAll((items) => items.some((item) => item.lastRound)), false,
                   "the header was not read again");
    }),
  ]);
});
