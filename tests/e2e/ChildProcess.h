#pragma once
// A program started by a test, its standard output and error going to a file.
#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fendaro::test {

class ChildProcess {
public:
    // `environment` entries are added to (or replace) the test's own.
    ChildProcess(const std::vector<std::string>& arguments, const std::map<std::string, std::string>& environment,
                 std::string logPath);
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    std::string log() const;
    // Polls the log until it holds `text` or the process ends or time runs out.
    bool waitForLog(const std::string& text, std::chrono::milliseconds deadline = std::chrono::seconds(30)) const;

    // The exit status once the process ends by itself, or absent after the deadline.
    std::optional<int> waitForExit(std::chrono::milliseconds deadline = std::chrono::seconds(30));

    // SIGTERM, then SIGKILL after `grace`; the exit status, or 128 + signal.
    int terminate(std::chrono::milliseconds grace = std::chrono::seconds(10));

private:
    bool hasEnded() const;

    pid_t pid_ = -1;
    std::string logPath_;
    mutable bool ended_ = false;
    mutable int status_ = 0;
};

}  // namespace fendaro::test
