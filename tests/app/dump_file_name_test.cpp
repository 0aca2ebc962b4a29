// The dump file name: the last eight digits of the MAC text and ".EEP".
#include <gtest/gtest.h>

#include <cstring>

#include "app/dump_file_name.h"

namespace vornax {
namespace {

TEST(DumpFileName, LastEightDigitsOfTheMacText) {
  AdapterRecord adapter;
  std::strcpy(adapter.mac_text, "02A1B2C3D4E5");
  EXPECT_EQ(dump_file_name(adapter), "B2C3D4E5.EEP");
}

}  // namespace
}  // namespace vornax
