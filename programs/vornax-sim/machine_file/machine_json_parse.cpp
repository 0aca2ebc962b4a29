// The machine file's JSON parser, with a callback that watches the shape.
#include "programs/vornax-sim/machine_file/machine_json_parse.h"

#include <set>
#include <vector>

namespace vornax::sim {
namespace {

using Event = Json::parse_event_t;

// Follows the parser through the text: where it is (as a field path), how
// deep, and which keys each open object has given.
class ShapeWatch {
 public:
  bool operator()(int depth, Event event, Json& parsed) {
    switch (event) {
      case Event::object_start:
      case Event::array_start:
        if (depth >= kMaxJsonNesting)
          throw MachineFileError(path(), "arrays and objects nested more than " + std::to_string(kMaxJsonNesting) +
                                             " deep; a machine file needs five");
        open_.push_back({event == Event::array_start, 0, {}, {}});
        break;
      case Event::key: {
        Container& object = open_.back();
        object.key = parsed.get<std::string>();
        if (!object.keys.insert(object.key).second)
          throw MachineFileError(path(), "given twice in one object; keep the one you mean and remove the other");
        break;
      }
      case Event::object_end:
      case Event::array_end:
        open_.pop_back();
        value_done();
        break;
      case Event::value:
        value_done();
        break;
    }
    return true;
  }

 private:
  struct Container {
    bool is_array;
    size_t index;               // the element being read (arrays)
    std::string key;            // the member being read (objects)
    std::set<std::string> keys;  // the members given so far (objects)
  };

  void value_done() {
    if (!open_.empty() && open_.back().is_array) ++open_.back().index;
  }

  std::string path() const {
    std::string p;
    for (const Container& c : open_) p = c.is_array ? element_path(p, c.index) : member_path(p, c.key);
    return p;
  }

  std::vector<Container> open_;
};

// The library quotes the token it stopped at ("last read: '...'", "parsing
// '...'") whole, however long; the message keeps its start.
std::string shortened_token(const std::string& what) {
  for (const char* opening : {"last read: '", "parsing '"}) {
    const size_t start = what.find(opening);
    if (start == std::string::npos) continue;
    const size_t token = start + std::char_traits<char>::length(opening);
    const size_t expected = what.rfind("; expected ");
    const size_t end = expected != std::string::npos && expected > token ? expected - 1 : what.rfind('\'');
    if (end == std::string::npos || end < token) continue;
    return what.substr(0, token) + short_text(std::string_view(what).substr(token, end - token)) + what.substr(end);
  }
  return what;
}

}  // namespace

Json parse_machine_json(const std::string& text) {
  ShapeWatch watch;
  try {
    return Json::parse(text, [&watch](int depth, Event event, Json& parsed) { return watch(depth, event, parsed); });
  } catch (const Json::exception& e) {  // parse_error, or out_of_range for a number beyond a double
    std::string what = e.what();
    const size_t tag_end = what.find("] ");  // drop the library's "[json.exception...]" tag
    if (tag_end != std::string::npos) what = what.substr(tag_end + 2);
    throw MachineFileError("", "not valid JSON: " + shortened_token(what));
  }
}

}  // namespace vornax::sim
