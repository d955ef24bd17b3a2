// The Windows build shows what the reader sends as the Linux build shows it:
// both run against the same reply and must print the same. Suites named
// Wine* run on the Wine lane alone.
#include <gmock/gmock.h>

#include <filesystem>
#include <string>
#include <vector>

#include "e2e_test.h"

namespace {

namespace fs = std::filesystem;

struct TitleCase {
  const char *name;
  std::string title;
};

const TitleCase kTitles[] = {
    {"latin1", "POK\xC9MON \xA9\xE9\xFF"},                             // POKÉMON ©éÿ in Latin-1
    {"utf8", "\xE3\x83\x9D\xE3\x82\xB1\xE3\x83\xA2\xE3\x83\xB3 GB"},  // ポケモン GB
};

class WineTitleTest : public EndToEndTest, public testing::WithParamInterface<TitleCase> {
 protected:
  // What the Linux build prints before its first menu, on a reader of its
  // own started with `reader_options`.
  testing::AssertionResult linux_build_before_menu(const std::vector<std::string> &reader_options,
                                                   std::string &printed) {
    const fs::path folder = scratch() / "linux";
    fs::create_directories(folder / "work");
    std::vector<std::string> options = {"--rom", rom().string(), "--sav",
                                        (folder / "cartridge.sav").string()};
    options.insert(options.end(), reader_options.begin(), reader_options.end());
    Reader reader(folder, options);
    Target linux_build(Lane::native, folder);
    testing::AssertionResult step = linux_build.prepare();
    if (step) step = reader.started();
    if (!step) return step;
    linux_build.wire(1, reader.device());
    ChildSetup setup;
    setup.directory = (folder / "work").string();
    Session program(linux_build.launch(setup), linux_build.text_mode_output());
    step = program.expect(kMenu, &printed);
    if (step) step = program.send_line("4");
    if (step) step = program.exits_with(0);
    return step;
  }
};

TEST_P(WineTitleTest, TitleShowsAsTheLinuxBuildShowsIt) {
  const std::vector<std::string> reader_options = {"--title", GetParam().title};
  ASSERT_TRUE(make_rom({}));
  std::string on_linux;
  ASSERT_TRUE(linux_build_before_menu(reader_options, on_linux));
  ASSERT_THAT(on_linux, testing::HasSubstr("Game title... "));

  ASSERT_TRUE(start_at_menu(reader_options));
  const std::string on_wine = program().transcript();
  ASSERT_TRUE(program().send_line("4"));
  ASSERT_TRUE(program().exits_with(0));
  EXPECT_EQ(on_wine.substr(0, on_wine.find(kMenu)), on_linux);
}

INSTANTIATE_TEST_SUITE_P(WineTitles, WineTitleTest, testing::ValuesIn(kTitles),
                         [](const testing::TestParamInfo<TitleCase> &info) {
                           return std::string(info.param.name);
                         });

}  // namespace
