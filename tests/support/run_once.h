#pragma once
// One run of a long scene shared by the tests that look at it: the scene runs
// the first time a test asks for its record, and every later test of the
// process reads that same record.
#include <gtest/gtest.h>

#include <type_traits>

namespace amber::testing {

// The value `make()` returns, made on the first call and kept for the rest of
// the process.
template <auto Make>
const auto& Once() {
  static const std::invoke_result_t<decltype(Make)> value = Make();
  return value;
}

// A test fixture whose tests share one run made by `Make`: `run()` is its record.
template <auto Make>
class RunOnce : public ::testing::Test {
 protected:
  static const auto& run() { return Once<Make>(); }
};

}  // namespace amber::testing
