// Names a parameterised test case after its `name`, so a failure and ctest
// show the case by its name rather than as its bytes or a number:
//   INSTANTIATE_TEST_SUITE_P(Cases, Suite, testing::ValuesIn(kCases), CaseName{});
#pragma once

#include <gtest/gtest.h>

#include <string>

namespace vornax::test {

struct CaseName {
  template <typename Case>
  std::string operator()(const testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace vornax::test
