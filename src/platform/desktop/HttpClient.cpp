/*
 * Sends requests through the library's client and, for plain http, counts what arrives as the
 * library reads it. Each call of process_socket wraps the socket's stream in a fresh
 * CountingStream, so counts start at zero there. A passed bound writes its reason into the string
 * the Counted client owns and makes the read fail; that string outlives the stream, so refused()
 * can report it after send() returns.
 */
#include "platform/desktop/HttpClient.h"

namespace tw {

namespace {

// Passes the socket's bytes through, counting them: the answer's head by lines and bytes, the rest by bytes. A
// count past its bound ends the read with the reason.
class CountingStream : public httplib::Stream {
public:
    // For a limit of 1000 bytes, 6096 may follow the head.
    CountingStream(httplib::Stream& inner, std::size_t maxAnswerBytes, std::string& refused)
        : inner_(inner), maxRest_(2 * maxAnswerBytes + 4096), maxAnswerBytes_(maxAnswerBytes), refused_(refused) {}

    bool is_readable() const override { return inner_.is_readable(); }
    bool is_writable() const override { return inner_.is_writable(); }
    ssize_t write(const char* ptr, size_t size) override { return inner_.write(ptr, size); }
    void get_remote_ip_and_port(std::string& ip, int& port) const override { inner_.get_remote_ip_and_port(ip, port); }
    void get_local_ip_and_port(std::string& ip, int& port) const override { inner_.get_local_ip_and_port(ip, port); }
    socket_t socket() const override { return inner_.socket(); }

    ssize_t read(char* ptr, size_t size) override {
        // Once refused, a further read fails without touching the socket.
        if (!refused_.empty()) return -1;
        const ssize_t n = inner_.read(ptr, size);
        if (n <= 0) return n;
        return count(ptr, static_cast<std::size_t>(n)) ? n : -1;
    }

private:
    // The members carry the state from one read to the next, since a read may end anywhere in a
    // line.
    bool count(const char* data, std::size_t n) {
        std::size_t i = 0;
        for (; i < n && inHead_; ++i) {
            // The total runs on through interim heads; only the line count starts again.
            if (++headBytes_ > HttpClient::kMaxHeadBytes)
                return refuse("an answer whose head is longer than " + std::to_string(HttpClient::kMaxHeadBytes) +
                              " bytes");
            const char c = data[i];
            if (c == '\n') {
                // A line feed with nothing but carriage returns before it on its line ends a head.
                // In "HTTP/1.1 100" the character at index 9 is the status code's first digit, so
                // a 1 there keeps the count in head mode.
                if (lineEmpty_) {
                    // An interim answer ("100 Continue") is followed by the head of the real one.
                    inHead_ = statusLine_.size() > 9 && statusLine_[9] == '1';
                    lines_ = 0;
                    statusLine_.clear();
                } else if (++lines_ > HttpClient::kMaxHeaderLines + 1) { // the status line is no header line
                    return refuse("an answer with more than " + std::to_string(HttpClient::kMaxHeaderLines) +
                                  " header lines");
                }
                lineEmpty_ = true;
            } else if (c != '\r') {
                lineEmpty_ = false;
                if (lines_ == 0 && statusLine_.size() < 12) statusLine_ += c;
            }
        }
        // Here i stands just past the head's last byte: a read of 500 bytes with 200 of head adds
        // 300, and one that is all head adds 0.
        rest_ += n - i;
        if (rest_ > maxRest_) return refuse("an answer of more than " + std::to_string(maxAnswerBytes_) + " bytes");
        return true;
    }
    bool refuse(std::string why) {
        refused_ = std::move(why);
        return false;
    }

    httplib::Stream& inner_;
    const std::size_t maxRest_; // the body with its chunks' framing and trailers
    const std::size_t maxAnswerBytes_;
    std::string& refused_;
    bool inHead_ = true;
    bool lineEmpty_ = true;
    int lines_ = 0;
    std::size_t headBytes_ = 0;
    std::size_t rest_ = 0;
    std::string statusLine_; // its first bytes
};

} // namespace

// The library reads every answer through the stream process_socket hands it: that stream is wrapped.
class HttpClient::Counted : public httplib::ClientImpl {
public:
    Counted(const std::string& host, int port, std::size_t maxAnswerBytes)
        : httplib::ClientImpl(host, port), maxAnswerBytes_(maxAnswerBytes) {}
    std::string refused;

private:
    bool process_socket(const Socket& socket, std::function<bool(httplib::Stream&)> callback) override {
        return httplib::detail::process_client_socket(socket.sock, read_timeout_sec_, read_timeout_usec_,
                                                      write_timeout_sec_, write_timeout_usec_,
                                                      [&](httplib::Stream& stream) {
                                                          CountingStream counted(stream, maxAnswerBytes_, refused);
                                                          return callback(counted);
                                                      });
    }
    std::size_t maxAnswerBytes_;
};

HttpClient::HttpClient(const std::string& scheme, const std::string& host, int port, std::size_t maxAnswerBytes) {
    if (scheme == "https") {
        impl_ = std::make_unique<httplib::SSLClient>(host, port);
    } else {
        // The typed pointer is taken before the move, which leaves the object where it is; impl_
        // stays the only owner.
        auto counted = std::make_unique<Counted>(host, port, maxAnswerBytes);
        counted_ = counted.get();
        impl_ = std::move(counted);
    }
}

HttpClient::~HttpClient() = default;

bool HttpClient::send(httplib::Request& request, httplib::Response& response, httplib::Error& error) {
    // A reason left from the last request would make every read of this one fail.
    if (counted_) counted_->refused.clear();
    return impl_->send(request, response, error);
}

std::string HttpClient::refused() const { return counted_ ? counted_->refused : std::string(); }

} // namespace tw
