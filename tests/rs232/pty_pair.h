#pragma once
// A pseudo-terminal for the serial layer to open as its COM port: the test
// plays the device on the master side and reads the port's settings back
// through its own handle on the slave.
#include <string>

class PtyPair {
 public:
  PtyPair();
  ~PtyPair();
  PtyPair(const PtyPair &) = delete;
  PtyPair &operator=(const PtyPair &) = delete;

  const std::string &slave_path() const { return slave_path_; }
  int master() const { return master_; }
  int slave() const { return slave_; }

  // Bytes the port sent, read until `count` have come (fails the test after
  // a generous time-out).
  std::string read_from_port(size_t count);
  void write_to_port(const std::string &bytes);
  // Closes the master: what an unplugged reader looks like to the port.
  void hang_up();

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string slave_path_;
};

// Points COM(index + 1) of the serial layer at `path`.
void route_port(int index, const std::string &path);

// The output speed of a tty in baud, non-standard speeds included.
int tty_speed(int fd);
