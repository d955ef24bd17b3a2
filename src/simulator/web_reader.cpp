// The reader as the page's simulated port plays it (web/simulated_port.js):
// the page hands it what the program writes, asks for what it has to send
// and when it next has something to do, as the simulator's pty loop does.
#include <emscripten.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <optional>
#include <string>

#include "simulator/camera_save.h"
#include "simulator/cartridge.h"
#include "simulator/demo_cartridge.h"
#include "simulator/reader.h"
#include "simulator/usb_delivery.h"

namespace {

std::optional<sim::Reader> reader;

sim::Cartridge demo_cartridge() {
  sim::Cartridge cartridge;
  cartridge.rom = sim::make_demo_image(sim::DemoSettings{});
  cartridge.header = sim::read_header(cartridge.rom);
  cartridge.ram = sim::fit_save(
      std::nullopt, sim::save_ram_size(cartridge.header.type, cartridge.header.ram_code));
  return cartridge;
}

// The faults the page's fault choice offers, by the names its options give.
struct Fault {
  const char *name;
  void (*apply)(sim::Behaviour &);
};
constexpr Fault kFaults[] = {
    {"works", [](sim::Behaviour &) {}},
    // Longer than the second of quiet a dump short of its size waits out.
    {"stall",
     [](sim::Behaviour &behaviour) {
       behaviour.stall_after = 4096;
       behaviour.stall = std::chrono::milliseconds(2500);
     }},
    {"usb", [](sim::Behaviour &behaviour) { behaviour.usb = sim::usb_preset("ftdi"); }},
    {"unplug", [](sim::Behaviour &behaviour) { behaviour.hang_up_after_bytes = 32768; }},
};

}  // namespace

extern "C" {

// A reader with the demo cartridge in it, or the camera's with its photos,
// and the fault named `fault` (one of kFaults). False for a name it does not
// know.
EMSCRIPTEN_KEEPALIVE bool reader_start(int camera, const char *fault) {
  const Fault *chosen =
      std::find_if(std::begin(kFaults), std::end(kFaults),
                   [fault](const Fault &known) { return std::strcmp(known.name, fault) == 0; });
  if (chosen == std::end(kFaults)) return false;
  sim::Behaviour behaviour;
  chosen->apply(behaviour);
  reader.emplace(camera != 0 ? sim::camera_cartridge(std::nullopt, std::nullopt) : demo_cartridge(),
                 behaviour, [](const std::string &) {}, [](const sim::Bytes &) { return true; });
  return true;
}

// True once the reader is to be unplugged: everything before is out.
EMSCRIPTEN_KEEPALIVE int reader_unplugged() { return reader->ready_to_hang_up() ? 1 : 0; }

EMSCRIPTEN_KEEPALIVE void reader_receive(const std::uint8_t *data, std::size_t size) {
  reader->receive(data, size, sim::Clock::now());
}

// What is due now: its bytes stay where they are until reader_sent.
EMSCRIPTEN_KEEPALIVE const std::uint8_t *reader_due_data() {
  return reader->pending_output(sim::Clock::now()).data;
}
EMSCRIPTEN_KEEPALIVE std::size_t reader_due_size() {
  return reader->pending_output(sim::Clock::now()).size;
}
EMSCRIPTEN_KEEPALIVE void reader_sent(std::size_t count) { reader->sent(count, sim::Clock::now()); }

// Milliseconds until the reader next has something to do; -1 when only
// input would wake it.
EMSCRIPTEN_KEEPALIVE int reader_wake_in() {
  const sim::Clock::time_point now = sim::Clock::now();
  reader->tick(now);
  const std::optional<sim::Clock::time_point> wake = reader->wake_time(now);
  if (!wake) return -1;
  const auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count();
  return wait > 0 ? static_cast<int>(wait) : 0;
}

}  // extern "C"
