// Write save and Erase save: the save file's picker, the question's dialog
// and the two jobs. The core reads the file, decides and asks; this only
// hands it the file's bytes and the user's answer.
"use strict";

// The dialog's answer to the question the core waits on; null while none is
// open.
let answerWrite = null;

// What the next question is about: the cartridge, and the file and its size
// (none for an erase, whose question says what it writes).
page.describeWrite = (title, file, bytes) => {
  const facts = [["Cartridge", title]];
  if (file) facts.push(["File", file], ["Size", `${bytes} bytes`]);
  $("write-facts").replaceChildren(...facts.flatMap(([name, value]) => {
    const term = document.createElement("dt");
    term.textContent = name;
    const detail = document.createElement("dd");
    detail.textContent = value;
    return [term, detail];
  }));
};

// Opens the dialog on the console's question and warning, focus on No; resolves 1 for
// Yes, 0 for No, Escape or Stop (which the core tells apart).
page.confirm = (asking, warning) => new Promise((resolve) => {
  const dialog = $("write-question");
  const returnFocus = document.activeElement;
  $("write-asking").textContent = asking;
  $("write-warning").textContent = warning;
  answerWrite = (yes) => {
    answerWrite = null;
    dialog.close();
    if (returnFocus) returnFocus.focus();
    resolve(yes ? 1 : 0);
  };
  // Not modal: Stop stays within reach, as Ctrl-C at the console's prompt.
  dialog.show();
  $("write-no").focus();
});

$("write-yes").addEventListener("click", () => answerWrite && answerWrite(true));
$("write-no").addEventListener("click", () => answerWrite && answerWrite(false));
$("write-question").addEventListener("keydown", (event) => {
  if (event.key === "Escape" && answerWrite) {
    event.preventDefault();
    answerWrite(false);
  }
});
$("stop").addEventListener("click", () => answerWrite && answerWrite(false));

// The picked file goes to the core as it is, up to one byte past the
// largest save the core takes; one the browser can no longer read (gone
// from the disk) stays missing, which the core says in the console's words.
async function writeSave() {
  const file = $("save-file").files[0];
  if (!file) {
    $("save-file").click();
    return;
  }
  setBusy(true);
  const path = core.ccall("page_place_picked_save", "string", ["string"], [file.name]);
  const limit = core.ccall("page_picked_save_limit", "number", [], []);
  try {
    core.FS.writeFile(path, new Uint8Array(await file.slice(0, limit).arrayBuffer()));
  } catch (error) {
    // left missing
  }
  await cartridgeJob("page_write_save", 0, "page_backup_file");
}

$("write-save").addEventListener("click", writeSave);
$("erase-save").addEventListener("click", () => cartridgeJob("page_write_save", 1, "page_backup_file"));
