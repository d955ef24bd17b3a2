// The Game Boy Camera gallery: the core's `ravelquist photos` makes the PNG
// files in its memory file system (src/ravelquist/web/page_photos.cpp), and
// this shows them, each with its download, in the order the core lists them.
"use strict";

const gallery = {
  save: null,  // the save in the core's file system whose photos are shown
  shownUrls: [],

  // Once the core has loaded: the scales it makes.
  start() {
    const scales = document.getElementById("gallery-scale");
    const largest = core.ccall("page_largest_photo_scale", "number", [], []);
    for (let scale = 1; scale <= largest; ++scale) {
      const option = document.createElement("option");
      option.value = option.textContent = String(scale);
      scales.append(option);
    }
    document.getElementById("gallery-file").addEventListener("change", (event) => {
      const [file] = event.target.files;
      if (file) this.open(file);
    });
    for (const id of ["gallery-palette", "gallery-scale", "gallery-deleted"]) {
      document.getElementById(id).addEventListener("change", () => this.show());
    }
  },

  // A save just dumped: its photos, when it is a camera's. The gallery works
  // on its own copy, so its pictures stay out of the folder the jobs keep
  // their files in.
  showDump(file) {
    if (core.ccall("page_dump_holds_photos", "number", ["string"], [file]) === 0) return;
    const bytes = core.FS.readFile(file);
    this.save = core.ccall("page_opened_save_path", "string", ["string"], [file]);
    core.FS.writeFile(this.save, bytes);
    this.show();
  },

  async open(file) {
    const bytes = new Uint8Array(await file.arrayBuffer());
    // Read: the same file chosen again is a change again.
    const input = document.getElementById("gallery-file");
    input.value = "";
    // A job began while the file was read, and the core is its until it
    // ends (its pauses are returns to the page): the file is chosen again.
    if (input.disabled) return;
    this.save = core.ccall("page_opened_save_path", "string", ["string"], [file.name]);
    core.FS.writeFile(this.save, bytes);
    this.show();
  },

  // Runs the command with the chosen options; its lines join the page's.
  show() {
    if (this.save === null) return;
    const choice = (id) => document.getElementById(id);
    core.ccall("page_photos", "number", ["string", "string", "string", "number"],
               [this.save, choice("gallery-scale").value, choice("gallery-palette").value,
                choice("gallery-deleted").checked ? 1 : 0]);
    const pictures = JSON.parse(core.ccall("page_pictures", "string", [], []));
    for (const url of this.shownUrls) URL.revokeObjectURL(url);
    this.shownUrls = [];
    choice("gallery-pictures").replaceChildren(...pictures.map((picture) => this.item(picture)));
  },

  item({ path, name, label }) {
    const url = URL.createObjectURL(new Blob([core.FS.readFile(path)], { type: "image/png" }));
    this.shownUrls.push(url);
    const image = document.createElement("img");
    image.src = url;
    image.alt = label;
    const link = document.createElement("a");
    link.href = url;
    link.download = name;
    link.textContent = `Download ${name}`;
    const item = document.createElement("li");
    item.append(image, link);
    return item;
  },
};
