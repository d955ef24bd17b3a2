// After a dump: the image's own header under the four lines, and its report
// and JSON object among the results, each kept through download().
"use strict";

page.showImageHeader = (fields) => {
  const list = $("image-header");
  list.replaceChildren();
  for (const [key, value] of fields) {
    const term = document.createElement("dt");
    term.textContent = key;
    const detail = document.createElement("dd");
    detail.textContent = value;
    list.append(term, detail);
  }
  $("image-header-section").hidden = fields.length === 0;
};

page.offerFile = (label, name) => {
  const term = document.createElement("dt");
  term.textContent = label;
  const button = document.createElement("button");
  button.type = "button";
  button.textContent = name;
  // Offered as the job that made it ends: where it left the file.
  const kept = folder.keptAt(name);
  button.addEventListener("click", async () => {
    if (await download(name, kept)) folder.tellHeld(kept);
  });
  const detail = document.createElement("dd");
  detail.append(button);
  $("results").append(term, detail);
};
