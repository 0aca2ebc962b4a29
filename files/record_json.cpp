// Writing the record's lines with nlohmann-json, keys in a fixed order.
// Names from the command line may hold bytes that are not UTF-8: those are
// replaced (U+FFFD) rather than refused, so a board always gets its record.
#include "files/record_json.h"

#include <cstdio>
#include <cstdlib>

#include <nlohmann/json.hpp>

namespace vornax {
namespace {

using Json = nlohmann::ordered_json;

constexpr int kMinutesPerHour = 60;

std::string hex4(uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "0x%04X", static_cast<unsigned>(value));
  return text;
}

// A missing value is written as null rather than left out, so the key is there in every line.
Json optional_text(const std::optional<std::string>& text) { return text ? Json(*text) : Json(nullptr); }

// ordered_json keeps keys in the order they are added, so the order of these assignments is the
// order in the file, and each line starts with these keys.
Json header_json(const char* kind, const RecordHeader& header) {
  Json j;
  j["record"] = kind;
  j["format"] = kRecordFormat;
  j["time"] = header.time;
  j["host"] = header.host;
  j["program"] = header.program;
  j["version"] = header.version;
  j["pid"] = header.pid;
  return j;
}

// Bus 3, device 0, function 1 gives "0000:03:00.1": bus and device as two hex digits, function as
// one.
std::string pci_location(const BoardRecord& b) {
  char text[16];
  // One PCI domain: the scan reaches the first.
  std::snprintf(text, sizeof text, "0000:%02x:%02x.%x", unsigned{b.bus}, unsigned{b.device}, unsigned{b.function});
  return text;
}

// "kind" tells a reader which keys follow: "text" for an address from the command line, "file" and
// "line" for one from a file. No origin at all gives null.
Json address_json(const std::optional<AddressOrigin>& origin) {
  if (!origin) return nullptr;
  Json j;
  if (origin->command_line) {
    j["kind"] = "command-line";
    j["text"] = origin->text;
  } else {
    j["kind"] = "file";
    j["file"] = origin->file;
    j["line"] = origin->line == 0 ? Json(nullptr) : Json(origin->line);
  }
  return j;
}

Json operations_json(const std::vector<OperationRecord>& operations) {
  // Made an array explicitly: a default Json is null, and a board without operations should show
  // [] instead.
  Json list = Json::array();
  for (const OperationRecord& op : operations) {
    Json j;
    j["name"] = op.name;
    j["result"] = op.result;
    j["failed_words"] = op.failed_words;
    list.push_back(j);
  }
  return list;
}

// Null means that no verify was done. "matches" comes from the count of differing words, not from
// the list of differences.
Json verify_json(const std::optional<VerifyRecord>& verify, const BoardExtras& extras) {
  if (!verify) return nullptr;
  Json j;
  j["image"] = verify->image;
  j["sha256"] = optional_text(extras.verify_sha256);
  j["matches"] = verify->differing == 0;
  j["differing_words"] = verify->differing;
  Json differences = Json::array();
  for (const WordDifference& d : verify->differences)
    differences.push_back(Json{{"word", d.word}, {"eeprom", hex4(d.eeprom)}, {"image", hex4(d.image)}});
  j["differences"] = differences;
  return j;
}

// An indent of -1 keeps the object on one line, and a line feed inside a string is escaped, so the
// one added here is the only one in the record.
std::string line_of(const Json& j) { return j.dump(-1, ' ', false, Json::error_handler_t::replace) + "\n"; }

}  // namespace

std::string iso_time_text(const LocalTime& t) {
  // The sign is printed apart from the digits, because division would lose it: -30 minutes has 0
  // whole hours. An offset of -210 gives 210, then "-03:30".
  const int offset = std::abs(t.utc_offset_minutes);
  char text[40];
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%c%02d:%02d", t.date.year, t.date.month, t.date.day,
                t.hour, t.minute, t.second, t.utc_offset_minutes < 0 ? '-' : '+', offset / kMinutesPerHour,
                offset % kMinutesPerHour);
  return text;
}

std::string board_record_line(const RecordHeader& header, const BoardRecord& b, const BoardExtras& extras) {
  Json j = header_json("board", header);
  j["adapter"] = b.adapter;
  j["pci"] = pci_location(b);
  j["vendor_id"] = hex4(b.vendor_id);
  j["device_id"] = hex4(b.device_id);
  // Wrapped in a string because the library would store a bare character as a number.
  j["family"] = std::string(1, b.family);
  j["eeprom_words"] = b.eeprom_words;
  j["pwa"] = b.pwa;
  j["interface"] = optional_text(extras.interface);
  j["mac_before"] = b.mac_before;
  j["mac_after"] = b.mac_after;
  j["address_source"] = address_json(b.address);
  if (b.image)
    j["image"] = Json{{"file", *b.image}, {"sha256", optional_text(extras.image_sha256)}};
  else
    j["image"] = nullptr;
  j["operations"] = operations_json(b.operations);
  j["verify"] = verify_json(b.verify, extras);
  j["checksum_before"] = hex4(b.checksum_before);
  j["checksum_after"] = hex4(b.checksum_after);
  j["checksum_right"] = b.checksum_right;
  j["result"] = b.result;
  return line_of(j);
}

std::string run_end_line(const RecordHeader& header, int boards, int exit_code) {
  Json j = header_json("run-end", header);
  j["boards"] = boards;
  j["exit_code"] = exit_code;
  return line_of(j);
}

}  // namespace vornax
