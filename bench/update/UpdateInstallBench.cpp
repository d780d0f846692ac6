// Installing an update archive over an existing WebContentCache (staging and
// the exchange included: what the page waits for), and then the removal of the
// old tree that follows the report, against Info-ZIP unzip of the same archive into the
// same kind of folder, against cp -r of the unpacked tree and, when
// FLOOR_EXTRACT names it, against a bare multi-threaded extractor without
// staging (floor-extract -t <cores> -u) over the same folder. The rounds
// interleave the methods; each round's ratios are printed with their spread.
//   bench_update_install <archive.zip> <unpacked-tree> <work-folder> [rounds]
#include "platform/content/ArchiveInstaller.h"

#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

unsigned usableCores() {
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) != 0) return 1;
    return static_cast<unsigned>(CPU_COUNT(&set));
}

std::string quoted(const fs::path& path) {
    std::string text = "'";
    text += path.string();
    text += '\'';
    return text;
}

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// A fresh WebContentCache holding the unpacked tree, written out before timing.
void resetCache(const fs::path& tree, const fs::path& cache) {
    fs::remove_all(cache.parent_path());
    fs::create_directories(cache.parent_path());
    fs::copy(tree, cache, fs::copy_options::recursive);
    ::sync();
}

double secondsOf(const std::function<bool()>& work) {
    auto start = std::chrono::steady_clock::now();
    if (!work()) {
        std::fprintf(stderr, "bench_update_install: a run failed\n");
        std::exit(1);
    }
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The ratio of each round's two times: its median and spread.
void printRatio(const char* title, const std::vector<double>& top, const std::vector<double>& bottom,
                const char* goal) {
    std::vector<double> ratios;
    for (std::size_t i = 0; i < top.size(); ++i) ratios.push_back(top[i] / bottom[i]);
    auto [lowest, highest] = std::minmax_element(ratios.begin(), ratios.end());
    std::printf("  %-18s = %.2f [%.2f, %.2f]%s%s%s\n", title, median(ratios), *lowest, *highest, *goal ? " (" : "",
                goal, *goal ? ")" : "");
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: %s <archive.zip> <unpacked-tree> <work-folder> [rounds]\n", argv[0]);
        return 2;
    }
    const fs::path archive = fs::absolute(argv[1]), tree = fs::absolute(argv[2]), work = fs::absolute(argv[3]);
    const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 5;
    const fs::path cache = work / "Caches" / "www";
    const unsigned cores = usableCores();

    std::vector<std::pair<std::string, std::function<bool()>>> methods = {
        {"install", [&] { return platform::content::installArchiveKeepingOld(archive, cache, cores); }},
        {"unzip -o", [&] { return run("unzip -o -q " + quoted(archive) + " -d " + quoted(cache)); }},
        {"cp -r", [&] { return run("cp -r " + quoted(tree) + "/. " + quoted(cache)); }},
    };
    const char* floor = std::getenv("FLOOR_EXTRACT");
    if (floor && *floor)
        methods.push_back({"floor", [&] {
                               return run(quoted(floor) + " -t " + std::to_string(cores) + " -u " + quoted(archive) +
                                          " " + quoted(cache));
                           }});
    const std::string kRemoval = "+ removal";
    auto removeOldTree = [&] {
        platform::content::removeOldContent(cache, cores);
        return true;
    };
    std::map<std::string, std::vector<double>> times;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [name, measure] : methods) {
            resetCache(tree, cache);
            times[name].push_back(secondsOf(measure));
            if (name == "install") times[kRemoval].push_back(secondsOf(removeOldTree));
        }
    }
    fs::remove_all(work / "Caches");

    std::printf("cores %u, rounds %d (medians; ratios: median of the rounds' ratios, [lowest, highest])\n", cores,
                rounds);
    for (const auto& [name, measure] : methods) std::printf("  %-9s %7.3f s\n", name.c_str(), median(times[name]));
    std::printf("  %-9s %7.3f s (after the install is reported)\n", kRemoval.c_str(), median(times[kRemoval]));
    std::vector<double> whole;
    for (int round = 0; round < rounds; ++round) whole.push_back(times["install"][round] + times[kRemoval][round]);
    printRatio("unzip -o / install", times["unzip -o"], times["install"], "goal >= 2.5 on 2 cores");
    printRatio("  with the removal", times["unzip -o"], whole, "");
    printRatio("install / cp -r", times["install"], times["cp -r"], "goal <= 0.9 on 8 cores");
    printRatio("  with the removal", whole, times["cp -r"], "");
    if (times.count("floor")) {
        printRatio("install / floor", times["install"], times["floor"], "goal <= 1.2 on 8 cores");
        printRatio("  with the removal", whole, times["floor"], "");
    }
    return 0;
}
