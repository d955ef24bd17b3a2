// What every test of the page shares: the site served from a free port on
// 127.0.0.1, Debian's chromium headless with its settings and crash reports
// in a scratch folder, the errors the page raised, and one line of result.
// Usage of a test: node TEST.mjs SITE READER_SIM PROGRAM
import { spawn } from "node:child_process";
import { mkdtempSync, rmSync } from "node:fs";
import { createRequire } from "node:module";
import { tmpdir } from "node:os";
import { join } from "node:path";

// playwright-core sits in the build's node_modules, beside these copies.
const { chromium } = createRequire(import.meta.url)("playwright-core");

// The server names its port once it listens. Gives it and its address.
export function serve(folder) {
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

// The results' names and values.
export const results = (page) => page.locator("#results").evaluate((list) =>
  Object.fromEntries([...list.querySelectorAll("dt")].map((term) =>
    [term.textContent, term.nextElementSibling.textContent])));

// Debian's chromium, headless, keeping what it writes in `scratch`.
export function launchChromium(scratch) {
  return chromium.launch({
    executablePath: "/usr/bin/chromium",
    args: process.getuid() === 0 ? ["--no-sandbox"] : [],
    env: { ...process.env, HOME: scratch, XDG_CONFIG_HOME: join(scratch, "config"),
           XDG_CACHE_HOME: join(scratch, "cache") },
  });
}

// Runs `test` with a fresh page on the site; the page's own errors fail it.
// `newPage(options)` gives further pages, each with its own context.
export async function runPageTest(test) {
  const [site, readerSim] = process.argv.slice(2);
  const scratch = mkdtempSync(join(tmpdir(), "ravelquist-page-"));
  const { server, url } = await serve(site);
  const browser = await launchChromium(scratch);
  const problems = [];
  const pages = [];
  const newPage = async (options = {}) => {
    const page = await (await browser.newContext({ acceptDownloads: true, ...options })).newPage();
    page.on("pageerror", (error) => problems.push(error.message));
    page.on("console", (message) => {
      if (message.type() === "error") problems.push(message.text());
    });
    pages.push(page);
    return page;
  };
  let failed = false;
  try {
    const page = await newPage();
    await page.goto(url);
    await test({ page, newPage, url, scratch, readerSim, site });
    if (problems.length) throw new Error(`the page raised: ${problems.join("\n")}`);
    console.log("passed");
  } catch (error) {
    failed = true;
    console.error(error);
    // What each page showed, for the failure's cause.
    for (const page of pages) {
      console.error(await page.locator("main").innerText().catch(() => ""));
    }
    console.error(problems.join("\n"));
    console.log("failed");
  } finally {
    await browser.close();
    server.kill();
    rmSync(scratch, { recursive: true, force: true });
  }
  process.exit(failed ? 1 : 0);
}
