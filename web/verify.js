// Image files on the computer checked against the kept lists, as the
// console's verify checks the files it is given: no reader needed. The
// files stay in the core's memory only for the check, in a folder apart
// from the one the jobs work in.
"use strict";

const CHECKED_FOLDER = "/checked";

page.showCheckedLine = (text) => {
  const item = document.createElement("li");
  item.textContent = text;
  $("checked-lines").append(item);
};

async function checkChosenImages() {
  const input = $("check-images");
  const chosen = [];
  for (const file of input.files) {
    chosen.push({ name: file.name, bytes: new Uint8Array(await file.arrayBuffer()) });
  }
  // Read: the same files chosen again are a change again.
  input.value = "";
  if (chosen.length === 0) return;
  // A paused job holds the core's working folder.
  await coreIdle();
  const { FS } = core;
  FS.mkdir(CHECKED_FOLDER);
  try {
    for (const { name, bytes } of chosen) {
      if (isPlainName(name)) FS.writeFile(`${CHECKED_FOLDER}/${name}`, bytes);
    }
    $("checked-lines").replaceChildren();
    core.ccall("page_verify_images", "number", ["string"], [CHECKED_FOLDER]);
  } finally {
    for (const name of FS.readdir(CHECKED_FOLDER)) {
      if (name !== "." && name !== "..") FS.unlink(`${CHECKED_FOLDER}/${name}`);
    }
    FS.rmdir(CHECKED_FOLDER);
  }
}

coreLoaded.then(() => {
  $("check-images").addEventListener("change", checkChosenImages);
});
