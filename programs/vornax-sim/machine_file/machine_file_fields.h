// Reading a machine file's JSON field by field. Every value knows its path
// (e.g. adapters[2].eeprom.words[5]) so a wrong file is reported at the field
// that is wrong; an object refuses keys nobody asked for, so typos never pass.
// Numbers are JSON numbers or hex strings such as "0x5A3C".
#pragma once

#include <cstdint>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vornax::sim {

using Json = nlohmann::ordered_json;

// A machine file that cannot describe a machine: where, and what is wrong.
class MachineFileError : public std::runtime_error {
 public:
  MachineFileError(const std::string& path, const std::string& problem)
      : std::runtime_error(path.empty() ? problem : path + ": " + problem), path_(path), problem_(problem) {}
  const std::string& path() const { return path_; }
  const std::string& problem() const { return problem_; }

 private:
  std::string path_;
  std::string problem_;
};

// A value from the file as a message shows it: at most its first 32 bytes,
// then "..." (a value may be megabytes long), control characters as \xNN.
std::string short_text(std::string_view text);
// The same in double quotes, with the value's length when it was cut.
std::string quoted_value(std::string_view text);

// A number as the file and its messages write it: "0x", then upper-case hex
// digits, at least `digits` of them.
std::string hex_text(uint64_t value, int digits = 0);

// The path of a member (a key shown as short_text shows it) and of an array element.
std::string member_path(const std::string& parent, const std::string& key);
std::string element_path(const std::string& parent, size_t index);

// One JSON object: members are taken by name; finish() refuses the rest.
class ObjectFields {
 public:
  ObjectFields(const Json& value, std::string path);

  const std::string& path() const { return path_; }
  bool has(const char* key) const;
  // Throws "missing" when absent.
  const Json& required(const char* key);
  // nullptr when absent.
  const Json* optional(const char* key);
  // Throws for the first key (in file order) that was never taken.
  void finish() const;

  // Typed members.
  uint64_t required_number(const char* key, uint64_t max);
  uint64_t optional_number(const char* key, uint64_t max, uint64_t fallback);
  bool optional_bool(const char* key, bool fallback);
  std::string required_string(const char* key);

 private:
  const Json& object_;
  std::string path_;
  std::set<std::string> taken_;
};

// A whole non-negative number up to `max`, given as a JSON number or as a hex
// string "0x..." (1 to 8 hex digits).
uint64_t number_value(const Json& value, const std::string& path, uint64_t max);
bool bool_value(const Json& value, const std::string& path);
std::string string_value(const Json& value, const std::string& path);
// Throws unless the value is an array.
const Json& array_value(const Json& value, const std::string& path);

}  // namespace vornax::sim
