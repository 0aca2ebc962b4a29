// Opening input files by exact name or by the one name that matches ignoring case.
#include "files/file_open.h"

#include <gtest/gtest.h>

#include "files/file_test_support.h"

namespace vornax {
namespace {

using testing::TempDir;

TEST(ReadInputFile, TakesTheExactNameFirst) {
  TempDir dir;
  dir.write("image.txt", "lower");
  dir.write("IMAGE.TXT", "upper");
  std::string content;
  ASSERT_TRUE(read_input_file(dir.path("IMAGE.TXT"), content));
  EXPECT_EQ(content, "upper");
  ASSERT_TRUE(read_input_file(dir.path("image.txt"), content));
  EXPECT_EQ(content, "lower");
}

TEST(ReadInputFile, TakesTheOneNameMatchingIgnoringCase) {
  TempDir dir;
  dir.make_dir("Sub");
  dir.write("Sub/Image.Txt", "1234\r\n");
  std::string content;
  ASSERT_TRUE(read_input_file(dir.path("SUB/IMAGE.TXT"), content));
  EXPECT_EQ(content, "1234\r\n");
  EXPECT_EQ(resolve_input_name(dir.path("SUB/IMAGE.TXT")), dir.path("Sub/Image.Txt"));
}

TEST(ReadInputFile, RefusesWhatCannotBeOpened) {
  TempDir dir;
  dir.write("image.txt", "a");
  dir.write("IMAGE.txt", "b");
  dir.write("plain", "c");
  dir.make_dir("folder");
  for (const char* name : {"Image.TXT",      // two names match ignoring case
                           "missing.txt",    // none matches
                           "folder",         // a directory is no file
                           "plain/x.txt",    // a file is no directory
                           ""}) {
    std::string content = "stale";
    EXPECT_FALSE(read_input_file(name[0] ? dir.path(name) : name, content)) << name;
    EXPECT_EQ(content, "") << name;
  }
}

}  // namespace
}  // namespace vornax
