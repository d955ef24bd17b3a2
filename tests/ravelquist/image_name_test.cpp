#include "ravelquist/images/image_name.h"

#include <gtest/gtest.h>

TEST(ImageFileName, UsesTheFirst20CharactersOfTheTitle) {
  EXPECT_EQ(image_file_name("TETRIS", ".gb"), "TETRIS.gb");
  EXPECT_EQ(image_file_name("POKEMON RED", ".sav"), "POKEMON RED.sav");
  EXPECT_EQ(image_file_name("ABCDEFGHIJKLMNOPQRSTUVWXY", ".gb"), "ABCDEFGHIJKLMNOPQRST.gb");
  EXPECT_EQ(image_file_name("", ".gb"), ".gb");
}

TEST(ImageFileName, AlwaysNamesAPlainFileInTheWorkingDirectory) {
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
