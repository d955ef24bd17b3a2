// Two builds of one commit, in different folders and at different times,
// give the same packages, byte for byte.
#include <gtest/gtest.h>

#include <string>

#include "scratch.h"

namespace {

struct Built {
  const char *first;
  const char *second;
};

class SecondBuild : public testing::TestWithParam<Built> {};

TEST_P(SecondBuild, GivesTheSamePackageByteForByte) {
  const std::string first = read_file(GetParam().first);
  const std::string second = read_file(GetParam().second);
  // read_file gives an empty string for a file it cannot read, so without these two checks a pair
  // of absent packages would pass as equal.
  ASSERT_FALSE(first.empty()) << GetParam().first;
  ASSERT_FALSE(second.empty()) << GetParam().second;
  // Ends as the length of the common start: 2 for "abcd" and "abXd", or the shorter length when
  // one package merely continues the other.
  size_t at = 0;
  while (at < first.size() && at < second.size() && first[at] == second[at]) ++at;
  // Comparing inside EXPECT_TRUE keeps the packages' bytes out of the failure message.
  EXPECT_TRUE(first == second) << GetParam().first << " and " << GetParam().second
                               << " differ from byte " << at << " on";
}

INSTANTIATE_TEST_SUITE_P(Packages, SecondBuild,
                         testing::Values(Built{PACKAGE_ZIP, SECOND_ZIP},
                                         Built{PACKAGE_TARBALL, SECOND_TARBALL},
                                         Built{PACKAGE_DEB, SECOND_DEB}));

}  // namespace
