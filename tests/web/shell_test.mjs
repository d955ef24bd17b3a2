// The page's shell: a browser without Web Serial, 360 px wide and driven
// by the keyboard; no request to any other host, and offline once loaded,
// with a new build's files once there is one; a name for every control.
// Each on a page of its own, side by side.
import { execFileSync } from "node:child_process";
import { createHash } from "node:crypto";
import { appendFileSync, cpSync, readFileSync, writeFileSync } from "node:fs";
import { join } from "node:path";
import { strict as assert } from "node:assert";

import { results, runPageTest, serve } from "./page_driver.mjs";

const sha1 = (bytes) => createHash("sha1").update(bytes).digest("hex");

// The four lines of the demo cartridge's header, once the page has them.
async function headerShown(page) {
  const lines = page.locator("#header li");
  await lines.nth(3).waitFor({ timeout: 20000 });
  assert.equal(await lines.first().textContent(), "Game title... RAVELQUIST DEMO");
}

// Dumps the ROM and gives the download's bytes.
async function dumpRom(page, scratch, name, start = () => page.click("#dump-rom")) {
  const [download] = await Promise.all([page.waitForEvent("download", { timeout: 30000 }),
                                        start()]);
  const saved = join(scratch, name);
  await download.saveAs(saved);
  return readFileSync(saved);
}

await runPageTest(async ({ page, newPage, url, scratch, readerSim, site }) => {
  execFileSync(readerSim, ["--make-demo", join(scratch, "demo.gb")]);
  const demo = readFileSync(join(scratch, "demo.gb"));

  // Firefox or Safari on a phone: the line, the simulated reader chosen for
  // good, and the page works from the keyboard without sideways scrolling.
  const withoutSerial = async () => {
    const narrow = await newPage({ viewport: { width: 360, height: 740 } });
    await narrow.addInitScript(() => { delete Navigator.prototype.serial; });
    await narrow.goto(url);
    await narrow.locator("#no-serial").waitFor();
    assert.match(await narrow.locator("#no-serial").textContent(),
                 /cannot reach a reader: Chrome, Edge and Opera can/);
    assert.equal(await narrow.isChecked("#simulated"), true);
    assert.equal(await narrow.isDisabled("#simulated"), true);
    assert.equal(await narrow.isDisabled("#every-port"), true);

    await narrow.locator("#connect:enabled").focus();
    await narrow.keyboard.press("Enter");
    await headerShown(narrow);
    // The focus goes on to the first job once Connect is done.
    await narrow.locator("#dump-rom:focus").waitFor();
    const image = await dumpRom(narrow, scratch, "narrow.gb", () => narrow.keyboard.press("Enter"));
    assert.equal(sha1(image), sha1(demo));
    await narrow.locator("#dump-rom:focus").waitFor();
    assert.deepEqual(await narrow.locator("#progress-bar").evaluate((bar) => [bar.value, bar.max]),
                     [65536, 65536]);
    // The longest lines there are: the results' hashes and the line above.
    assert.equal((await results(narrow))["SHA-256"].length, 64);
    const widths = await narrow.evaluate(() => ({
      page: document.documentElement.scrollWidth, window: document.documentElement.clientWidth }));
    assert.ok(widths.page <= widths.window, `${widths.page} px wide in a ${widths.window} px window`);
  };

  // Every request goes to the page's own host; after a first load, with no
  // network at all, the page loads and dumps, the simulated reader included,
  // which the first load never fetched.
  const offline = async () => {
    const visit = await newPage();
    const requests = [];
    visit.context().on("request", (request) => requests.push(request.url()));
    await visit.goto(url);
    await visit.waitForFunction(() => navigator.serviceWorker.controller !== null);
    await visit.context().setOffline(true);
    await visit.reload();
    await visit.check("#simulated");
    await visit.click("#connect");
    await headerShown(visit);
    assert.equal(sha1(await dumpRom(visit, scratch, "offline.gb")), sha1(demo));
    await visit.context().setOffline(false);
    const origin = new URL(url).origin;
    assert.ok(requests.length > 0);
    assert.deepEqual(requests.filter((address) => new URL(address).origin !== origin), []);
  };

  // A new build is a new worker, which keeps the new files in place of the
  // old ones: here a copy of the site with another style sheet.
  const newBuild = async () => {
    const copy = join(scratch, "site");
    cpSync(site, copy, { recursive: true });
    const { server, url: copyUrl } = await serve(copy);
    try {
      const visit = await newPage();
      await visit.goto(copyUrl);
      await visit.waitForFunction(() => navigator.serviceWorker.controller !== null);
      const [before] = await visit.evaluate(() => caches.keys());
      const after = "ravelquist-0123456789abcdef";
      appendFileSync(join(copy, "style.css"), "\nh1 { letter-spacing: 3px; }\n");
      const worker = readFileSync(join(copy, "offline.js"), "utf8");
      assert.ok(worker.includes(before), `${before} is not the worker's`);
      writeFileSync(join(copy, "offline.js"), worker.replace(before, after));
      // As the browser looks for a new worker on a later visit; the new one
      // is active once it has the new files and has dropped the old.
      const state = await visit.evaluate(async () => {
        const registration = await navigator.serviceWorker.getRegistration();
        await registration.update();
        const worker = registration.installing || registration.waiting || registration.active;
        while (worker.state !== "activated" && worker.state !== "redundant") {
          await new Promise((resolve) => worker.addEventListener("statechange", resolve, { once: true }));
        }
        return worker.state;
      });
      assert.equal(state, "activated");
      assert.deepEqual(await visit.evaluate(() => caches.keys()), [after]);
      await visit.context().setOffline(true);
      await visit.reload();
      const spacing = (title) => getComputedStyle(title).letterSpacing;
      assert.equal(await visit.locator("h1").evaluate(spacing), "3px");
    } finally {
      server.kill();
    }
  };

  // Every control has a name a screen reader can say: as many of each role
  // with a name as without, and no control outside these roles.
  const named = async () => {
    const roles = ["button", "checkbox", "radio", "combobox", "listbox", "textbox", "spinbutton",
                   "slider", "progressbar"];
    let controls = 0;
    for (const role of roles) {
      const all = await page.getByRole(role, { includeHidden: true }).count();
      const withName = await page.getByRole(role, { includeHidden: true, name: /\S/ }).count();
      assert.equal(withName, all, `${all - withName} ${role}(s) without a name`);
      controls += all;
    }
    assert.equal(controls, await page.locator("button, input, select, textarea, progress").count());
    for (const label of ["Use the simulated reader", "Simulated reader's fault", "Show every port"]) {
      assert.equal(await page.getByLabel(label, { exact: true }).count(), 1, label);
    }
    await page.getByRole("progressbar", { name: "Transfer", includeHidden: true }).waitFor({
      state: "attached" });
    await page.getByRole("status").waitFor({ state: "attached" });
  };

  await Promise.all([withoutSerial(), offline(), newBuild(), named()]);
});
