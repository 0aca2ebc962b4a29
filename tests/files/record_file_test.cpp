// The record file: its lines as JSON, appends that stay whole (a torn last
// line cut off first, threads of one process in turn), failures that say why,
// and the image's SHA-256.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <string>
#include <thread>
#include <vector>

#include "files/file_sha256.h"
#include "files/record_file.h"
#include "tests/support/scratch_dir.h"

namespace vornax {
namespace {

using Json = nlohmann::json;
using test::ScratchDir;

// Fixed header shared by the record tests, so that time, host and pid can be compared exactly. The
// tests build record lines from it and parse them back as JSON, then check time text and hashes on
// their own. The append tests use short handmade lines instead, since they are about the bytes in
// the file: what is cut off, what stays whole when threads compete, and what is reported on
// failure.
const RecordHeader kHeader{"2026-12-17T06:03:39+01:00", "station-7", "vornax-sim", "3.15", 4242};

// A fully filled board that tests copy and alter. Several values change form in the JSON: device
// 0x1F with function 2 appears as 1f.2, and failed words 0x05 and 0x3F as the plain numbers 5 and
// 63.
BoardRecord sample_board() {
  BoardRecord b;
  b.adapter = 3;
  b.bus = 1;
  b.device = 0x1F;
  b.function = 2;
  b.vendor_id = 0x5A3C;
  b.device_id = 0x2F21;
  b.family = 'B';
  b.eeprom_words = 64;
  b.pwa = "731051-003";
  b.mac_before = "025A3C000003";
  b.mac_after = "020000C0FF01";
  // The leading false selects the file form, with a file name and line; true selects the
  // command-line form, which carries the typed text.
  b.address = AddressOrigin{false, "", "eelog.dat", 7};
  b.image = "image.txt";
  b.operations = {{"image-and-address", 6, {0x05, 0x3F}}};
  b.checksum_before = 0x789C;
  b.checksum_after = 0x1619;
  b.checksum_right = true;
  b.result = 6;
  return b;
}

TEST(RecordLine, ABoardsRecordIsOneLineOfJsonWithEveryField) {
  const std::string line = board_record_line(kHeader, sample_board(), BoardExtras{"enp1s0", std::string(64, 'a'), {}});
  ASSERT_EQ(line.back(), '\n');
  // The first newline must also be the last byte, because the record file is split into records at
  // newlines.
  EXPECT_EQ(line.find('\n'), line.size() - 1);
  const Json j = Json::parse(line);
  EXPECT_EQ(j["record"], "board");
  EXPECT_EQ(j["time"], "2026-12-17T06:03:39+01:00");
  EXPECT_EQ(j["host"], "station-7");
  EXPECT_EQ(j["pid"], 4242);
  EXPECT_EQ(j["pci"], "0000:01:1f.2");
  EXPECT_EQ(j["vendor_id"], "0x5A3C");
  EXPECT_EQ(j["device_id"], "0x2F21");
  EXPECT_EQ(j["family"], "B");
  EXPECT_EQ(j["interface"], "enp1s0");
  EXPECT_EQ(j["address_source"], Json::parse(R"({"kind":"file","file":"eelog.dat","line":7})"));
  EXPECT_EQ(j["image"], Json::parse(R"({"file":"image.txt","sha256":")" + std::string(64, 'a') + "\"}"));
  EXPECT_EQ(j["operations"], Json::parse(R"([{"name":"image-and-address","result":6,"failed_words":[5,63]}])"));
  EXPECT_EQ(j["verify"], nullptr);
  EXPECT_EQ(j["checksum_before"], "0x789C");
  EXPECT_EQ(j["checksum_right"], true);
  EXPECT_EQ(j["result"], 6);
}

TEST(RecordLine, NamesThatAreNoUtf8AndAbsentFactsStillGiveARecord) {
  BoardRecord b = sample_board();
  // Neither trailing byte can occur in UTF-8, and each is replaced by its own U+FFFD, which is EF
  // BF BD in the expected text.
  b.address = AddressOrigin{true, "02AABBCCDD\xFF\xFE", "", 0};
  // 0xC3 opens a two-byte sequence that the letter a cannot complete. The literal is split so that
  // the a is not read as part of the escape.
  b.image = "im\xC3" "age.txt";
  b.verify = VerifyRecord{"golden.txt", 1, {{0x0A, 0x1234, 0x4A00}}};
  // The parse is itself a check, as it throws on invalid JSON. Empty extras must come out as null,
  // not as missing keys or empty strings.
  const Json j = Json::parse(board_record_line(kHeader, b, BoardExtras{}));
  EXPECT_EQ(j["interface"], nullptr);
  EXPECT_EQ(j["address_source"]["kind"], "command-line");
  EXPECT_EQ(j["address_source"]["text"], "02AABBCCDD\xEF\xBF\xBD\xEF\xBF\xBD");
  EXPECT_EQ(j["image"]["sha256"], nullptr);
  EXPECT_EQ(j["verify"], Json::parse(R"({"image":"golden.txt","sha256":null,"matches":false,"differing_words":1,
                                        "differences":[{"word":10,"eeprom":"0x1234","image":"0x4A00"}]})"));
}

TEST(RecordLine, TheClosingRecordCarriesTheExitCode) {
  const Json j = Json::parse(run_end_line(kHeader, 2, 13));
  EXPECT_EQ(j["record"], "run-end");
  EXPECT_EQ(j["boards"], 2);
  EXPECT_EQ(j["exit_code"], 13);
}

TEST(RecordLine, TimesCarryTheZonesOffset) {
  EXPECT_EQ(iso_time_text(LocalTime{{2026, 1, 2}, 3, 4, 5, 0}), "2026-01-02T03:04:05+00:00");
  // Offsets are in minutes: -240 gives -04:00 and 330 gives +05:30. A leap second, 60, is printed
  // as it stands.
  EXPECT_EQ(iso_time_text(LocalTime{{2026, 7, 2}, 9, 46, 40, -240}), "2026-07-02T09:46:40-04:00");
  EXPECT_EQ(iso_time_text(LocalTime{{1999, 12, 31}, 23, 59, 60, 330}), "1999-12-31T23:59:60+05:30");
}

TEST(Sha256, OfBytesAndOfAFile) {
  // The well-known digest of abc anchors the hash itself; the file hash is then only compared with
  // sha256_hex over the same bytes.
  EXPECT_EQ(sha256_hex("abc"), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  ScratchDir dir;
  dir.write("image.txt", std::string(200000, 'x') + "abc");
  EXPECT_EQ(file_sha256(dir.work_dir(), "image.txt"), sha256_hex(std::string(200000, 'x') + "abc"));
  EXPECT_EQ(file_sha256(dir.work_dir(), "missing.txt"), std::nullopt);
}

// Holds 200 milliseconds, not zero. The thread test takes a default PoolLockWait instead, since
// its appends have to queue behind one another.
const PoolLockWait kNoWait{std::chrono::milliseconds(200), nullptr};

TEST(RecordAppend, APartLineLeftByACrashIsCutOffBeforeTheNextRecord) {
  ScratchDir dir;
  dir.write("records.jsonl", "{\"a\":1}\n{\"b\":");
  // An empty string means success; a failure returns its reason as text.
  EXPECT_EQ(append_record_line(dir.work_dir(), "records.jsonl", "{\"c\":3}\n", kNoWait), "");
  // The cut goes back to just after the last newline, so the complete first record survives and
  // only the unfinished one is lost.
  EXPECT_EQ(dir.read("records.jsonl"), "{\"a\":1}\n{\"c\":3}\n");
  dir.write("torn.jsonl", std::string(10000, 'x'));  // a torn first line, longer than one piece of the search
  EXPECT_EQ(append_record_line(dir.work_dir(), "torn.jsonl", "{}\n", kNoWait), "");
  // With no newline anywhere, the cut goes back to the start of the file.
  EXPECT_EQ(dir.read("torn.jsonl"), "{}\n");
  // The lock file lies beside the record file and is still there after the append.
  EXPECT_TRUE(dir.exists("torn.jsonl.lock"));
}

TEST(RecordAppend, ThreadsOfOneProcessAppendWholeLinesInTurn) {
  ScratchDir dir;
  constexpr int kThreads = 8;
  constexpr int kLines = 25;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    // The lane number is captured by value because the loop changes it; the directory can go by
    // reference since every thread is joined before it is destroyed.
    threads.emplace_back([&dir, t] {
      for (int i = 0; i < kLines; ++i) {
        // The long padding gives interleaved writes room to show up as broken JSON.
        const std::string line = "{\"t\":" + std::to_string(t) + ",\"pad\":\"" + std::string(3000, 'p') + "\"}\n";
        EXPECT_EQ(append_record_line(dir.work_dir(), "r.jsonl", line, PoolLockWait{}), "");
      }
    });
  }
  for (std::thread& t : threads) t.join();
  const std::string text = dir.read("r.jsonl");
  size_t lines = 0;
  for (size_t start = 0; start < text.size(); ++lines) {
    const size_t end = text.find('\n', start);
    // Text without a closing newline would mean a torn last record.
    ASSERT_NE(end, std::string::npos);
    EXPECT_NO_THROW(Json::parse(text.substr(start, end - start)));
    start = end + 1;
  }
  // 8 threads with 25 lines each make 200; fewer would mean that one append cut off or overwrote
  // another's record.
  EXPECT_EQ(lines, size_t{kThreads * kLines});
}

TEST(RecordAppend, AFileThatCannotTakeRecordsSaysWhy) {
  ScratchDir dir;
  dir.make_dir("records.jsonl");
  EXPECT_NE(append_record_line(dir.work_dir(), "records.jsonl", "{}\n", kNoWait), "");
  EXPECT_NE(append_record_line(dir.work_dir(), "no/such/dir/r.jsonl", "{}\n", kNoWait), "");
  // Here the record file could be created, but its lock cannot be opened as a file, so the reason
  // has to name the lock.
  dir.make_dir("r.jsonl.lock");
  EXPECT_NE(append_record_line(dir.work_dir(), "r.jsonl", "{}\n", kNoWait).find("r.jsonl.lock is a directory"),
            std::string::npos);
}

}  // namespace
}  // namespace vornax
