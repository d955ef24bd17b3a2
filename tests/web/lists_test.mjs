// The known-good lists in the page: picked, kept across a reload, their
// lines and verdicts as the console says them, a list it cannot read and
// names with markup shown as text, forgotten on request; after a ROM dump
// the image's header, and the report and JSON object the console writes for
// the same dump with the same list.
import { execFileSync, spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdirSync, readFileSync, writeFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { createInterface } from "node:readline";
import { strict as assert } from "node:assert";

import { results, runPageTest } from "./page_driver.mjs";

const CRC32 = "import sys, zlib; print('%08x' % zlib.crc32(open(sys.argv[1], 'rb').read()))";
// Would run as script if it were ever taken as HTML.
const MARKED_UP_GAME = "<img src=x onerror=window.ranMarkup=1> Demo";

const listOf = (game, bytes, crc, sha1) =>
  `game (\n\tname "${game}"\n\trom ( name "demo.gb" size ${bytes} crc ${crc} sha1 ${sha1} )\n)\n`;

// dump-rom --json --report on the console, against reader_sim with the demo
// cartridge on a pty, in `folder` (whose *.dat it loads): its JSON object.
async function consoleDump(readerSim, folder, rom) {
  const sim = spawn(readerSim, ["--rom", rom], { stdio: ["ignore", "pipe", "inherit"] });
  try {
    // It names its pty once it serves.
    const port = await new Promise((resolve, reject) => {
      createInterface({ input: sim.stdout }).once("line", resolve);
      sim.once("exit", (code) => reject(new Error(`reader_sim ended (${code})`)));
    });
    const ravelquist = join(dirname(readerSim), "ravelquist");
    const output = execFileSync(ravelquist, ["dump-rom", "--port", port, "--json", "--report"],
                                { cwd: folder, stdio: ["ignore", "pipe", "ignore"] });
    return JSON.parse(output.toString().split("\n").find((line) => line.startsWith("{")));
  } finally {
    sim.kill();
  }
}

// A report's "Key: value" lines, without those of the moment and the port.
const reportLines = (text) => text.split("\n").filter((line) =>
  line && !/^(Date|Port|Transfer time|Transfer rate): /.test(line));

const fieldsOf = (page, list) => page.locator(list).evaluate((element) =>
  [...element.querySelectorAll("dt")].map((term) =>
    `${term.textContent}: ${term.nextElementSibling.textContent}`));

await runPageTest(async ({ page, scratch, readerSim }) => {
  const rom = join(scratch, "demo.gb");
  execFileSync(readerSim, ["--make-demo", rom]);
  const demo = readFileSync(rom);
  const crc = execFileSync("python3", ["-c", CRC32, rom]).toString().trim();
  const sha1 = createHash("sha1").update(demo).digest("hex");
  const demoList = listOf(MARKED_UP_GAME, demo.length, crc, sha1);
  const otherList = listOf("Another Game", 32768, "12345678",
                           "0123456789abcdef0123456789abcdef01234567");

  const consoleFolder = join(scratch, "console");
  mkdirSync(consoleFolder);
  writeFileSync(join(consoleFolder, "demo.dat"), demoList);
  const consoleJson = await consoleDump(readerSim, consoleFolder, rom);
  const consoleReport = readFileSync(join(consoleFolder, "RAVELQUIST DEMO.gb.txt"), "utf8");
  assert.equal(consoleJson.known_good.verdict, "verified");

  const listLines = page.locator("#list-lines li");
  const headerLines = page.locator("#header li");
  const connectAndDump = async () => {
    await page.check("#simulated");
    await page.click("#connect");
    await headerLines.nth(3).waitFor({ timeout: 20000 });
    await Promise.all([page.waitForEvent("download", { timeout: 30000 }),
                       page.click("#dump-rom:enabled")]);
    await page.locator("#dump-rom:enabled").waitFor({ timeout: 20000 });
  };

  // A list without the image, and one that is no XML at all, named in markup.
  await page.locator("#lists:enabled").waitFor({ timeout: 20000 });
  await page.setInputFiles("#lists", [
    { name: "other.dat", mimeType: "text/plain", buffer: Buffer.from(otherList) },
    { name: "<em>broken.xml", mimeType: "text/xml",
      buffer: Buffer.from("<datafile><game name=\"x\"><rom size=") }]);
  await listLines.nth(1).waitFor();
  const [broken, other] = await listLines.allTextContents();
  assert.match(broken, /^Known-good list: <em>broken\.xml skipped(, line \d+)?: .+\.$/);
  assert.equal(other, "Known-good list: other.dat (1 entry).");
  await connectAndDump();
  await page.locator("#lines", { hasText:
    `Not in the known-good lists: CRC32 ${crc}, SHA-1 ${sha1}. A bad read, or a cartridge the lists do not know.` })
    .waitFor();
  assert.equal((await results(page))["Known-good lists"], "not listed");

  // The image's own header, as the console's report has it, under the header.
  const imageHeader = await fieldsOf(page, "#image-header");
  const reported = reportLines(consoleReport);
  const first = reported.indexOf(imageHeader[0]);
  assert.deepEqual(imageHeader, reported.slice(first, first + imageHeader.length));
  assert.deepEqual(imageHeader.filter((field) => /^(Cartridge type|ROM title|Logo): /.test(field)),
                   ["Cartridge type: MBC1+RAM+BATTERY (code 3)", "ROM title: RAVELQUIST DEMO",
                    "Logo: valid"]);
  assert.equal(await page.locator("#image-header-section").isVisible(), true);

  // The list that holds the image, kept for the next visit: the verdict.
  await page.setInputFiles("#lists", { name: "demo.dat", mimeType: "text/plain",
                                       buffer: Buffer.from(demoList) });
  await listLines.nth(2).waitFor();
  await page.reload();
  await page.locator("#lists:enabled").waitFor({ timeout: 20000 });
  assert.deepEqual((await listLines.allTextContents()).slice(1),
                   ["Known-good list: demo.dat (1 entry).", "Known-good list: other.dat (1 entry)."]);
  assert.equal(await page.locator("#list-lines em").count(), 0);
  await connectAndDump();
  await page.locator("#lines", { hasText: `Verified: ${MARKED_UP_GAME} (demo.dat).` }).waitFor();
  assert.equal(await page.locator("main img").count(), 0);
  assert.equal(await page.evaluate(() => window.ranMarkup), undefined);
  const shown = await results(page);
  assert.equal(shown["Known-good lists"], `verified, ${MARKED_UP_GAME} (demo.dat)`);

  // The report and the JSON object: the console's, but for the moment and the port.
  const kept = async (label) => {
    const [download] = await Promise.all([
      page.waitForEvent("download"),
      page.locator("#results dt", { hasText: label }).locator("+ dd button").click()]);
    const file = join(scratch, download.suggestedFilename());
    await download.saveAs(file);
    return { name: download.suggestedFilename(), text: readFileSync(file, "utf8") };
  };
  const report = await kept("Report");
  assert.equal(report.name, "RAVELQUIST DEMO.gb.txt");
  assert.deepEqual(reportLines(report.text), reported);
  const json = await kept("JSON");
  assert.equal(json.name, "RAVELQUIST DEMO.gb.json");
  const object = JSON.parse(json.text);
  assert.equal(object.port, "the page's port");
  assert.ok(object.findings.includes(`Verified: ${MARKED_UP_GAME} (demo.dat).`));
  const apart = ({ port, findings, ...rest }) => rest;
  assert.deepEqual(apart(object), apart(consoleJson));

  // Forgotten amid a dump, which goes on with the lists it began with; then
  // no lists, nor at the next visit.
  await page.click("#dump-rom");
  await page.locator("#progress", { hasText: "KiB" }).waitFor();
  await page.click("#forget-lists");
  await listLines.first().waitFor({ state: "detached", timeout: 20000 });
  assert.equal((await results(page))["Known-good lists"], `verified, ${MARKED_UP_GAME} (demo.dat)`);
  await page.locator("#dump-rom:enabled").waitFor({ timeout: 20000 });
  await page.click("#dump-rom");
  await page.locator("#results dt", { hasText: "Known-good lists" }).waitFor({ timeout: 20000 });
  assert.equal((await results(page))["Known-good lists"], "no list");
  await page.reload();
  await page.locator("#lists:enabled").waitFor({ timeout: 20000 });
  assert.equal(await listLines.count(), 0);
  assert.equal(await page.locator("#forget-lists").isDisabled(), true);

  // Unplugged amid a dump: the short image's object ends with the reader gone.
  await page.check("#simulated");
  await page.selectOption("#fault", "unplug");
  await page.click("#connect");
  await headerLines.nth(3).waitFor({ timeout: 20000 });
  await page.click("#dump-rom");
  await page.locator("#connect:enabled").waitFor({ timeout: 20000 });
  const cut = JSON.parse((await kept("JSON")).text);
  const gone = (await page.locator("#lines").textContent()).trim().split("\n").pop();
  assert.match(gone, /^The reader is gone/);
  assert.deepEqual([cut.exit_status, cut.trusted, cut.bytes, cut.known_good.verdict,
                    cut.findings.at(-1)], [1, false, 32768, "none", gone]);
  assert.ok(cut.findings.includes("Short dump: expected 65536 bytes, received 32768."));
});
