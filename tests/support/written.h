#pragma once
// A companion's result as a test assertion that shows the companion's reason when it fails:
//   ASSERT_TRUE(written(tmgraphc::convert(in, out)));
#include <gtest/gtest.h>

#include "common/result.h"

namespace tram::test {

inline ::testing::AssertionResult written(const WriteResult& r) {
    if (r.ok) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "not written: " << r.error;
}

}  // namespace tram::test
