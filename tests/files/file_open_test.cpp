// Opening input files: by exact name or by the one name that matches ignoring
// case; only regular files, refused at once otherwise; reading bounded.
#include "files/file_open.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>

#include <chrono>
#include <functional>

#include "tests/support/scratch_dir.h"
#include "tests/support/case_name.h"

namespace vornax {
namespace {

using test::ScratchDir;

constexpr uint64_t kLimit = 4096;

TEST(ReadInputFile, TakesTheExactNameFirst) {
  ScratchDir dir;
  dir.write("image.txt", "lower");
  dir.write("IMAGE.TXT", "upper");
  std::string content;
  ASSERT_TRUE(read_input_file(dir.work_dir(), "IMAGE.TXT", kLimit, content));
  EXPECT_EQ(content, "upper");
  ASSERT_TRUE(read_input_file(dir.work_dir(), "image.txt", kLimit, content));
  EXPECT_EQ(content, "lower");
}

TEST(ReadInputFile, TakesTheOneNameMatchingIgnoringCase) {
  ScratchDir dir;
  dir.make_dir("Sub");
  dir.write("Sub/Image.Txt", "1234\r\n");
  std::string content;
  ASSERT_TRUE(read_input_file(dir.work_dir(), "SUB/IMAGE.TXT", kLimit, content));
  EXPECT_EQ(content, "1234\r\n");
  EXPECT_EQ(resolve_input_name(dir.work_dir(), "SUB/IMAGE.TXT"), "Sub/Image.Txt");  // in the form it was named
}

// A socket file for the refusal table; closing the descriptor leaves the name.
void make_socket(const std::string& path) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  path.copy(address.sun_path, sizeof address.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0) << path;
  ::close(fd);
}

struct RefusalCase {
  const char* name;
  std::function<void(const ScratchDir&)> make;  // lays out "input" (or not)
  InputRefusal refusal;
  const char* why;  // a piece of the reason given for the note
  const char* opened = "input";
};

void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }

class InputRefusals : public ::testing::TestWithParam<RefusalCase> {};

// Every refusal comes at once (a FIFO with no writer must not block) and
// leaves nothing read.
TEST_P(InputRefusals, RefusedAtOnceWithItsReason) {
  const RefusalCase& c = GetParam();
  ScratchDir dir;
  c.make(dir);
  const auto start = std::chrono::steady_clock::now();
  const InputFile file = open_input_file(dir.work_dir(), c.opened, kLimit);
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
  EXPECT_EQ(file.refusal, c.refusal);
  EXPECT_FALSE(file.fd.valid());
  EXPECT_NE(file.why.find(c.why), std::string::npos) << file.why;

  std::string content = "stale";
  std::string why;
  EXPECT_FALSE(read_input_file(dir.work_dir(), c.opened, kLimit, content, &why));
  EXPECT_EQ(content, "");
  EXPECT_EQ(why, file.why);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, InputRefusals,
    ::testing::Values(
        RefusalCase{"Missing", [](const ScratchDir&) {}, InputRefusal::kNotFound,
                    "No such file or directory, in any letter case"},
        RefusalCase{"TwoNamesMatchIgnoringCase",
                    [](const ScratchDir& d) {
                      d.write("INPUT", "a");
                      d.write("Input", "b");
                    },
                    InputRefusal::kNotFound, "2 names in its directory match \"input\" ignoring case"},
        RefusalCase{"Directory", [](const ScratchDir& d) { d.make_dir("input"); }, InputRefusal::kNotRegular,
                    "it is a directory, not a regular file"},
        RefusalCase{"Fifo", [](const ScratchDir& d) { ASSERT_EQ(::mkfifo(d.at("input").c_str(), 0600), 0); },
                    InputRefusal::kNotRegular, "it is a FIFO (named pipe), not a regular file"},
        RefusalCase{"LinkToDevZero",
                    [](const ScratchDir& d) { ASSERT_EQ(::symlink("/dev/zero", d.at("input").c_str()), 0); },
                    InputRefusal::kNotRegular, "it is a character device"},
        RefusalCase{"Socket", [](const ScratchDir& d) { make_socket(d.at("input")); }, InputRefusal::kNotRegular,
                    "it is a socket"},
        RefusalCase{"LargerThanItsKindMayBe",
                    [](const ScratchDir& d) {
                      d.write("input", "");
                      ASSERT_EQ(::truncate(d.at("input").c_str(), kLimit + 1), 0);  // sparse: costs no disk
                    },
                    InputRefusal::kTooLarge, "it holds 4097 bytes, more than the 4096 bytes allowed"},
        RefusalCase{"FileUsedAsDirectory", [](const ScratchDir& d) { d.write("input", ""); },
                    InputRefusal::kNotFound, "Not a directory", "input/x.txt"}),
    test::CaseName{});

TEST(ReadInputFile, ReadsAFileOfExactlyTheLimit) {
  ScratchDir dir;
  dir.write("input", std::string(kLimit, 'x'));
  std::string content;
  ASSERT_TRUE(read_input_file(dir.work_dir(), "input", kLimit, content));
  EXPECT_EQ(content.size(), kLimit);
}

// Bytes added after opening are not read: a file that keeps growing cannot
// keep a run reading.
TEST(ReadInputChunk, StopsAtTheSizeTheFileHadWhenOpened) {
  ScratchDir dir;
  dir.write("input", "0123456789");
  InputFile file = open_input_file(dir.work_dir(), "input", kLimit);
  ASSERT_EQ(file.refusal, InputRefusal::kNone);
  dir.write("input", std::string(100, 'y'));  // the same file, rewritten longer
  char buffer[64];
  size_t total = 0;
  for (ssize_t n; (n = read_input_chunk(file, buffer, 3)) > 0;) total += static_cast<size_t>(n);
  EXPECT_EQ(total, 10u);
}

}  // namespace
}  // namespace vornax
