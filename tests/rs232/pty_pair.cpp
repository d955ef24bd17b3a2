/*
 * Plays the device end of a serial line through a pseudo-terminal. The constructor opens both ends
 * or aborts the test program. A test routes a port to the slave path, then exchanges bytes with it
 * through the master until hang_up closes that end.
 */
#include "pty_pair.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdlib>

PtyPair::PtyPair() {
  master_ = posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) std::abort();
  slave_path_ = ptsname(master_);
  // Held open for the whole test, so the master never sees a hang-up.
  slave_ = open(slave_path_.c_str(), O_RDWR | O_NOCTTY);
  if (slave_ < 0) std::abort();
}

PtyPair::~PtyPair() {
  close(slave_);
  if (master_ >= 0) close(master_);
}

void PtyPair::hang_up() {
  close(master_);
  // Tells the destructor that this end is closed already, so it does not close the number again.
  master_ = -1;
}

std::string PtyPair::read_from_port(size_t count) {
  std::string bytes;
  char chunk[4096];
  while (bytes.size() < count) {
    pollfd request{master_, POLLIN, 0};
    if (poll(&request, 1, 20000) <= 0) {
      ADD_FAILURE() << "the port sent " << bytes.size() << " of " << count << " bytes";
      break;
    }
    ssize_t got = read(master_, chunk, sizeof chunk);
    if (got <= 0) break;
    bytes.append(chunk, static_cast<size_t>(got));
  }
  return bytes;
}

void PtyPair::write_to_port(const std::string &bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = write(master_, bytes.data() + done, bytes.size() - done);
    if (put <= 0) std::abort();
    done += static_cast<size_t>(put);
  }
}

void route_port(int index, const std::string &path) {
  // Indexes start at 0 and the variables at 1: index 2 sets the one ending in COM3.
  std::string variable = "RAVELQUIST_COM" + std::to_string(index + 1);
  setenv(variable.c_str(), path.c_str(), 1);
}
