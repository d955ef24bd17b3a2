// The page's figures, in Debian's chromium, headless, against the web build:
// - a ROM dump from the paced reader_sim through the serial bridge, over the
//   page's own Web Serial path: wall time over the line's time (57600 baud,
//   ten bits a byte), from the dump's opening line to its summary, as
//   transfer_bench times the console's;
// - the first view from a server on 127.0.0.1, each in a fresh context (an
//   empty cache): the first paint, and the page ready to connect (the core
//   loaded, Connect enabled), from the navigation's start;
// - the sizes of the .wasm files and of the whole site, raw and gzipped.
// It prints its figures and judges the dump against its aim ("holds" or
// "misses"), but never fails on speed: only when it cannot measure, or the
// dumped image is not the cartridge's.
//
// Usage: node bench/page_bench.mjs [--smoke] [WEB_BUILD [READER_SIM]]
// (default build/web and build/native/reader_sim); --smoke runs each part
// once, on a small ROM, to show the bench still runs.
import { execFileSync } from "node:child_process";
import { mkdtempSync, readdirSync, readFileSync, rmSync, statSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join, resolve } from "node:path";
import { fileURLToPath, pathToFileURL } from "node:url";
import { gzipSync } from "node:zlib";

const kLineBytesPerSecond = 57600 / 10;
const kDumpAim = 1.02;
const kFirstViews = 7;

const source = resolve(dirname(fileURLToPath(import.meta.url)), "..");
const options = process.argv.slice(2);
const smoke = options[0] === "--smoke";
if (smoke) options.shift();
const [build = join(source, "build/web"),
       readerSim = join(source, "build/native/reader_sim")] = options;
const site = join(build, "site");

// The page tests' own driver and bridge, where the web build installed them
// beside playwright-core and ws.
const driver = (name) => import(pathToFileURL(join(build, "page-test", name)).href);
const { launchChromium, serve } = await driver("page_driver.mjs");
const { bridgePage, startReaderBridge } = await driver("serial_bridge.mjs");

const kib = (bytes) => `${(bytes / 1024).toFixed(1)} KiB`;
const median = (values) => [...values].sort((a, b) => a - b)[Math.floor(values.length / 2)];

// The site's files, by their paths in it.
const files = (folder, prefix = "") => readdirSync(folder, { withFileTypes: true }).flatMap((entry) =>
  entry.isDirectory() ? files(join(folder, entry.name), `${prefix}${entry.name}/`)
                      : [`${prefix}${entry.name}`]).sort();

function sizes() {
  let raw = 0;
  let gzipped = 0;
  const names = files(site);
  for (const name of names) {
    const bytes = readFileSync(join(site, name));
    const packed = gzipSync(bytes).length;
    raw += bytes.length;
    gzipped += packed;
    if (name.endsWith(".wasm")) console.log(`size ${name}: ${kib(bytes.length)}, gzip ${kib(packed)}`);
  }
  console.log(`size of the site (${names.length} files): ${kib(raw)}, gzip ${kib(gzipped)}` +
              " (each file gzipped alone, zlib's default level, as a server sends them)");
}

// Times from the navigation's start, in ms, as the page's clock has them.
async function firstView(browser, url) {
  const context = await browser.newContext();
  const page = await context.newPage();
  // Connect starts enabled in the markup; the page turns it off until the
  // core is loaded, then on: the second change is the page being ready.
  await page.addInitScript(() => {
    new MutationObserver((changes, observer) => {
      for (const change of changes) {
        if (change.target.id === "connect" && !change.target.disabled) {
          window.benchReadyAt = performance.now();
          observer.disconnect();
        }
      }
    }).observe(document, { subtree: true, attributes: true, attributeFilter: ["disabled"] });
  });
  await page.goto(url);
  await page.waitForFunction(() => window.benchReadyAt !== undefined);
  const view = await page.evaluate(() => ({
    paint: performance.getEntriesByName("first-contentful-paint")[0]?.startTime,
    ready: window.benchReadyAt,
  }));
  await context.close();
  return view;
}

async function firstViews(browser, url) {
  const views = [];
  for (let run = 0; run < (smoke ? 1 : kFirstViews); run += 1) views.push(await firstView(browser, url));
  const figure = (key) => `median ${median(views.map((view) => view[key])).toFixed(0)} ms, ` +
    `fastest ${Math.min(...views.map((view) => view[key])).toFixed(0)} ms`;
  console.log(`first view from 127.0.0.1, ${views.length} fresh contexts: first paint ${figure("paint")}; ` +
              `ready to connect ${figure("ready")}`);
}

async function dump(browser, url, scratch) {
  const rom = join(scratch, "cartridge.gb");
  execFileSync(readerSim, ["--make-demo", rom, "--demo-rom-code", smoke ? "0" : "2"]);
  const bridge = await startReaderBridge(readerSim, ["--rom", rom, "--sav",
                                                     join(scratch, "cartridge.sav"), "--paced"]);
  try {
    const context = await browser.newContext({ acceptDownloads: true });
    const page = await context.newPage();
    await bridgePage(page, bridge);
    await page.goto(url);
    await page.click("#connect:enabled");
    await page.locator("#dump-rom:enabled").waitFor({ timeout: 30000 });
    // From the dump's opening line to its summary in place of the bar.
    await page.evaluate(() => {
      window.benchDump = new Promise((resolve) => {
        let start;
        new MutationObserver((changes, observer) => {
          const now = performance.now();
          if (start === undefined && /Dumping ROM to /.test(document.getElementById("lines").textContent)) {
            start = now;
          }
          if (start !== undefined && / KiB in /.test(document.getElementById("progress").textContent)) {
            observer.disconnect();
            resolve((now - start) / 1000);
          }
        }).observe(document.querySelector("main"), { subtree: true, childList: true, characterData: true });
      });
    });
    const [download] = await Promise.all([page.waitForEvent("download", { timeout: 0 }),
                                          page.click("#dump-rom")]);
    // The summary comes before the download is offered.
    const wall = await page.evaluate(() => Promise.race([window.benchDump, null]));
    if (wall === null) throw new Error("the page showed no dump's opening line and summary");
    const image = join(scratch, "dumped.gb");
    await download.saveAs(image);
    const bytes = statSync(rom).size;
    const exact = readFileSync(image).equals(readFileSync(rom));
    const wire = bytes / kLineBytesPerSecond;
    console.log(`dump through the bridge: ${bytes} bytes in ${wall.toFixed(2)} s, wire time ` +
                `${wire.toFixed(2)} s, ratio ${(wall / wire).toFixed(4)}; the image ` +
                `${exact ? "exact" : "DIFFERS"}; ${wall / wire <= kDumpAim && exact ? "holds" : "misses"} ` +
                `(aim ${kDumpAim.toFixed(2)} x wire time)`);
    if (!exact) process.exitCode = 1;  // a figure for the wrong bytes is none
    await context.close();
  } finally {
    await bridge.stop();
  }
}

const scratch = mkdtempSync(join(tmpdir(), "ravelquist-page-bench-"));
const { server, url } = await serve(site);
const browser = await launchChromium(scratch);
try {
  console.log(`chromium ${browser.version()}`);
  sizes();
  await firstViews(browser, url);
  await dump(browser, url, scratch);
} finally {
  await browser.close();
  server.kill();
  rmSync(scratch, { recursive: true, force: true });
}
