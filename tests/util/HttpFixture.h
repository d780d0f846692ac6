#pragma once
// A local server with the answers that the HTTP helpers meet in practice.
#include "tests/support/LocalHttpServer.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace fendaro::test {

class HttpFixture : public testing::Test {
protected:
    void SetUp() override {
        auto& s = http.server();
        s.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
            res.status = 404;
            res.set_content("<html><body>404 Not Found</body></html>", "text/html");
        });
        s.Get("/gbk", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(std::string("\xD6\xA7\xB8\xB6", 4), "text/plain; charset=GBK");
        });
        s.Get("/json", [](const httplib::Request&, httplib::Response& res) {
            res.set_content(R"({"state":1,"msg":"成功"})", "application/json");
        });
        s.Get("/moved", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/json"); });
        s.Get("/login", [](const httplib::Request&, httplib::Response& res) {
            res.set_header("Set-Cookie", "token=t-42; Path=/");
            res.set_content("ok", "text/plain");
        });
        s.Get("/whoami", [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.get_header_value("Cookie"), "text/plain");
        });
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + "\n" + req.get_header_value("Content-Type") + "\n" +
                                req.get_header_value("charset") + "\n" + req.body,
                            "text/plain");
        };
        s.Post("/echo", echo);
        s.Put("/echo", echo);
        s.Delete("/echo", echo);
        s.Get("/echo", echo);
        http.start();
    }

    LocalHttpServer http;
};

// Listens on 127.0.0.1 and never accepts: the request waits for an answer that never comes.
class SilentServer {
public:
    SilentServer() {
        fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        ::bind(fd_, reinterpret_cast<sockaddr*>(&address), length);
        ::listen(fd_, 8);
        ::getsockname(fd_, reinterpret_cast<sockaddr*>(&address), &length);
        port_ = ntohs(address.sin_port);
    }
    ~SilentServer() { ::close(fd_); }
    SilentServer(const SilentServer&) = delete;
    SilentServer& operator=(const SilentServer&) = delete;
    std::string url() const { return "http://127.0.0.1:" + std::to_string(port_) + "/"; }

private:
    int fd_;
    int port_ = 0;
};

}  // namespace fendaro::test
