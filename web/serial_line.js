// The line between the core and a port: a Web Serial port, or the simulated
// reader behind the same streams. The core polls take() and hands give()
// what it writes (src/rs232/rs232_web.cpp); nothing of the protocol is here.
"use strict";

// Errors after which the port reads on through a new stream: bytes were lost.
const LINE_ERRORS = new Set(["BufferOverrunError", "BreakError", "FramingError", "ParityError"]);

class SerialLine {
  constructor(port) {
    this.port = port;
    this.chunks = [];  // what came and the core has not taken, in order
    this.lineErrors = 0;
    this.failure = "";  // the browser's words once the port failed
    this.onFailure = () => {};  // told once, when the port fails
    this.open = false;
  }

  // 57600 8N1, no flow control, DTR and RTS on, as the console opens it.
  async start() {
    await this.port.open({ baudRate: 57600, dataBits: 8, parity: "none", stopBits: 1,
                           flowControl: "none" });
    await this.port.setSignals({ dataTerminalReady: true, requestToSend: true }).catch(() => {});
    this.writer = this.port.writable.getWriter();
    this.open = true;
    // Chrome fires an unplugged port's disconnect at the port (it bubbles to
    // navigator.serial); its reads may end before or after. The reads' own
    // error, when it comes with the event, names the cause in the browser's
    // words, so the event's reason waits for the next task.
    this.port.addEventListener?.("disconnect", () => {
      setTimeout(() => this.fail("the port was disconnected"));
    });
    this.readLoop();
  }

  fail(reason) {
    if (this.failure) return;
    this.failure = reason || "the port failed";
    this.onFailure();
  }

  // Lets the port go, so that Connect may open it again.
  async close() {
    this.closing = true;
    await this.reader?.cancel().catch(() => {});
    this.writer.releaseLock();
    await this.port.close().catch(() => {});
  }

  async readLoop() {
    while (this.port.readable && !this.failure && !this.closing) {
      const reader = this.reader = this.port.readable.getReader();
      try {
        for (;;) {
          const { value, done } = await reader.read();
          if (done) break;
          if (value && value.length) this.chunks.push(value);
        }
      } catch (error) {
        if (LINE_ERRORS.has(error.name)) this.lineErrors += 1;
        else this.fail(error.message);
      } finally {
        reader.releaseLock();
      }
    }
    if (!this.closing) this.fail("the port was closed");
  }

  isOpen() { return this.open; }

  // Copies what came into `view`; returns the count.
  take(view) {
    let count = 0;
    while (count < view.length && this.chunks.length) {
      const chunk = this.chunks[0];
      const part = Math.min(chunk.length, view.length - count);
      view.set(chunk.subarray(0, part), count);
      count += part;
      if (part === chunk.length) this.chunks.shift();
      else this.chunks[0] = chunk.subarray(part);
    }
    return count;
  }

  // The writer takes the bytes in order; a write it refuses fails the port.
  give(bytes) {
    this.writer.write(bytes).catch((error) => this.fail(error.message));
    return bytes.length;
  }

  takeLineErrors() {
    const count = this.lineErrors;
    this.lineErrors = 0;
    return count;
  }
}
