/*
 * Starts a program with posix_spawn, appends its standard output and error to a log file, and
 * follows its end through waitpid. hasEnded reaps the child without blocking and keeps the result
 * in ended_ and status_, which waitForLog, waitForExit and terminate all read, so the child is
 * reaped only once. The destructor calls terminate, so a running child is stopped when its object
 * goes away.
 */
#include "tests/e2e/ChildProcess.h"

#include "tests/support/TestSupport.h"

#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>

extern char** environ;

namespace fendaro::test {
namespace {

// Drops each inherited entry whose name is a key of `extra`, then appends `extra`, so a name never
// appears twice: with HOME=/a inherited and {HOME: /b} given, only HOME=/b remains.
std::vector<std::string> mergedEnvironment(const std::map<std::string, std::string>& extra) {
    std::vector<std::string> merged;
    for (char** entry = environ; *entry; ++entry) {
        std::string text = *entry;
        if (!extra.count(text.substr(0, text.find('=')))) merged.push_back(text);
    }
    for (const auto& [name, value] : extra) merged.push_back(name + "=" + value);
    return merged;
}

// The pointers point into the strings' buffers, so `texts` must outlive them and not be resized;
// the trailing nullptr is the end marker that argv and envp need.
std::vector<char*> pointersTo(std::vector<std::string>& texts) {
    std::vector<char*> pointers;
    for (auto& text : texts) pointers.push_back(text.data());
    pointers.push_back(nullptr);
    return pointers;
}

// A child killed by SIGKILL (9) gives 128 + 9 = 137.
int statusOf(int waitStatus) {
    return WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& arguments,
                           const std::map<std::string, std::string>& environment, std::string logPath)
    : logPath_(std::move(logPath)) {
    std::vector<std::string> argumentTexts = arguments;
    std::vector<std::string> environmentTexts = mergedEnvironment(environment);
    std::vector<char*> argv = pointersTo(argumentTexts);
    std::vector<char*> envp = pointersTo(environmentTexts);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Opens the log as descriptor 1 in the child, then copies it to 2; the dup2 must come after
    // the open so that both streams land in the same appended file.
    posix_spawn_file_actions_addopen(&actions, 1, logPath_.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
    posix_spawn_file_actions_adddup2(&actions, 1, 2);
    // posix_spawn does no PATH search, so the first argument must be a path to the program.
    int error = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) throw std::runtime_error("cannot start " + arguments.at(0));
}

ChildProcess::~ChildProcess() { terminate(); }

std::string ChildProcess::log() const { return readFile(logPath_); }

bool ChildProcess::hasEnded() const {
    if (ended_) return true;
    int waitStatus = 0;
    // With WNOHANG a running child gives 0, which counts as not ended.
    if (waitpid(pid_, &waitStatus, WNOHANG) != pid_) return false;
    ended_ = true;
    status_ = statusOf(waitStatus);
    return true;
}

bool ChildProcess::waitForLog(const std::string& text, std::chrono::milliseconds deadline) const {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (std::chrono::steady_clock::now() < end) {
        if (log().find(text) != std::string::npos) return true;
        // Checks the log once more after the end, since output written just before exit may have
        // arrived after the first check.
        if (hasEnded()) return log().find(text) != std::string::npos;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
}

std::optional<int> ChildProcess::waitForExit(std::chrono::milliseconds deadline) {
    auto end = std::chrono::steady_clock::now() + deadline;
    while (!hasEnded()) {
        if (std::chrono::steady_clock::now() >= end) return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return status_;
}

int ChildProcess::terminate(std::chrono::milliseconds grace) {
    if (hasEnded()) return status_;
    kill(pid_, SIGTERM);
    auto end = std::chrono::steady_clock::now() + grace;
    while (!hasEnded() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // The grace ran out: SIGKILL cannot be caught, so a blocking waitpid then always returns.
    if (!hasEnded()) {
        kill(pid_, SIGKILL);
        int waitStatus = 0;
        waitpid(pid_, &waitStatus, 0);
        ended_ = true;
        status_ = statusOf(waitStatus);
    }
    return status_;
}

}  // namespace fendaro::test
