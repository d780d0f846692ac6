/*
 * Runs a loopback TCP server on its own thread. It accepts one connection at a time, reads up to
 * the end of the request headers, then plays the script, waiting before each send. A pipe acts as
 * the stop signal: the destructor writes a byte, and every poll in serve, answer and pause also
 * watches the read end, so any wait ends at once. A second client waits until the first one's
 * script is done.
 */
#include "tests/support/ScriptedServer.h"

#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <stdexcept>

namespace fendaro::test {

ScriptedServer::ScriptedServer(std::vector<Step> script) : script_(std::move(script)) {
    int wake[2];
    if (::pipe(wake) != 0) throw std::runtime_error("cannot make a pipe");
    wakeRead_ = wake[0];
    wakeWrite_ = wake[1];
    // The zeroed address leaves port 0, so the kernel picks a free port, which getsockname reads
    // back below.
    listener_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    if (::bind(listener_, reinterpret_cast<sockaddr*>(&address), length) != 0 || ::listen(listener_, 8) != 0)
        throw std::runtime_error("cannot listen on 127.0.0.1");
    ::getsockname(listener_, reinterpret_cast<sockaddr*>(&address), &length);
    port_ = ntohs(address.sin_port);
    // The thread starts last, once every descriptor it polls exists.
    thread_ = std::thread([this] { serve(); });
}

ScriptedServer::~ScriptedServer() {
    // The byte is never read, so the pipe stays readable and each later poll sees the stop too.
    char stop = 0;
    (void)!::write(wakeWrite_, &stop, 1);
    thread_.join();
    ::close(listener_);
    ::close(wakeRead_);
    ::close(wakeWrite_);
}

std::string ScriptedServer::url(const std::string& path) const {
    return "http://127.0.0.1:" + std::to_string(port_) + path;
}

// False when the server is stopping.
bool ScriptedServer::pause(std::chrono::milliseconds length) const {
    pollfd wake{wakeRead_, POLLIN, 0};
    // True only on timeout; a zero pause still polls once and returns at once.
    return ::poll(&wake, 1, static_cast<int>(length.count())) == 0;
}

void ScriptedServer::serve() {
    while (true) {
        pollfd watched[2] = {{listener_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        // A poll error or the stop byte ends the loop; otherwise the listener is ready to accept.
        if (::poll(watched, 2, -1) < 0 || (watched[1].revents & POLLIN)) return;
        int connection = ::accept4(listener_, nullptr, nullptr, SOCK_CLOEXEC);
        // A failed accept goes back to waiting instead of ending the server.
        if (connection < 0) continue;
        answer(connection);
        ::close(connection);
    }
}

// The request is read up to the end of its headers; its body, if any, is not awaited.
void ScriptedServer::answer(int connection) {
    std::string request;
    char buffer[4096];
    while (request.find("\r\n\r\n") == std::string::npos) {
        pollfd readable[2] = {{connection, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (::poll(readable, 2, -1) < 0 || (readable[1].revents & POLLIN)) return;
        ssize_t got = ::recv(connection, buffer, sizeof buffer, 0);
        // Zero means the client closed before its headers ended; nothing is sent back.
        if (got <= 0) return;
        request.append(buffer, static_cast<std::size_t>(got));
    }
    for (const Step& step : script_) {
        if (!pause(step.pause)) return;
        // MSG_NOSIGNAL keeps a vanished client from raising SIGPIPE; a failed send drops the rest
        // of the script.
        if (::send(connection, step.bytes.data(), step.bytes.size(), MSG_NOSIGNAL) < 0) return;
    }
}

}  // namespace fendaro::test
