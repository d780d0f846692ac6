#pragma once
// A raw HTTP server on 127.0.0.1 that answers every request by playing the same
// script: each step waits its pause, then sends its bytes. For answers whose
// timing matters (headers late, a body that drips) and that a server library
// would not send as written.
#include <chrono>
#include <string>
#include <thread>
#include <vector>

namespace fendaro::test {

class ScriptedServer {
public:
    struct Step {
        std::chrono::milliseconds pause;
        std::string bytes;
    };

    explicit ScriptedServer(std::vector<Step> script);
    ~ScriptedServer();
    ScriptedServer(const ScriptedServer&) = delete;
    ScriptedServer& operator=(const ScriptedServer&) = delete;

    std::string url(const std::string& path = "/") const;

private:
    void serve();
    void answer(int connection);
    bool pause(std::chrono::milliseconds length) const;

    std::vector<Step> script_;
    int listener_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    int port_ = 0;
    std::thread thread_;
};

}  // namespace fendaro::test
