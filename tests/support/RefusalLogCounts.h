#pragma once
// Reads what the bridge wrote of the messages it refused: the lines naming one
// refusal each, and the lines counting those left out of the log.
#include <cstddef>
#include <string>
#include <vector>

namespace fendaro::test {

struct RefusalLogCounts {
    std::size_t refusalLines = 0;
    std::size_t countLines = 0;
    std::size_t leftOut = 0;
};

RefusalLogCounts countRefusals(const std::vector<std::string>& logLines);
// The same for a whole log text, one entry a line.
RefusalLogCounts countRefusals(const std::string& log);

}  // namespace fendaro::test
