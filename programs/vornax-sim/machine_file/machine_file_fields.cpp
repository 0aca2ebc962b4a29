// Typed, path-aware reading of a machine file's JSON values.
#include "programs/vornax-sim/machine_file/machine_file_fields.h"

#include <cctype>
#include <cstdio>

#include "common/format_text.h"

namespace vornax::sim {
namespace {

// Free functions check one JSON value each and throw MachineFileError with the value's path when
// its type or range is wrong. ObjectFields builds on them for whole objects: its getters note each
// key they find, and finish() rejects the keys that were never asked for. Text from the file is
// shortened and its control characters escaped before it goes into a message.
constexpr size_t kMaxHexDigits = 8;  // the widest field is a 32-bit base address register
constexpr size_t kShownBytes = 32;   // of a value quoted in a message
constexpr uint64_t kMaxDecimalField = 0xFF;

std::string type_of(const Json& value) {
  if (value.is_number_integer() || value.is_number_unsigned()) return "a whole number";
  if (value.is_number_float()) return "a fraction";
  if (value.is_string()) return "a string";
  if (value.is_boolean()) return "true/false";
  if (value.is_null()) return "null";
  if (value.is_array()) return "an array";
  return "an object";
}

uint64_t parse_hex_string(const std::string& text, const std::string& path) {
  // The size test refuses a bare "0x". Without a prefix, digits stays empty, the loop does nothing
  // and the error below is thrown.
  const bool prefixed = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
  const std::string digits = prefixed ? text.substr(2) : std::string();
  // More than eight digits already fails here; the loop may then wrap value, which does no harm
  // because it is never returned.
  bool ok = prefixed && digits.size() <= kMaxHexDigits;
  uint64_t value = 0;
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) {
      ok = false;
      break;
    }
    // Upper-casing lets one subtraction serve both cases: 'a' becomes 'A' and gives 10, so "0x5a"
    // is 5 * 16 + 10 = 90.
    const int digit = std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::toupper(c) - 'A' + 10;
    value = value * 16 + static_cast<uint64_t>(digit);
  }
  if (!ok)
    throw MachineFileError(path, "bad hex number " + quoted_value(text) + ": write 0x and 1 to 8 hex digits, e.g. \"0x5A3C\"");
  return value;
}

}  // namespace

std::string hex_text(uint64_t value, int digits) {
  // `digits` is a minimum, filled with zeros: 0x1F with 4 digits gives "0x001F", while a longer
  // value is printed whole.
  return format_text("0x%0*llX", digits, static_cast<unsigned long long>(value));
}

std::string short_text(std::string_view text) {
  std::string shown;
  // The cut counts bytes of the input, before escaping, so 32 control characters come out as 128
  // characters.
  for (char c : text.substr(0, kShownBytes)) {
    // Where char is signed, a byte from 0x80 up would be negative and pass for a control
    // character; as unsigned it is copied unchanged.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 0x20 || byte == 0x7F) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
      shown += escaped;
    } else {
      shown += c;
    }
  }
  return text.size() > kShownBytes ? shown + "..." : shown;
}

std::string quoted_value(std::string_view text) {
  // Appended, not "\"" + ...: GCC 12 at -O3 warns falsely (-Wrestrict) on a
  // literal added in front of a temporary string.
  std::string quoted(1, '"');
  quoted.append(short_text(text)).append(1, '"');
  if (text.size() > kShownBytes) quoted.append(" (").append(std::to_string(text.size())).append(" bytes)");
  return quoted;
}

std::string member_path(const std::string& parent, const std::string& key) {
  // Keys can come from the file itself, as when finish() reports an unknown one, so they are
  // shortened like values.
  return parent.empty() ? short_text(key) : parent + "." + short_text(key);
}

std::string element_path(const std::string& parent, size_t index) {
  return parent + "[" + std::to_string(index) + "]";
}

uint64_t number_value(const Json& value, const std::string& path, uint64_t max) {
  uint64_t number = 0;
  // Must be tested first: is_number_integer() is true for unsigned numbers too, and reading one
  // above the int64_t maximum as signed would make it negative.
  if (value.is_number_unsigned()) {
    number = value.get<uint64_t>();
  } else if (value.is_number_integer()) {
    const int64_t signed_number = value.get<int64_t>();
    if (signed_number < 0) throw MachineFileError(path, "out of range: " + std::to_string(signed_number) + " is negative");
    number = static_cast<uint64_t>(signed_number);
  } else if (value.is_string()) {
    number = parse_hex_string(value.get<std::string>(), path);
  } else {
    throw MachineFileError(path, "expected a number or a hex string such as \"0x5A3C\", got " + type_of(value));
  }
  // Decimal and hex input share this check, so with a maximum of 31 the string "0x20" is refused
  // as 32.
  if (number > max) {
    // Small fields (bus and device numbers, sizes) read better in decimal.
    const bool small = max <= kMaxDecimalField;
    throw MachineFileError(path, "out of range: " + (small ? std::to_string(number) : hex_text(number)) +
                                     " is above the largest value, " + (small ? std::to_string(max) : hex_text(max)));
  }
  return number;
}

bool bool_value(const Json& value, const std::string& path) {
  if (!value.is_boolean()) throw MachineFileError(path, "expected true or false, got " + type_of(value));
  return value.get<bool>();
}

std::string string_value(const Json& value, const std::string& path) {
  if (!value.is_string()) throw MachineFileError(path, "expected a string, got " + type_of(value));
  return value.get<std::string>();
}

const Json& array_value(const Json& value, const std::string& path) {
  if (!value.is_array()) throw MachineFileError(path, "expected an array, got " + type_of(value));
  return value;
}

ObjectFields::ObjectFields(const Json& value, std::string path) : object_(value), path_(std::move(path)) {
  if (!object_.is_object()) throw MachineFileError(path_, "expected an object {...}, got " + type_of(object_));
}

// Does not mark the key as taken, so a key that is only tested here is still unknown to finish().
bool ObjectFields::has(const char* key) const { return object_.contains(key); }

const Json& ObjectFields::required(const char* key) {
  if (!object_.contains(key)) throw MachineFileError(member_path(path_, key), "missing");
  taken_.insert(key);
  return object_.at(key);
}

const Json* ObjectFields::optional(const char* key) {
  // Only an absent key gives nullptr; a key whose value is JSON null is returned and then fails
  // the type check of the typed getters.
  if (!object_.contains(key)) return nullptr;
  taken_.insert(key);
  return &object_.at(key);
}

void ObjectFields::finish() const {
  // Call this after the last getter, since a key not yet read is reported as unknown.
  for (const auto& item : object_.items()) {
    if (taken_.count(item.key()) == 0) throw MachineFileError(member_path(path_, item.key()), "unknown key");
  }
}

uint64_t ObjectFields::required_number(const char* key, uint64_t max) {
  return number_value(required(key), member_path(path_, key), max);
}

uint64_t ObjectFields::optional_number(const char* key, uint64_t max, uint64_t fallback) {
  const Json* value = optional(key);
  // The fallback is returned as given, without a check against max.
  return value ? number_value(*value, member_path(path_, key), max) : fallback;
}

bool ObjectFields::optional_bool(const char* key, bool fallback) {
  const Json* value = optional(key);
  return value ? bool_value(*value, member_path(path_, key)) : fallback;
}

std::string ObjectFields::required_string(const char* key) {
  return string_value(required(key), member_path(path_, key));
}

}  // namespace vornax::sim
