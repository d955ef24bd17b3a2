// The simulated reader as a port: the same open(), readable, writable and
// disconnect event as a Web Serial port, with the project's reader simulator
// (WebAssembly) answering behind them.
"use strict";

class SimulatedPort extends EventTarget {
  // `fault`: one of the simulator's faults the page offers, by its name in
  // src/simulator/web_reader.cpp (the fault choice's option values).
  // `camera`: the Game Boy Camera in it, not the demo cartridge.
  constructor({ fault = "works", camera = false } = {}) {
    super();
    this.fault = fault;
    this.camera = camera;
  }

  async open() {
    this.reader = await SimulatedReader();
    if (!this.reader.ccall("reader_start", "boolean", ["number", "string"], [this.camera ? 1 : 0, this.fault])) {
      throw new Error(`the simulated reader has no fault "${this.fault}"`);
    }
    this.readable = new ReadableStream({ start: (controller) => { this.controller = controller; } });
    this.writable = new WritableStream({ write: (chunk) => this.receive(chunk) });
  }

  async setSignals() {}

  async close() {
    clearTimeout(this.timer);
    this.closed = true;
  }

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
    if (this.closed || this.unplugged) return;
    for (;;) {
      const size = reader._reader_due_size();
      if (size === 0) break;
      const at = reader._reader_due_data();
      this.controller.enqueue(reader.HEAPU8.slice(at, at + size));
      reader._reader_sent(size);
    }
    if (reader._reader_unplugged()) {
      this.unplug();
      return;
    }
    const wake = reader._reader_wake_in();
    if (wake >= 0) this.timer = setTimeout(() => this.pump(), wake);
  }

  // The reader pulled out, as Chrome tells it: reads end with the device
  // lost, then the port fires disconnect. Each waits for a task of its own,
  // so that what was sent before is read first.
  unplug() {
    if (this.unplugged) return;
    this.unplugged = true;
    clearTimeout(this.timer);
    setTimeout(() => {
      this.controller.error(new DOMException("The device has been lost.", "NetworkError"));
      setTimeout(() => this.dispatchEvent(new Event("disconnect")));
    });
  }
}
