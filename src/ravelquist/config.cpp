#include "ravelquist/config.h"

#include <cstdio>
#include <string_view>

#include "ravelquist/decimal.h"
#include "ravelquist/settings.h"

void read_config() {
  std::FILE *config = std::fopen("config.ini", "rb");
  if (config == nullptr) return;
  char digits[2];
  size_t count = std::fread(digits, 1, sizeof digits, config);
  std::fclose(config);
  cport_nr = read_decimal(std::string_view(digits, count));
}
