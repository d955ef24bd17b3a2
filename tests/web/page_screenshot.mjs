// Not a test: README's picture of the page after a ROM dump from the
// simulated reader, which scripts/page-screenshot makes with the tests'
// driver. Usage: node page_screenshot.mjs SITE PNG
import { runPageTest } from "./page_driver.mjs";

const picture = process.argv[3];

await runPageTest(async ({ newPage, url }) => {
  // As wide as the longest hash; the picture is as tall as the page.
  const page = await newPage({ viewport: { width: 760, height: 300 }, colorScheme: "light" });
  await page.goto(url);
  await page.locator("#connect:enabled").waitFor();
  await page.check("#simulated");
  await page.click("#connect");
  await page.locator("#dump-rom:enabled").waitFor({ timeout: 20000 });
  await Promise.all([page.waitForEvent("download", { timeout: 30000 }), page.click("#dump-rom")]);
  await page.locator("#dump-rom:enabled").waitFor();
  await page.mouse.move(0, 0);  // no button under the pointer
  await page.screenshot({ path: picture, fullPage: true });
});
