#pragma once
// Names each case of a parameterised test after the `name` member of its
// parameter, so that CTest lists readable names:
//   INSTANTIATE_TEST_SUITE_P(Cases, SomeTest, testing::Values(...), fendaro::test::CaseName());
#include <string>

namespace fendaro::test {

struct CaseName {
    template <class ParamInfo>
    std::string operator()(const ParamInfo& testCase) const {
        return std::string(testCase.param.name);
    }
};

}  // namespace fendaro::test
