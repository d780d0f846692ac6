/*
 * Registers the routes on the local server in SetUp and starts it after the last one, so every
 * route is in place before any request arrives. The routes cover a 404 page, a body in a non-UTF-8
 * charset, JSON, a redirect, a cookie set and read back, and echoes of the method, headers and
 * body for each verb.
 */
#pragma once
// A local server with the answers that the HTTP helpers meet in practice.
#include "tests/support/LocalHttpServer.h"
#include "tests/support/SilentServer.h"

#include <gtest/gtest.h>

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
            // Four raw bytes labelled GBK, for checks on charset conversion.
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
        // Method, Content-Type, a header named charset and the body, one per line; an absent
        // header leaves its line empty.
        auto echo = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + "\n" + req.get_header_value("Content-Type") + "\n" +
                                req.get_header_value("charset") + "\n" + req.body,
                            "text/plain");
        };
        s.Post("/echo", echo);
        s.Put("/echo", echo);
        s.Delete("/echo", echo);
        s.Get("/echo", echo);
        // Reports the Content-Length header as received, empty when the request sent none.
        auto length = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(req.method + " " + req.get_header_value("Content-Length"), "text/plain");
        };
        s.Post("/length", length);
        s.Put("/length", length);
        s.Patch("/length", length);
        s.Delete("/length", length);
        s.Get("/length", length);
        http.start();
    }

    LocalHttpServer http;
};

}  // namespace fendaro::test
