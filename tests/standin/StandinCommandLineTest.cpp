// Runs the real executable as a child process: options, secrets from the
// environment, ports on 127.0.0.1, and an orderly end on SIGTERM.
#include <gmock/gmock.h>
#include <httplib.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <regex>
#include <string>
#include <vector>

// The test's own environment, copied to the child after the two keys.
extern char** environ;

namespace {
using testing::HasSubstr;
using testing::Not;

// Given to the child only through its environment; the test later checks that neither key appears
// in the child's output.
const std::string kUpdateKey = "fedcba9876543210fedcba9876543210";
const std::string kMerchantKey = "ChildMerchantKey0123456789abcdef";

// The child writes its standard output and error into one pipe that the test
// reads with a deadline, so a hanging server fails the test instead of the run.
class ServerProcess {
public:
    // If pipe fails, the constructor returns at once, leaving pid_ and output_ at -1.
    explicit ServerProcess(const std::vector<std::string>& arguments) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The child's standard output and error both go to the pipe's write end; the child also
        // closes the read end.
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);

        // STANDIN_SERVER_PATH is both the program spawned and argv[0].
        std::vector<std::string> args{STANDIN_SERVER_PATH};
        args.insert(args.end(), arguments.begin(), arguments.end());
        std::vector<std::string> environment{"FENDARO_UPDATECHECKKEY=" + kUpdateKey,
                                             "FENDARO_WECHATPAYMERCHANTKEY=" + kMerchantKey};
        for (char** e = environ; *e; ++e) environment.emplace_back(*e);
        // The pointers point into args and environment, so those vectors must stay alive and
        // unchanged until posix_spawn returns.
        auto argv = pointersTo(args);
        auto envp = pointersTo(environment);
        // A failed spawn leaves pid_ at -1, so the destructor neither kills nor waits.
        if (posix_spawn(&pid_, args[0].c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        output_ = fds[0];
    }

    // A child still running is killed and reaped so no process outlives the test.
    ~ServerProcess() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) ::close(output_);
    }

    // Reads until `pattern` matches the output so far or the output ends.
    std::smatch waitFor(const std::regex& pattern) {
        // The 20-second deadline is fixed once per call, so steady output cannot stretch it.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        std::smatch match;
        // The empty body is intended: the condition both searches all output read so far and reads
        // more, so a line split across reads still matches once it is complete.
        while (!std::regex_search(text_, match, pattern) && readSome(deadline)) {
        }
        // An empty match means the output ended or the deadline passed without the pattern
        // appearing.
        return match;
    }

    // Sends `signal` and waits for the exit status; all output is read.
    int end(int signal) {
        ::kill(pid_, signal);
        // Here the deadline is renewed for each read, so only 20 seconds without any output stops
        // the loop.
        while (readSome(std::chrono::steady_clock::now() + std::chrono::seconds(20))) {
        }
        int status = 0;
        ::waitpid(pid_, &status, 0);
        pid_ = -1;
        // The exit code for a normal exit, or -1 when the child died from a signal.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    const std::string& text() const { return text_; }

private:
    // The strings are not copied. The trailing nullptr ends the list, as argv and envp require.
    static std::vector<char*> pointersTo(std::vector<std::string>& texts) {
        std::vector<char*> pointers;
        for (std::string& text : texts) pointers.push_back(text.data());
        pointers.push_back(nullptr);
        return pointers;
    }

    bool readSome(std::chrono::steady_clock::time_point deadline) {
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline -
                                                                                std::chrono::steady_clock::now());
        pollfd waiting{output_, POLLIN, 0};
        // False when the deadline has passed or poll times out or fails. A hang-up still wakes
        // poll, and the read that follows returns 0.
        if (left.count() <= 0 || ::poll(&waiting, 1, static_cast<int>(left.count())) <= 0) return false;
        char buffer[4096];
        const ssize_t got = ::read(output_, buffer, sizeof buffer);
        if (got <= 0) return false;
        text_.append(buffer, static_cast<std::size_t>(got));
        return true;
    }

    pid_t pid_ = -1;
    int output_ = -1;
    std::string text_;
};

TEST(StandinCommandLine, ServesOnFreeLoopbackPortsWithSecretsFromTheEnvironment) {
    // Port 0 asks for free ports; the child prints the ones it got, and the patterns below read
    // them back.
    ServerProcess server({"--shop-port", "0", "--update-port", "0", "--version", "3.1"});
    const std::smatch shop = server.waitFor(std::regex(R"(shop server: http://127\.0\.0\.1:(\d+)/\n)"));
    const std::smatch update = server.waitFor(std::regex(R"(update server: http://127\.0\.0\.1:(\d+)\n)"));
    ASSERT_FALSE(shop.empty()) << server.text();
    ASSERT_FALSE(update.empty()) << server.text();
    const int shopPort = std::stoi(shop[1]);
    const int updatePort = std::stoi(update[1]);

    httplib::Client updateClient("127.0.0.1", updatePort);
    // The version asked, 3.0, differs from the 3.1 the child was started with, so msg carries the
    // archive address on the update port.
    const auto check = updateClient.Get("/appVersion/version/checkUpload?secret_key=" + kUpdateKey + "&version_no=3.0");
    ASSERT_TRUE(check);
    EXPECT_EQ(nlohmann::json::parse(check->body)["msg"],
              "http://127.0.0.1:" + std::to_string(updatePort) + "/archives/web.zip");
    httplib::Client shopClient("127.0.0.1", shopPort);
    const auto order = shopClient.Get("/kvtws/v1/vomra/wxpay/native?out_trade_no=A1&access_token=t&source=fdrap");
    ASSERT_TRUE(order);
    EXPECT_TRUE(nlohmann::json::parse(order->body).contains("sign"));

    // SIGTERM must give exit code 0, and end reads all output first, so the log checks below see
    // every line.
    EXPECT_EQ(server.end(SIGTERM), 0);
    EXPECT_THAT(server.text(), HasSubstr("update GET /appVersion/version/checkUpload 200"));
    EXPECT_THAT(server.text(), Not(HasSubstr(kUpdateKey)));
    EXPECT_THAT(server.text(), Not(HasSubstr(kMerchantKey)));
}

TEST(StandinCommandLine, BadOptionsEndWithUsage) {
    // Rows are: a port above 65535, a port with trailing letters, an option missing its value, and
    // an unknown option.
    const std::vector<std::vector<std::string>> cases = {
        {"--shop-port", "70000"}, {"--shop-port", "80x"}, {"--update-port"}, {"--frobnicate", "1"},
    };
    for (const auto& arguments : cases) {
        ServerProcess server(arguments);
        server.waitFor(std::regex("usage: "));
        // Signal 0 sends nothing, so end only waits for the child to quit on its own; exit code 2
        // marks the usage error.
        EXPECT_EQ(server.end(0), 2) << arguments[0];
        EXPECT_THAT(server.text(), HasSubstr("usage: fendaro-standin-server")) << arguments[0];
    }
}

TEST(StandinCommandLine, APortInUseEndsWithAnErrorNamingIt) {
    // While first is alive, its shop port stays taken.
    ServerProcess first({"--shop-port", "0", "--update-port", "0"});
    const std::smatch shop = first.waitFor(std::regex(R"(shop server: http://127\.0\.0\.1:(\d+)/\n)"));
    ASSERT_FALSE(shop.empty()) << first.text();
    const std::string port = shop[1];

    // The second child asks for the first child's shop port as its update port, so listening there
    // fails.
    ServerProcess second({"--shop-port", "0", "--update-port", port});
    // Stops at whichever text appears first, so a child that starts anyway also ends the wait
    // early.
    second.waitFor(std::regex("cannot listen|update archive: "));
    // Exit code 1 marks a start failure, unlike 2 for bad options.
    EXPECT_EQ(second.end(SIGTERM), 1);
    EXPECT_THAT(second.text(), HasSubstr("cannot listen on 127.0.0.1:" + port));
}

TEST(StandinCommandLine, MissingContentFolderEndsWithAnError) {
    ServerProcess server({"--shop-port", "0", "--update-port", "0", "--content", "/nonexistent/standin-content"});
    // end(0) only waits; the child must exit by itself because the content folder does not exist.
    EXPECT_EQ(server.end(0), 1);
    EXPECT_THAT(server.text(), HasSubstr("not a folder"));
}

}  // namespace
