// What a run did to one board, as the production record keeps it: the
// adapter, its address and checksum before and after, where the address and
// the image came from, each operation with its outcome, and the adapter's
// result. The run fills it in; the record file (files/record_file.h) writes it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vornax {

// Where the address programmed came from.
struct AddressOrigin {
  bool command_line = false;  // "-MAC=": `text` holds it
  std::string text;
  std::string file;  // else the address file (or the log) it was taken from
  size_t line = 0;   // and its line, from 1; 0: no line was free
};

struct OperationRecord {
  std::string name;                   // "image-and-address", "write-word", ...
  int result = 0;                     // the utility's result code for it
  std::vector<uint16_t> failed_words; // the words whose write failed, in order
};

// A word where the EEPROM and the image disagree.
struct WordDifference {
  uint16_t word = 0;
  uint16_t eeprom = 0;
  uint16_t image = 0;
};

// A read-only check against an image (--verify).
struct VerifyRecord {
  std::string image;               // the image file as named
  size_t differing = 0;            // words that differ
  std::vector<WordDifference> differences;  // all of them, in word order
};

struct BoardRecord {
  int adapter = 0;  // the slot, from 1, as -NIC= names it
  uint8_t bus = 0;
  uint8_t device = 0;
  uint8_t function = 0;
  uint16_t vendor_id = 0;
  uint16_t device_id = 0;
  char family = 'A';
  int eeprom_words = 0;
  std::string pwa;         // as the listing shows it
  std::string mac_before;  // 12 hex digits, as the listing shows them
  std::string mac_after;
  std::optional<AddressOrigin> address;  // when an operation programmed an address
  std::optional<std::string> image;      // the image file, when one was programmed
  std::vector<OperationRecord> operations;
  std::optional<VerifyRecord> verify;
  uint16_t checksum_before = 0;  // the stored checksum word
  uint16_t checksum_after = 0;
  bool checksum_right = false;   // all words sum to 0xBABA after the run
  int result = 0;                // the adapter's own: its last failure, else 0
};

// Where the run hands each board's record once its work is done.
class BoardRecorder {
 public:
  virtual void board_done(const BoardRecord& board) = 0;

 protected:
  ~BoardRecorder() = default;
};

}  // namespace vornax
