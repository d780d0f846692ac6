// Installing an update archive over an existing WebContentCache (staging and
// the exchange included), against Info-ZIP unzip of the same archive into the
// same kind of folder, and against cp -r of the unpacked tree.
//   bench_update_install <archive.zip> <unpacked-tree> <work-folder> [rounds]
#include "Plugins/update/ArchiveInstaller.h"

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

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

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

    const std::vector<std::pair<std::string, std::function<bool()>>> methods = {
        {"install", [&] { return update::installArchive(archive, cache, cores); }},
        {"unzip -o", [&] { return run("unzip -o -q " + quoted(archive) + " -d " + quoted(cache)); }},
        {"cp -r", [&] { return run("cp -r " + quoted(tree) + "/. " + quoted(cache)); }},
    };
    std::map<std::string, std::vector<double>> times;
    for (int round = 0; round < rounds; ++round) {
        for (const auto& [name, measure] : methods) {
            resetCache(tree, cache);
            times[name].push_back(secondsOf(measure));
        }
    }
    fs::remove_all(work / "Caches");

    double install = median(times["install"]), unzip = median(times["unzip -o"]), copy = median(times["cp -r"]);
    std::printf("cores %u, rounds %d (medians)\n", cores, rounds);
    std::printf("  install  %7.3f s\n  unzip -o %7.3f s\n  cp -r    %7.3f s\n", install, unzip, copy);
    std::printf("  unzip / install = %.2f (goal >= 2 on 2 cores)\n", unzip / install);
    std::printf("  install / cp -r = %.2f (goal <= 1.5 on 8 cores)\n", install / copy);
    return 0;
}
