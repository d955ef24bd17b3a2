// navigator.serial for a test: one port, a CH340 as the chooser sees it,
// whose line is the bridge's WebSocket (serial_bridge.mjs). It has the
// shape of Chrome's port and fails as Chrome's does: the chooser needs a
// click and the port must pass the filters, a port opens once, and a lost
// device errors reads and writes with a NetworkError, takes the streams
// away and fires "disconnect".
//
// The bridge closing the socket is the device going. It runs in the page,
// from its source alone: nothing outside it is in reach.
export function standInWebSerial(bridgeUrl) {
  const info = { usbVendorId: 0x1a86, usbProductId: 0x7523 };
  const lost = () => new DOMException("The device has been lost.", "NetworkError");

  class SerialPort extends EventTarget {
    #socket = null;
    #readable = null;
    #writable = null;

    get readable() { return this.#readable; }
    get writable() { return this.#writable; }
    getInfo() { return { ...info }; }

    async open(options) {
      if (!options || typeof options.baudRate !== "number" || options.baudRate <= 0) {
        throw new TypeError("Failed to execute 'open' on 'SerialPort': Invalid baud rate.");
      }
      if (this.#socket) throw new DOMException("The port is already open.", "InvalidStateError");
      const socket = new WebSocket(bridgeUrl);
      socket.binaryType = "arraybuffer";
      const answer = await new Promise((resolve) => {
        socket.onopen = () => socket.send(JSON.stringify({ open: options }));
        socket.onmessage = (message) => resolve(JSON.parse(message.data));
        socket.onclose = () => resolve({ failed: "the bridge went" });
      });
      if (!answer.opened) {
        socket.close();
        throw new DOMException("Failed to open serial port.", "NetworkError");
      }
      this.#socket = socket;
      let reading, writing;
      this.#readable = new ReadableStream({ type: "bytes", start: (c) => { reading = c; } });
      this.#writable = new WritableStream({
        start: (c) => { writing = c; },
        write: (chunk) => {
          if (socket.readyState !== WebSocket.OPEN) throw lost();
          socket.send(chunk);
        },
      });
      socket.onmessage = (message) => reading.enqueue(new Uint8Array(message.data));
      socket.onclose = () => {
        if (this.#socket !== socket) return;  // closed by close()
        this.#socket = this.#readable = this.#writable = null;
        reading.error(lost());
        writing.error(lost());
        this.dispatchEvent(new Event("disconnect", { bubbles: true }));
        // Chrome's bubbles up from the port: its target is the port there too.
        const bubbled = new Event("disconnect", { bubbles: true });
        Object.defineProperty(bubbled, "target", { value: this });
        navigator.serial.dispatchEvent(bubbled);
      };
    }

    // A pty has no modem lines: the signals go nowhere, as on many adapters.
    async setSignals() {
      if (!this.#socket) throw new DOMException("The port is closed.", "InvalidStateError");
    }

    async close() {
      const socket = this.#socket;
      if (!socket) throw new DOMException("The port is already closed.", "InvalidStateError");
      await Promise.all([this.#readable.cancel(), this.#writable.abort()]);
      this.#socket = this.#readable = this.#writable = null;
      socket.close();
    }
  }

  const port = new SerialPort();
  const matches = (filter) =>
    (filter.usbVendorId === undefined || filter.usbVendorId === info.usbVendorId) &&
    (filter.usbProductId === undefined || filter.usbProductId === info.usbProductId);

  class Serial extends EventTarget {
    #granted = false;

    async getPorts() { return this.#granted ? [port] : []; }

    // The chooser, with the user picking the one port whenever it is listed.
    async requestPort({ filters = [] } = {}) {
      if (!navigator.userActivation.isActive) {
        throw new DOMException("Failed to execute 'requestPort' on 'Serial': Must be handling a " +
                               "user gesture to show a permission request.", "SecurityError");
      }
      if (filters.length && !filters.some(matches)) {
        throw new DOMException("No port selected by the user.", "NotFoundError");
      }
      this.#granted = true;
      return port;
    }
  }

  Object.defineProperty(Navigator.prototype, "serial", { value: new Serial(), configurable: true });
}
