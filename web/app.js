// The page: buttons, what the core prints, downloads. The jobs, their lines
// and the file names are the core's (ravelquist.wasm).
"use strict";

const $ = (id) => document.getElementById(id);
let core = null;
let connected = false;
let busy = false;
let serialLine = null;

// What the core's face (src/ravelquist/web/) hands the page.
const page = {
  // The header's lines replace the last round's; the others add up.
  showLine(header, text) {
    if (header) {
      if (!this.inHeader) $("header").replaceChildren();
      const item = document.createElement("li");
      item.textContent = text;
      $("header").append(item);
    } else {
      // A node of its own, so that a screen reader says only the new line.
      $("lines").append(text + "\n");
    }
    this.inHeader = header;
  },
  // The bar's text, and its bytes done of `total` (-1: not known).
  showProgress(text, done, total) {
    $("progress").textContent = text.trim();
    const bar = $("progress-bar");
    bar.hidden = false;
    if (total > 0) {
      bar.max = total;
      bar.value = Math.min(done, total);
    } else {
      bar.removeAttribute("value");
    }
  },
  showResult(name, value) {
    const term = document.createElement("dt");
    term.textContent = name;
    const detail = document.createElement("dd");
    detail.textContent = value;
    $("results").append(term, detail);
  },
  inHeader: false,
};

// The buttons of jobs on the reader are marked data-job. The control in
// focus when a job disables it gets the focus back after the job, or the
// next thing to do does, so that the keyboard does not start at the top.
let focusAfterJob = null;
function setBusy(now) {
  busy = now;
  const focused = document.activeElement;
  for (const button of document.querySelectorAll("button[data-job]")) {
    button.disabled = now || !connected;
  }
  $("connect").disabled = now || connected || core === null;
  // Controls that need the core but no reader, such as the gallery's.
  for (const control of document.querySelectorAll("[data-idle]")) {
    control.disabled = now || core === null;
  }
  $("stop").disabled = !now;
  $("unplug").disabled = !connected || !(serialLine.port instanceof SimulatedPort);
  if (focused && focused.disabled) focusAfterJob = focused;
  if (!now && focusAfterJob) {
    const next = focusAfterJob.disabled
      ? document.querySelector("button[data-job]:enabled, #connect:enabled") : focusAfterJob;
    focusAfterJob = null;
    if (next) next.focus();
  }
}

// The port failed (unplugged, or a read error): the core says so, as the
// console does, unless the job that found it did, and Connect is offered
// again. A job that is running finds it itself.
function readerLost() {
  if (!connected) return;
  core.ccall("page_reader_lost", "number", [], []);
  connected = false;
  serialLine.close();
}

// The job that runs, from the folder's copy to its changes in the folder:
// paused, it still holds the core.
let jobRunning = null;

// A job, whose files go into the chosen folder when there is one; once
// the port has failed, the core has said so and Connect is offered again.
async function run(job, ...args) {
  setBusy(true);
  // A Stop from here on, while the folder's files are copied too, is this job's.
  core.stopPresses = 0;
  jobRunning = (async () => {
    await folder.beforeJob(core);
    try {
      return await core.ccall(job, "number", args.map(() => "number"), args, { async: true });
    } finally {
      await folder.afterJob(core);
    }
  })();
  try {
    return await jobRunning;
  } finally {
    jobRunning = null;
    if (serialLine.failure) readerLost();
    setBusy(false);
  }
}

// For a call into the core beside the jobs: the moment none runs.
async function coreIdle() {
  while (jobRunning) await jobRunning.catch(() => {});
}

// Every file the core kept leaves the page here: into the chosen folder,
// or else as a download; `kept` is where the job that made it left it.
// Whether it is in the folder.
async function download(name, kept = folder.keptAt(name)) {
  if (await folder.holds(core, kept)) return true;
  const bytes = core.FS.readFile(kept.path);
  const link = document.createElement("a");
  link.href = URL.createObjectURL(new Blob([bytes], { type: "application/octet-stream" }));
  link.download = name;
  link.click();
  setTimeout(() => URL.revokeObjectURL(link.href), 60000);
  return false;
}

async function connect() {
  let port;
  if ($("simulated").checked) {
    port = new SimulatedPort({ fault: $("fault").value,
                               camera: $("simulated-cartridge").value === "camera" });
  } else {
    // The console's usual reader chips (CH340, FTDI, CP210x, Arduino).
    const filters = $("every-port").checked
      ? [] : JSON.parse(core.ccall("page_reader_chip_filters", "string", [], []));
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
    page.showLine(false, `The port did not open: ${error.message}`);
    return;
  }
  serialLine = core.serialLine = line;
  connected = true;
  line.onFailure = () => {
    if (busy || line !== serialLine) return;
    readerLost();
    setBusy(false);
  };
  await run("page_read_header");
}

// A job on the cartridge, the file it kept (which the core's call `keptFile`
// names) offered and handed to `then`, then the next round's header, as the
// menu does.
async function cartridgeJob(job, arg, keptFile, then = () => {}) {
  $("progress").textContent = "";
  $("progress-bar").hidden = true;
  $("results").replaceChildren();
  $("lines").textContent = "";
  await run(job, arg);
  const file = core.ccall(keptFile, "string", [], []);
  if (file) {
    await download(file);
    then(file);
  }
  if (connected) await run("page_read_header");
}

const dump = (rom) => cartridgeJob("page_dump", rom ? 1 : 0, "page_image_file",
                                   (file) => { if (!rom) gallery.showDump(file); });

$("connect").addEventListener("click", connect);
$("dump-rom").addEventListener("click", () => dump(true));
$("dump-save").addEventListener("click", () => dump(false));
// Each press counts, as each Ctrl-C does: a second ends a wait the first began.
$("stop").addEventListener("click", () => {
  if (core) core.stopPresses = (core.stopPresses || 0) + 1;
});
$("unplug").addEventListener("click", () => serialLine.port.unplug());
// Without Web Serial the simulated reader is the only one there is.
if (!("serial" in navigator)) {
  $("no-serial").hidden = false;
  $("simulated").checked = true;
  $("simulated").disabled = true;
}
// "Show every port" is for the chooser of real ports, the fault for the
// simulated reader.
function showReaderChoice() {
  $("every-port").disabled = $("simulated").checked;
  $("fault").disabled = !$("simulated").checked;
}
$("simulated").addEventListener("change", showReaderChoice);
showReaderChoice();
setBusy(false);
// The page's other scripts run on once it is settled, which may be before they load.
const coreLoaded = RavelquistCore({ page, print: (text) => page.showLine(false, text),
                                    printErr: (text) => page.showLine(false, text) })
  .then((loaded) => {
    core = loaded;
    gallery.start();
    setBusy(false);
  });
