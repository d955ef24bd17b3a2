// The simulated reader as a port: the same open(), readable and writable as
// a Web Serial port, with the project's reader simulator (WebAssembly)
// answering behind them.
"use strict";

class SimulatedPort {
  // `unplugAfter`: bytes of a dump after which the reader is pulled out; 0
  // for never. `camera`: the Game Boy Camera in it, not the demo cartridge.
  constructor(unplugAfter = 0, camera = false) {
    this.unplugAfter = unplugAfter;
    this.camera = camera;
  }

  async open() {
    this.reader = await SimulatedReader();
    this.reader._reader_start(this.camera ? 1 : 0, this.unplugAfter);
    this.readable = new ReadableStream({ start: (controller) => { this.controller = controller; } });
    this.writable = new WritableStream({ write: (chunk) => this.receive(chunk) });
  }

  async setSignals() {}

  receive(chunk) {
    if (this.unplugged) return;
    const reader = this.reader;
    const at = reader._malloc(chunk.length);
    reader.HEAPU8.set(chunk, at);
    reader._reader_receive(at, chunk.length);
    reader._free(at);
    this.pump();
  }

  // Sends what is due, then waits for the reader's next moment.
  pump() {
    const reader = this.reader;
    clearTimeout(this.timer);
    for (;;) {
      const size = reader._reader_due_size();
      if (size === 0) break;
      const at = reader._reader_due_data();
      this.controller.enqueue(reader.HEAPU8.slice(at, at + size));
      reader._reader_sent(size);
    }
    if (reader._reader_unplugged()) {
      // As Chrome's reads end when the device goes.
      this.unplugged = true;
      this.controller.error(new DOMException("The device has been lost.", "NetworkError"));
      return;
    }
    const wake = reader._reader_wake_in();
    if (wake >= 0) this.timer = setTimeout(() => this.pump(), wake);
  }
}
