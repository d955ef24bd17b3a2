/*
 * Opens a pseudo-terminal with both ends held here, and puts a symlink to its slave at a chosen
 * path. The Pty constructor either finishes or closes what it opened before rethrowing, as no
 * destructor runs for a half-built object. Link publishes the slave path by renaming, and on
 * destruction compares the link's target with its own before unlinking.
 */
#include "simulator/pty.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <vector>

namespace sim {

namespace {

[[noreturn]] void fail(const std::string &what) {
  throw std::system_error(errno, std::generic_category(), what);
}

void make_raw(int fd) {
  termios settings{};
  if (::tcgetattr(fd, &settings) != 0) fail("tcgetattr on the pty slave");
  ::cfmakeraw(&settings);
  settings.c_cflag |= CLOCAL | CREAD;
  if (::cfsetispeed(&settings, B57600) != 0 || ::cfsetospeed(&settings, B57600) != 0) {
    fail("cfsetspeed on the pty slave");
  }
  if (::tcsetattr(fd, TCSANOW, &settings) != 0) fail("tcsetattr on the pty slave");
}

std::optional<std::string> link_target(const std::string &path) {
  std::vector<char> buffer(4096);
  ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
  if (length < 0) return std::nullopt;
  // readlink() adds no terminating zero, so the string is built from the returned length.
  return std::string(buffer.data(), static_cast<std::size_t>(length));
}

}  // namespace

Pty::Pty() {
  master_ = ::posix_openpt(O_RDWR | O_NOCTTY);
  if (master_ < 0) fail("posix_openpt");
  try {
    if (::grantpt(master_) != 0) fail("grantpt");
    if (::unlockpt(master_) != 0) fail("unlockpt");
    const char *name = ::ptsname(master_);
    if (name == nullptr) fail("ptsname");
    slave_path_ = name;
    slave_ = ::open(name, O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (slave_ < 0) fail("cannot open " + slave_path_);
    make_raw(slave_);
    // F_SETFL replaces the whole set of status flags, so the current ones are read first and kept.
    int flags = ::fcntl(master_, F_GETFL);
    if (flags < 0 || ::fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) fail("fcntl on the pty");
    if (::fcntl(master_, F_SETFD, FD_CLOEXEC) != 0) fail("fcntl on the pty");
  } catch (...) {
    if (slave_ >= 0) ::close(slave_);
    ::close(master_);
    throw;
  }
}

Pty::~Pty() { hang_up(); }

std::size_t Pty::unread() const {
  int count = 0;
  // Input still queued on the slave; 0 after hang_up() or when the ioctl fails, so a caller
  // waiting for the queue to drain stops waiting.
  if (slave_ < 0 || ::ioctl(slave_, TIOCINQ, &count) != 0 || count < 0) return 0;
  return static_cast<std::size_t>(count);
}

void Pty::hang_up() {
  if (slave_ >= 0) ::close(slave_);
  if (master_ >= 0) ::close(master_);
  // With both at -1, the destructor's second call closes nothing, even if the numbers have been
  // reused.
  slave_ = master_ = -1;
}

Link::Link(const std::optional<std::string> &path, const std::string &target)
    : path_(path), target_(target) {
  if (!path_) return;
  const std::string temporary = *path_ + ".tmp." + std::to_string(::getpid());
  ::unlink(temporary.c_str());
  if (::symlink(target_.c_str(), temporary.c_str()) != 0) fail("cannot create the link " + *path_);
  if (::rename(temporary.c_str(), path_->c_str()) != 0) {
    // unlink() may overwrite errno, which fail() reads, so the error from rename() is put back.
    int error = errno;
    ::unlink(temporary.c_str());
    errno = error;
    fail("cannot create the link " + *path_);
  }
}

Link::~Link() {
  // A newer simulator may have taken the name over meanwhile.
  if (path_ && link_target(*path_) == target_) ::unlink(path_->c_str());
}

}  // namespace sim
