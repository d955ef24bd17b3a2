#include "simulator/serve.h"

#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <stdexcept>
#include <system_error>

#include "simulator/camera_save.h"
#include "simulator/event_log.h"
#include "simulator/file_io.h"
#include "simulator/pty.h"
#include "simulator/reader.h"
#include "simulator/stop_signal.h"

namespace sim {

namespace {

// An unplug comes once the program has read what was sent before it, so that
// a test knows what it got; a program that stops reading is not waited for.
constexpr std::chrono::milliseconds kDrainPatience(2000);
// Nothing signals that the program has read, so the reader looks this often;
// the first look waits as long too, as the kernel takes a moment to queue
// what was written.
constexpr std::chrono::milliseconds kDrainCheck(5);

[[noreturn]] void fail(const std::string &what) {
  throw std::system_error(errno, std::generic_category(), what);
}

int poll_timeout(std::optional<Clock::time_point> wake, Clock::time_point now) {
  if (!wake) return -1;
  if (*wake <= now) return 0;
  // Rounded up: waking early would only come back for the rest.
  auto wait = std::chrono::ceil<std::chrono::milliseconds>(*wake - now).count();
  return wait > INT_MAX ? INT_MAX : static_cast<int>(wait);
}

bool transient(int error) { return error == EAGAIN || error == EWOULDBLOCK || error == EINTR; }

Reader::Save saver(const std::optional<std::string> &sav) {
  return [sav](const Bytes &ram) {
    if (!sav) return true;
    try {
      replace_file(*sav, ram);
      return true;
    } catch (const std::exception &error) {
      std::fprintf(stderr, "reader_sim: %s\n", error.what());
      return false;
    }
  };
}

void announce(const std::string &slave_path) {
  if (std::printf("%s\n", slave_path.c_str()) < 0 || std::fflush(stdout) != 0) {
    fail("cannot write to standard output");
  }
}

void read_input(int master, Reader &reader) {
  std::uint8_t buffer[4096];
  ssize_t count = ::read(master, buffer, sizeof buffer);
  if (count > 0) reader.receive(buffer, static_cast<std::size_t>(count), Clock::now());
  if (count < 0 && !transient(errno)) fail("read from the pty");
}

void write_output(int master, Reader &reader) {
  Span due = reader.pending_output(Clock::now());
  if (due.size == 0) return;
  ssize_t count = ::write(master, due.data, due.size);
  if (count > 0) reader.sent(static_cast<std::size_t>(count), Clock::now());
  if (count < 0 && !transient(errno)) fail("write to the pty");
}

// How serving one cartridge ended.
enum class Served { stopped, hung_up, swapped };

// Plays the reader with `cartridge` in it on a pty of its own, behind the
// link, until a signal or the hang-up its behaviour asks for. The first
// announces its pty; the last is never followed by another.
Served serve_cartridge(Cartridge cartridge, const ServeOptions &options,
                       const std::optional<std::string> &sav, EventLog &log, StopSignal &stop,
                       SwapSignal &swap, bool first, bool last) {
  Pty pty;
  Link link(options.link, pty.slave_path());
  Reader reader(
      std::move(cartridge), options.behaviour,
      [&log](const std::string &event) { log.note(event); }, saver(sav));
  if (first) announce(pty.slave_path());

  std::optional<Clock::time_point> first_look, hang_up_by;
  for (;;) {
    Clock::time_point now = Clock::now();
    reader.tick(now);
    std::optional<Clock::time_point> wake = reader.wake_time(now);
    if (reader.ready_to_hang_up()) {
      if (!hang_up_by) {
        first_look = now + kDrainCheck;
        hang_up_by = now + kDrainPatience;
      }
      if ((now >= *first_look && pty.unread() == 0) || now >= *hang_up_by) {
        pty.hang_up();
        log.note("hung up");
        return Served::hung_up;
      }
      wake = now + kDrainCheck;
    }
    pollfd fds[] = {{stop.fd(), POLLIN, 0}, {swap.fd(), POLLIN, 0}, {pty.master(), 0, 0}};
    if (reader.wants_input()) fds[2].events |= POLLIN;
    if (reader.pending_output(now).size > 0) fds[2].events |= POLLOUT;
    if (::poll(fds, 3, poll_timeout(wake, now)) < 0) {
      if (errno == EINTR) continue;
      fail("poll");
    }
    if (fds[0].revents != 0) return Served::stopped;
    if (fds[1].revents != 0) {
      swap.clear();
      pty.hang_up();
      // After the last cartridge it stays unplugged, and ends as after any hang-up.
      log.note(last ? "hung up" : "unplugged");
      return Served::swapped;
    }
    if ((fds[2].revents & POLLIN) != 0) read_input(pty.master(), reader);
    if ((fds[2].revents & POLLOUT) != 0) write_output(pty.master(), reader);
    if ((fds[2].revents & (POLLIN | POLLOUT)) == 0 && fds[2].revents != 0) {
      throw std::runtime_error("the pty broke down");
    }
  }
}

}  // namespace

void serve(const ServeOptions &options) {
  Cartridge cartridge = options.camera ? camera_cartridge(options.sav, options.title)
                                       : load_cartridge(options.rom, options.sav, options.title);
  EventLog log(options.log);
  StopSignal stop;
  SwapSignal swap;
  std::optional<std::string> sav = options.sav;
  for (std::size_t next = 0;; ++next) {
    const Served served = serve_cartridge(std::move(cartridge), options, sav, log, stop, swap,
                                          next == 0, next == options.next.size());
    if (served != Served::swapped || next == options.next.size()) return;
    const NextCartridge &coming = options.next[next];
    cartridge = load_cartridge(coming.rom, coming.sav, std::nullopt);
    sav = coming.sav;
    log.note("plugged in " + coming.rom);
  }
}

}  // namespace sim
