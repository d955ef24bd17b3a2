// What the tests of the page's folder share: the origin's private file
// system as the folder (headless chromium cannot answer the chooser), its
// files, and the simulated reader connected.

// The files of the folder, or of the folder `inner` in it: name -> { size, sha1 }.
export const folderFiles = (page, inner = "") => page.evaluate(async (inner) => {
  const hex = (buffer) => [...new Uint8Array(buffer)]
    .map((byte) => byte.toString(16).padStart(2, "0")).join("");
  const root = await navigator.storage.getDirectory();
  const files = {};
  for await (const entry of (inner ? await root.getDirectoryHandle(inner) : root).values()) {
    if (entry.kind !== "file") continue;
    const file = await entry.getFile();
    const digest = await crypto.subtle.digest("SHA-1", await file.arrayBuffer());
    files[entry.name] = { size: file.size, sha1: hex(digest) };
  }
  return files;
}, inner);

// Puts `files` (name -> bytes) into the folder `inner` of the private file
// system, or into its top, which it then makes the page's folder.
export const putFiles = (page, files, inner = "") => page.evaluate(async ([files, inner]) => {
  const root = await navigator.storage.getDirectory();
  const folder = inner ? await root.getDirectoryHandle(inner, { create: true }) : root;
  for (const [name, bytes] of Object.entries(files)) {
    const stream = await (await folder.getFileHandle(name, { create: true })).createWritable();
    await stream.write(new Uint8Array(bytes));
    await stream.close();
  }
  if (!inner) await window.ravelquistUseFolder(root);
}, [Object.fromEntries(Object.entries(files).map(([name, bytes]) => [name, [...bytes]])), inner]);

// The dated name of "RAVELQUIST DEMO.gb" in the folder: its last change, in
// the page's local time.
export const datedDemoName = (page) => page.evaluate(async () => {
  const root = await navigator.storage.getDirectory();
  const changed = new Date((await (await root.getFileHandle("RAVELQUIST DEMO.gb")).getFile())
    .lastModified);
  const two = (number) => String(number).padStart(2, "0");
  return `RAVELQUIST DEMO.${changed.getFullYear()}-${two(changed.getMonth() + 1)}-` +
         `${two(changed.getDate())}_${two(changed.getHours())}-${two(changed.getMinutes())}-` +
         `${two(changed.getSeconds())}.gb`;
});

// Connect to the simulated reader, with `fault` (a choice of the page's,
// such as "works" or "unplug") and `cartridge` ("demo" or "camera") in it,
// and wait for its header.
export async function connectSimulated(page, fault = "works", cartridge = "demo") {
  await page.locator("#connect:enabled").waitFor();
  await page.check("#simulated");
  await page.selectOption("#fault", fault);
  await page.selectOption("#simulated-cartridge", cartridge);
  await page.click("#connect");
  await page.locator("#header li").nth(3).waitFor({ timeout: 20000 });
  await page.locator("#dump-rom:enabled").waitFor();
}

// The folder's files but the dumps' reports and JSON, which change with the time.
export const folderImages = async (page, inner = "") => Object.fromEntries(
  Object.entries(await folderFiles(page, inner))
    .filter(([name]) => !/\.gb(\.bad)?\.(txt|json)$/.test(name)));
