/*
 * Parses the command line into one of three option types and runs the matching job: print the
 * help, write a demo ROM or serve. It exits with 0 on success, 2 on a usage error and 1 on other
 * standard exceptions.
 */
#include <cstdio>
#include <exception>
#include <variant>

#include "simulator/demo_cartridge.h"
#include "simulator/file_io.h"
#include "simulator/options.h"
#include "simulator/serve.h"

int main(int argc, char **argv) {
  try {
    auto options = sim::parse_command_line(argc, argv);
    if (std::holds_alternative<sim::HelpRequest>(options)) {
      std::fputs(sim::help_text().c_str(), stdout);
    } else if (auto *demo = std::get_if<sim::DemoOptions>(&options)) {
      sim::replace_file(demo->out, sim::make_demo_image(demo->settings));
    } else {
      sim::serve(std::get<sim::ServeOptions>(options));
    }
    return 0;
  } catch (const sim::UsageError &error) {
    // UsageError is itself a std::exception, so its handler has to stand before the general one.
    std::fprintf(stderr, "reader_sim: %s\n%s", error.what(), sim::help_text().c_str());
    return 2;
  } catch (const std::exception &error) {
    std::fprintf(stderr, "reader_sim: %s\n", error.what());
    return 1;
  }
}
