// The page in Debian's chromium, headless: the simulated reader, Connect,
// the header's four lines, a ROM dump whose download holds the demo
// cartridge's bytes and whose results give its hashes, Stop amid a dump,
// and a reader unplugged amid one. Usage: node page_test.mjs SITE READER_SIM
import { spawn, execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtempSync, readFileSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { strict as assert } from "node:assert";

const [site, readerSim] = process.argv.slice(2);
// playwright-core sits in the build's node_modules, beside this copy.
const { chromium } = createRequire(import.meta.url)("playwright-core");

// A free port, which the server names once it listens.
function serve(folder) {
  const server = spawn("python3", ["-u", "-m", "http.server", "--bind", "127.0.0.1",
                                   "--directory", folder, "0"],
                       { stdio: ["ignore", "pipe", "ignore"] });
  return new Promise((resolve, reject) => {
    let said = "";
    server.stdout.on("data", (data) => {
      said += data;
      const port = /port (\d+)/.exec(said);
      if (port) resolve({ server, url: `http://127.0.0.1:${port[1]}/` });
    });
    server.on("exit", (code) => reject(new Error(`the server ended (${code})`)));
  });
}

const sha1 = (bytes) => createHash("sha1").update(bytes).digest("hex");

let page = null;
// The results' names and values.
const results = () => page.locator("#results").evaluate((list) =>
  Object.fromEntries([...list.querySelectorAll("dt")].map((term) =>
    [term.textContent, term.nextElementSibling.textContent])));

const scratch = mkdtempSync(join(tmpdir(), "ravelquist-page-"));
const { server, url } = await serve(site);
// The browser's crash reports and settings go into the scratch folder, not the user's home.
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: process.getuid() === 0 ? ["--no-sandbox"] : [],
  env: { ...process.env, HOME: scratch, XDG_CONFIG_HOME: join(scratch, "config"),
         XDG_CACHE_HOME: join(scratch, "cache") },
});
let failed = false;
const problems = [];
try {
  execFileSync(readerSim, ["--make-demo", join(scratch, "demo.gb")]);
  const demo = readFileSync(join(scratch, "demo.gb"));

  page = await (await browser.newContext({ acceptDownloads: true })).newPage();
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  await page.goto(url);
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
  const trusted = await results();
  assert.equal(trusted.Trusted, "yes");
  assert.equal(trusted["SHA-1"], sha1(demo));
  assert.equal(trusted["SHA-256"], createHash("sha256").update(demo).digest("hex"));

  // Stop while the reader is still sending: the console's line, no download.
  await page.locator("#dump-rom:enabled").waitFor();
  const downloads = [];
  page.on("download", (download) => downloads.push(download.suggestedFilename()));
  await page.click("#dump-rom");
  await page.locator("#progress", { hasText: "KiB" }).waitFor();
  await page.click("#stop");
  await page.locator("#lines", { hasText: "Interrupted: the dump was stopped and not saved" })
    .waitFor({ timeout: 10000 });
  await page.locator("#dump-rom:enabled").waitFor({ timeout: 10000 });
  assert.deepEqual(downloads, []);

  // A reader unplugged amid a dump: the console's line, and Connect again.
  await page.reload();
  await page.check("#simulated");
  await page.selectOption("#fault", "32768");
  await page.click("#connect");
  await headerLines.nth(3).waitFor({ timeout: 20000 });
  await page.click("#dump-rom");
  await page.locator("#lines", { hasText: "The reader is gone (The device has been lost). Plug it back in" })
    .waitFor({ timeout: 10000 });
  await page.locator("#connect:enabled").waitFor({ timeout: 10000 });
  assert.equal(await page.locator("#dump-rom").isDisabled(), true);
  assert.match(await page.locator("#lines").textContent(),
               /Short dump: expected 65536 bytes, received 32768\./);
  // What the console keeps of it (no earlier image here) is offered, untrusted.
  assert.deepEqual(downloads, ["RAVELQUIST DEMO.gb"]);
  assert.equal((await results()).Trusted, "no");
  assert.deepEqual(problems, []);
  console.log("1 passed, 0 failed");
} catch (error) {
  failed = true;
  console.error(error);
  // What the page showed, for the failure's cause.
  if (page) console.error(await page.locator("main").innerText().catch(() => ""));
  console.error(problems.join("\n"));
  console.log("0 passed, 1 failed");
} finally {
  await browser.close();
  server.kill();
  rmSync(scratch, { recursive: true, force: true });
}
process.exit(failed ? 1 : 0);
