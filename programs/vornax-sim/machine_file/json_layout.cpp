// Laying out JSON text for people to read and edit.
#include "programs/vornax-sim/machine_file/json_layout.h"

#include <algorithm>

namespace vornax::sim {
namespace {

using Json = nlohmann::ordered_json;

// Text is built by a recursive writer that picks a layout for each value from its content: plain
// values and empty containers are dumped directly, and nested ones are indented a step deeper per
// level. The caller has already written the indentation of a value's first line, so each branch
// pads only the lines it starts itself.
constexpr size_t kValuesPerLine = 8;
constexpr size_t kMaxOneLineObject = 100;  // characters
constexpr int kIndentStep = 2;

bool is_plain(const Json& v) { return !v.is_array() && !v.is_object(); }

bool all_plain(const Json& v) {
  return std::all_of(v.begin(), v.end(), [](const Json& e) { return is_plain(e); });
}

std::string pad(int indent) { return std::string(static_cast<size_t>(indent), ' '); }

void write(std::string& out, const Json& v, int indent);

void write_plain_array(std::string& out, const Json& v, int indent) {
  if (v.size() <= kValuesPerLine) {
    out += '[';
    for (size_t i = 0; i < v.size(); ++i) out += (i ? ", " : "") + v[i].dump();
    out += ']';
    return;
  }
  out += "[\n";
  for (size_t i = 0; i < v.size(); ++i) {
    // With ten values, indexes 0 and 8 start a padded line, index 7 ends its line with a comma and
    // a break, and index 9 gets neither.
    if (i % kValuesPerLine == 0) out += pad(indent + kIndentStep);
    out += v[i].dump();
    if (i + 1 < v.size()) out += (i % kValuesPerLine == kValuesPerLine - 1) ? ",\n" : ", ";
  }
  out += '\n';
  out += pad(indent);
  out += ']';
}

std::string one_line_object(const Json& v) {
  std::string line = "{";
  bool first = true;
  for (const auto& item : v.items()) {
    // The key passes through Json so that dump() adds its quotes and escapes.
    line += (first ? "" : ", ") + Json(item.key()).dump() + ": " + item.value().dump();
    first = false;
  }
  return line + "}";
}

void write(std::string& out, const Json& v, int indent) {
  if (is_plain(v)) {
    out += v.dump();
  } else if (v.empty()) {
    out += v.is_array() ? "[]" : "{}";
  } else if (v.is_array() && all_plain(v)) {
    write_plain_array(out, v, indent);
  } else if (v.is_array()) {
    out += "[\n";
    for (size_t i = 0; i < v.size(); ++i) {
      out += pad(indent + kIndentStep);
      write(out, v[i], indent + kIndentStep);
      out += i + 1 < v.size() ? ",\n" : "\n";
    }
    // The limit covers the object's own text only, not the indentation or the key before it, so a
    // finished line can be longer than 100 characters.
    out += pad(indent) + "]";
  } else if (all_plain(v) && one_line_object(v).size() <= kMaxOneLineObject) {
    out += one_line_object(v);
  } else {
    out += "{\n";
    size_t i = 0;
    for (const auto& item : v.items()) {
      out += pad(indent + kIndentStep) + Json(item.key()).dump() + ": ";
      write(out, item.value(), indent + kIndentStep);
      // Items carry no position, so i counts them; the last one gets no comma, which JSON forbids
      // there.
      out += ++i < v.size() ? ",\n" : "\n";
    }
    out += pad(indent) + "}";
  }
}

}  // namespace

std::string json_layout(const Json& value) {
  std::string out;
  write(out, value, 0);
  return out + "\n";
}

}  // namespace vornax::sim
