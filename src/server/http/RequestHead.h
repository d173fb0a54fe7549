#pragma once
// The head of an HTTP/1.x request (request line and headers, up to the empty line), checked against the
// limits a front keeps. A head that breaks one is refused with its 4xx or 5xx and the reason.
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "server/http/HttpMessage.h"

namespace tw::server::http {

struct HeadLimits {
    std::size_t bytes = 16 * 1024; // request line and headers (431 past it)
    std::size_t headers = 100;     // header lines (431 past it)
};

struct RequestHead {
    Request request;            // method, target and headers filled
    std::size_t bodyLength = 0; // Content-Length
    bool keepAlive = true;
    bool expectContinue = false;
};

struct HeadRefusal {
    int status = 400;
    std::string reason;
};

// Parses `head` (without the final "\r\n\r\n"). Answers the head, or sets `refusal`.
std::optional<RequestHead> parseHead(std::string_view head, const HeadLimits& limits, HeadRefusal& refusal);

} // namespace tw::server::http
