// Names for the instances of a table of cases.
#pragma once

#include <string>

#include <gtest/gtest.h>

namespace testsupport {

// Names each instance after its row's name field, as the last argument of
// INSTANTIATE_TEST_SUITE_P.
struct CaseName {
    template <typename Row>
    std::string operator()(const testing::TestParamInfo<Row>& row) const
    {
        return row.param.name;
    }
};

}  // namespace testsupport
