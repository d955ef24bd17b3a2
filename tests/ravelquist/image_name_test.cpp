/*
 * Checks how a cartridge title or a list's ROM name becomes a file name that holds no path and no
 * reserved device name. Titles are cut to 20 characters and given an extension; listed names keep
 * their length and bring their own.
 */
#include "ravelquist/images/image_name.h"

#include <gtest/gtest.h>

TEST(ImageFileName, UsesTheFirst20CharactersOfTheTitle) {
  EXPECT_EQ(image_file_name("TETRIS", ".gb"), "TETRIS.gb");
  EXPECT_EQ(image_file_name("POKEMON RED", ".sav"), "POKEMON RED.sav");
  EXPECT_EQ(image_file_name("ABCDEFGHIJKLMNOPQRSTUVWXY", ".gb"), "ABCDEFGHIJKLMNOPQRST.gb");
  EXPECT_EQ(image_file_name("", ".gb"), ".gb");
}

TEST(ImageFileName, AlwaysNamesAPlainFileInTheWorkingDirectory) {
  // Each bad byte becomes one "_", so the two UTF-8 bytes of one letter give two. Device names
  // match in any case, up to the first dot and without trailing spaces, and gain a leading "_";
  // COM10 and CONSOLE are none.
  const struct {
    const char *title;
    const char *name;
  } cases[] = {
      {"../../etc/passwd", ".._.._etc_passwd.gb"},
      {"/abs", "_abs.gb"},
      {"C:\\WINDOWS\\x", "C__WINDOWS_x.gb"},
      {"\\\\server\\share", "__server_share.gb"},
      {"A*B?C\"D<E>F|G", "A_B_C_D_E_F_G.gb"},
      {"TAB\tNEW\nESC\x1b", "TAB_NEW_ESC_.gb"},
      {"\x7f\xc3\xa9", "___.gb"},
      {"..", "...gb"},
      {"CON", "_CON.gb"},
      {"con", "_con.gb"},
      {"NUL.X", "_NUL.X.gb"},
      {"COM1", "_COM1.gb"},
      {"LPT9 ", "_LPT9 .gb"},
      {"AUX", "_AUX.gb"},
      {"PRN", "_PRN.gb"},
      {"CONSOLE", "CONSOLE.gb"},
      {"COM10", "COM10.gb"},
      {"12345678901234567/89ABC", "12345678901234567_89.gb"},
  };
  for (const auto &c : cases) EXPECT_EQ(image_file_name(c.title, ".gb"), c.name) << c.title;
}

// A list's name keeps its length and UTF-8, and still names a plain file
// in the folder it is put in.
TEST(ListedFileName, KeepsTheListsNameButNeverLeavesTheFolder) {
  // With no extension added, "." and ".." would name folders, so their dots are replaced, as are
  // dots and spaces at the end, which Windows drops.
  const struct {
    const char *rom_name;
    const char *name;
  } cases[] = {
      {"Tetris (World) (Rev 1).gb", "Tetris (World) (Rev 1).gb"},
      {"Pok\xC3\xA9mon - Blaue Edition (Germany) (SGB Enhanced).gb",
       "Pok\xC3\xA9mon - Blaue Edition (Germany) (SGB Enhanced).gb"},
      {"../../etc/passwd", ".._.._etc_passwd"},
      {"..", "__"},
      {".", "_"},
      {"C:\\x.gb", "C__x.gb"},
      {"a\tb\x7f\xff.gb", "a_b__.gb"},  // not UTF-8: "?" then "_"
      {"Trailing. ", "Trailing__"},
      {"CON.gb", "_CON.gb"},
      {"", ""},
  };
  for (const auto &c : cases) EXPECT_EQ(listed_file_name(c.rom_name), c.name) << c.rom_name;
}
