#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace sim {

// A pty whose slave is raw at 57600 baud before anyone can write to it. The
// slave stays open here as well, so that the master never sees a hangup while
// the program has the device closed. Throws std::system_error.
class Pty {
 public:
  Pty();
  ~Pty();
  Pty(const Pty &) = delete;
  Pty &operator=(const Pty &) = delete;

  int master() const { return master_; }  // non-blocking
  // Bytes written that the program has not read yet.
  std::size_t unread() const;
  // Closes the master, which the program sees as an unplugged reader.
  void hang_up();
  const std::string &slave_path() const { return slave_path_; }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

// A symlink to the pty's slave, put in place atomically over any older one and
// removed again if it still points there.
class Link {
 public:
  Link(const std::optional<std::string> &path, const std::string &target);
  ~Link();
  Link(const Link &) = delete;
  Link &operator=(const Link &) = delete;

 private:
  std::optional<std::string> path_;
  std::string target_;
};

}  // namespace sim
