// The page in Debian's chromium, headless: the simulated reader, Connect,
// the header's lines, a ROM dump whose download holds the demo cartridge's
// bytes. Usage: node page_test.mjs SITE READER_SIM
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

const scratch = mkdtempSync(join(tmpdir(), "ravelquist-page-"));
const { server, url } = await serve(site);
const browser = await chromium.launch({
  executablePath: "/usr/bin/chromium",
  args: process.getuid() === 0 ? ["--no-sandbox"] : [],
});
let failed = false;
let page = null;
const problems = [];
try {
  execFileSync(readerSim, ["--make-demo", join(scratch, "demo.gb")]);
  const demo = readFileSync(join(scratch, "demo.gb"));

  page = await (await browser.newContext({ acceptDownloads: true })).newPage();
  page.on("pageerror", (error) => problems.push(error.message));
  page.on("console", (message) => { if (message.type() === "error") problems.push(message.text()); });
  await page.goto(url);
  await page.check("#simulated");
  await page.click("#connect");
  const lines = page.locator("#lines");
  await lines.getByText("RAM size... ").waitFor({ timeout: 20000 });
  const header = (await lines.textContent()).split("\n").filter((line) => line.includes("... "));
  assert.deepEqual(header.map((line) => line.slice(0, line.indexOf("... ") + 4)),
                   ["Game title... ", "MBC type... ", "ROM size... ", "RAM size... "]);
  assert.equal(header[0], "Game title... RAVELQUIST DEMO");
  await page.locator("#dump-rom:enabled").waitFor();

  const [download] = await Promise.all([page.waitForEvent("download", { timeout: 30000 }),
                                        page.click("#dump-rom")]);
  assert.equal(download.suggestedFilename(), "RAVELQUIST DEMO.gb");
  const saved = join(scratch, "download.gb");
  await download.saveAs(saved);
  const image = readFileSync(saved);
  assert.equal(image.length, demo.length);
  assert.equal(sha1(image), sha1(demo));
  assert.match(await page.locator("#progress").textContent(), /64 KiB/);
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
