// A readable text layout for JSON written by people and by programs alike:
// one member per line, short objects and short arrays of plain values on one
// line, long arrays of plain values eight to a line (as EEPROM words are
// printed in a dump).
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace vornax::sim {

// The text ends with a line feed.
std::string json_layout(const nlohmann::ordered_json& value);

}  // namespace vornax::sim
