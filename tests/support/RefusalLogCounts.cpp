/*
 * Tallies the refusal lines in a bridge log. A line that reports how many refusals were left out
 * adds its number to the sum. Any other line that names a refusal counts as one. The text overload
 * splits on newlines.
 */
#include "tests/support/RefusalLogCounts.h"

#include <regex>
#include <sstream>

namespace fendaro::test {

RefusalLogCounts countRefusals(const std::vector<std::string>& logLines) {
    static const std::regex countLine("Page calls refused and left out of the log: ([0-9]+)");
    RefusalLogCounts counts;
    for (const auto& line : logLines) {
        std::smatch match;
        // Count lines are tested first, so a line holding both phrases is counted once.
        if (std::regex_search(line, match, countLine)) {
            ++counts.countLines;
            counts.leftOut += std::stoul(match[1]);
        } else if (line.find("Page call refused: ") != std::string::npos) {
            ++counts.refusalLines;
        }
    }
    return counts;
}

RefusalLogCounts countRefusals(const std::string& log) {
    std::vector<std::string> lines;
    std::istringstream text(log);
    for (std::string line; std::getline(text, line);) lines.push_back(line);
    return countRefusals(lines);
}

}  // namespace fendaro::test
