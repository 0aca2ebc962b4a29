// A machine file's shape is refused before its fields are read: nesting no
// machine file needs, and a key given twice in one object, each with the path
// of the place.
#include <gtest/gtest.h>

#include "sim/default_machine.h"
#include "programs/vornax-sim/machine_file/machine_file.h"
#include "tests/support/case_name.h"

namespace vornax::sim {
namespace {

struct ShapeCase {
  const char* name;
  std::string text;
  const char* path;
  const char* problem_start;
};

std::string nested_arrays(size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// The bench's own text with one more member after its first line: a repeat of
// a key the bench already has at that place.
std::string bench_with(const std::string& after, const std::string& member) {
  std::string text = machine_to_json_text(default_machine());
  const size_t at = text.find(after);
  return text.insert(at + after.size(), member);
}

class MachineFileShape : public ::testing::TestWithParam<ShapeCase> {};

TEST_P(MachineFileShape, IsRefusedWithThePathOfThePlace) {
  const ShapeCase& c = GetParam();
  try {
    machine_from_json_text(c.text);
    ADD_FAILURE() << "accepted";
  } catch (const MachineFileError& e) {
    EXPECT_EQ(e.path(), c.path);
    EXPECT_EQ(e.problem().rfind(c.problem_start, 0), 0u) << e.problem();
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, MachineFileShape,
    ::testing::Values(
        // 50,000 nested arrays in about 100 KB took the whole stack.
        ShapeCase{"FiftyThousandNestedArrays",
                  R"({"format": )" + nested_arrays(50'000) + R"(, "version": 1, "adapters": []})",
                  "format[0][0][0][0][0][0][0]", "arrays and objects nested more than 8 deep"},
        ShapeCase{"NestedObjectsAtTheTop", std::string(20, '[') + "{\"a\": {\"b\": {}}}" + std::string(20, ']'),
                  "[0][0][0][0][0][0][0][0]", "arrays and objects nested more than 8 deep"},
        // A second "adapters" would hide the bench, and the next save would drop it.
        ShapeCase{"SecondAdaptersList", bench_with("\"version\": 1,\n", "  \"adapters\": [],\n"), "adapters",
                  "given twice in one object"},
        ShapeCase{"SecondSizeOfAnEeprom", bench_with("\"size\": 256,\n", "        \"size\": 64,\n"),
                  "adapters[0].eeprom.size", "given twice in one object"}),
    test::CaseName{});

TEST(MachineFileShape, TheSameKeyInDifferentObjectsAndTheBenchsOwnDepthAreFine) {
  EXPECT_NO_THROW(machine_from_json_text(machine_to_json_text(default_machine())));
  EXPECT_NO_THROW(machine_from_json_text(
      R"({"format": "vornax-machine", "version": 1, "adapters": [], "access_costs_ns": {"port": 1000}})"));
}

}  // namespace
}  // namespace vornax::sim
