/*
 * Creates and claims the name in one open, so two runs can never both make it.
 */
#include <fcntl.h>
#include <unistd.h>

#include "new_file.h"

std::FILE *create_new_file(const char *path) {
  const int fd = open(path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  std::FILE *file = fdopen(fd, "wb");
  if (file == nullptr) close(fd);
  return file;
}
