// A reader on a wire, for the page's own Web Serial path: reader_sim serves
// a pty, and a WebSocket on 127.0.0.1 carries that pty's bytes both ways.
// In the page, navigator.serial is a stand-in (web_serial_stand_in.mjs)
// whose one port speaks over that socket.
//
// On the socket: the port's open() sends {"open": options} as text and
// waits for {"opened": true} or {"failed": why}; then binary messages are
// the line's bytes. The bridge closes the socket once the pty hangs up: the
// device went, as an unplugged adapter's does.
import { spawn, execFileSync } from "node:child_process";
import { constants, openSync } from "node:fs";
import { createRequire } from "node:module";
import { ReadStream, WriteStream } from "node:tty";

import { standInWebSerial } from "./web_serial_stand_in.mjs";

const { WebSocket, WebSocketServer } = createRequire(import.meta.url)("ws");

// The pty set as a real port's open() sets the line, so what reaches
// reader_sim does not rest on how it left the pty.
function setLine(device, { baudRate, dataBits = 8, parity = "none", stopBits = 1 }) {
  execFileSync("stty", ["-F", device, String(baudRate), "raw", "-echo", `cs${dataBits}`,
                        parity === "none" ? "-parenb" : "parenb",
                        parity === "odd" ? "parodd" : "-parodd",
                        stopBits === 2 ? "cstopb" : "-cstopb", "clocal", "-crtscts"],
               { stdio: ["ignore", "ignore", "pipe"] });
}

// reader_sim with `options` (its --rom and the rest); resolves once it
// serves and the socket listens. stop() ends both.
export async function startReaderBridge(readerSim, options) {
  const reader = spawn(readerSim, options, { stdio: ["ignore", "pipe", "pipe"] });
  let errors = "";
  reader.stderr.on("data", (data) => { errors += data; });
  const ended = new Promise((resolve) => reader.on("exit", resolve));
  // Its first line names the pty.
  const device = await new Promise((resolve, reject) => {
    let said = "";
    reader.stdout.on("data", (data) => {
      said += data;
      if (said.includes("\n")) resolve(said.slice(0, said.indexOf("\n")));
    });
    ended.then((code) => reject(new Error(`reader_sim ended (${code}): ${errors}`)));
  });

  const server = new WebSocketServer({ host: "127.0.0.1", port: 0 });
  await new Promise((resolve) => server.on("listening", resolve));
  server.on("connection", (socket) => relay(socket, device));
  return {
    url: `ws://127.0.0.1:${server.address().port}/`,
    device,
    errors: () => errors,
    async stop() {
      for (const socket of server.clients) socket.terminate();
      await new Promise((resolve) => server.close(resolve));
      if (reader.exitCode === null && reader.signalCode === null) reader.kill("SIGTERM");
      return ended;
    },
  };
}

// One opening of the port: the pty's bytes to the socket and back, until
// either side goes.
function relay(socket, device) {
  let input = null;
  let output = null;
  const shut = () => {
    input?.destroy();
    output?.destroy();
    input = output = null;
  };
  socket.on("close", shut);
  socket.on("error", () => {});  // its close follows
  socket.on("message", (data, isBinary) => {
    if (isBinary) {
      output?.write(data);
      return;
    }
    const { open } = JSON.parse(data.toString());
    if (!open || input) return;
    try {
      setLine(device, open);
      // A descriptor each way: each stream owns and closes its own.
      const readFd = openSync(device, constants.O_RDONLY | constants.O_NOCTTY);
      const writeFd = openSync(device, constants.O_WRONLY | constants.O_NOCTTY);
      input = new ReadStream(readFd);
      output = new WriteStream(writeFd);
    } catch (error) {
      shut();
      socket.send(JSON.stringify({ failed: String(error.stderr || error.message).trim() }));
      return;
    }
    // A hung-up pty ends reads with EIO, as an unplugged adapter does.
    const lost = () => {
      if (socket.readyState === WebSocket.OPEN) socket.close(4000, "the device is gone");
      shut();
    };
    input.on("data", (bytes) => socket.send(bytes));
    input.on("error", lost);
    input.on("end", lost);
    output.on("error", lost);
    socket.send(JSON.stringify({ opened: true }));
  });
}

// Puts `bridge` behind navigator.serial in `page`'s next documents. The
// page's policy keeps its own sockets to its own origin, so playwright takes
// the stand-in's socket and the test's process carries it on to the bridge.
export async function bridgePage(page, bridge) {
  await page.addInitScript(standInWebSerial, bridge.url);
  await page.routeWebSocket(bridge.url, (route) => {
    const upstream = new WebSocket(bridge.url);
    const waiting = [];
    upstream.on("error", () => {});  // its close follows
    upstream.on("open", () => waiting.splice(0).forEach((message) => upstream.send(message)));
    route.onMessage((message) => {
      if (upstream.readyState === WebSocket.OPEN) upstream.send(message);
      else waiting.push(message);
    });
    upstream.on("message", (data, isBinary) => route.send(isBinary ? data : data.toString()));
    // Only the codes a peer may send pass on (not 1005 or 1006, which say none came).
    upstream.on("close", (code, reason) => route.close(
      code === 1000 || code >= 3000 ? { code, reason: reason.toString() } : {}));
    route.onClose(() => upstream.close());
  });
}
