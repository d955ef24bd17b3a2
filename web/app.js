// The page: buttons, what the core prints, downloads. The jobs, their lines
// and the file names are the core's (ravelquist.wasm).
"use strict";

// The usual reader chips: CH340, FTDI, CP210x, Arduino boards.
const READER_CHIPS = [
  { usbVendorId: 0x1a86 }, { usbVendorId: 0x0403 }, { usbVendorId: 0x10c4 },
  { usbVendorId: 0x2341 }, { usbVendorId: 0x2a03 },
];

const $ = (id) => document.getElementById(id);
const jobButtons = [$("dump-rom"), $("dump-save")];
let core = null;
let busy = false;

function showLine(text) {
  $("lines").textContent += text + "\n";
}

// The bar redraws itself after a carriage return; its last drawing counts.
function showProgress(text) {
  const drawings = text.split("\r").filter((part) => part.trim() !== "");
  if (drawings.length) $("progress").textContent = drawings[drawings.length - 1].trim();
}

function setBusy(now) {
  busy = now;
  for (const button of jobButtons) button.disabled = now || core === null;
  $("connect").disabled = now || core !== null;
  $("stop").disabled = !now;
}

async function run(job, ...args) {
  setBusy(true);
  try {
    return await core.ccall(job, "number", args.map(() => "number"), args, { async: true });
  } finally {
    setBusy(false);
  }
}

function download(name) {
  const bytes = core.FS.readFile(name);
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
}

async function connect() {
  let port;
  if ($("simulated").checked) {
    port = new SimulatedPort();
  } else {
    const filters = $("every-port").checked ? [] : READER_CHIPS;
    try {
      port = await navigator.serial.requestPort({ filters });
    } catch (error) {
      return;  // no port chosen
    }
  }
  const line = new SerialLine(port);
  try {
    await line.start();
  } catch (error) {
    showLine(`The port did not open: ${error.message}`);
    return;
  }
  core = await RavelquistCore({ serialLine: line, print: showLine, printErr: showProgress });
  await run("page_read_header");
}

// A dump, its file offered, then the next round's header, as the menu does.
async function dump(rom) {
  $("progress").textContent = "";
  await run("page_dump", rom ? 1 : 0);
  const file = core.ccall("page_image_file", "string", [], []);
  if (file) download(file);
  await run("page_read_header");
}

$("connect").addEventListener("click", connect);
$("dump-rom").addEventListener("click", () => dump(true));
$("dump-save").addEventListener("click", () => dump(false));
$("stop").addEventListener("click", () => { if (core) core.stopRequested = true; });
if (!("serial" in navigator)) {
  $("no-serial").hidden = false;
  $("simulated").checked = true;
}
setBusy(false);
