#pragma once
// Names each case of a value-parameterised test after its `name` member, so
// that a failure says which row of the table it was:
//   INSTANTIATE_TEST_SUITE_P(Cases, SomeTest, ::testing::ValuesIn(kCases), testing::ByName());
#include <gtest/gtest.h>

#include <string>

namespace amber::testing {

struct ByName {
  template <class Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return std::string(info.param.name);
  }
};

}  // namespace amber::testing
