#pragma once
// The library's HTTP client, with what an answer may send bounded while it is read: the library bounds
// neither the number of header lines nor the length of one (it reads a line whole before it checks it), so a
// server sending header lines for ever had the game's memory until the request's deadline. Plain http answers
// go through a counting stream: at most kMaxHeaderLines header lines and kMaxHeadBytes bytes before the body,
// and at most twice the answer limit (chunk framing) past the head. The library's TLS client reads through a
// stream of its own that cannot be wrapped: an https answer's head is bounded by the request's deadline only.
#include <cstddef>
#include <memory>
#include <string>

#include <httplib.h>

namespace tw {

class HttpClient {
public:
    static constexpr int kMaxHeaderLines = 100;
    static constexpr std::size_t kMaxHeadBytes = 64 * 1024;

    // `scheme` "http" or "https"; `host` without an IPv6 address's brackets.
    HttpClient(const std::string& scheme, const std::string& host, int port, std::size_t maxAnswerBytes);
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // The library's client, to set up and to stop.
    httplib::ClientImpl& library() { return *impl_; }
    // Sends one request; false with `error` set when no whole answer came. refused() says why an answer was
    // cut off.
    bool send(httplib::Request& request, httplib::Response& response, httplib::Error& error);
    // Why the last answer was cut off while it was read ("an answer with more than 100 header lines"); empty
    // when it was not.
    std::string refused() const;

private:
    class Counted;
    std::unique_ptr<httplib::ClientImpl> impl_;
    Counted* counted_ = nullptr; // impl_, when it is plain http
};

} // namespace tw
