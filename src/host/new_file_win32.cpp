/*
 * Creates and claims the name in one open; child processes don't inherit the descriptor, and "\n"
 * is written unchanged.
 */
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>

#include "new_file.h"

std::FILE *create_new_file(const char *path) {
  const int fd = _open(path, _O_WRONLY | _O_CREAT | _O_EXCL | _O_BINARY | _O_NOINHERIT,
                       _S_IREAD | _S_IWRITE);
  if (fd < 0) return nullptr;
  std::FILE *file = _fdopen(fd, "wb");
  if (file == nullptr) _close(fd);
  return file;
}
