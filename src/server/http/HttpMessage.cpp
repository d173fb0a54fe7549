/*
 * Looks up headers and query parameters by a linear scan in which the first match wins, and writes
 * JSON answers.
 */
#include "server/http/HttpMessage.h"

#include <algorithm>
#include <cctype>

namespace tw::server::http {

namespace {

// The sizes are compared first, so std::equal cannot run past b.
bool sameName(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

} // namespace

std::string_view Request::header(std::string_view name) const {
    for (const auto& [k, v] : headers)
        if (sameName(k, name)) return v;
    // A header sent with an empty value looks the same as an absent one; param() tells the two
    // apart.
    return {};
}

std::optional<std::string> Request::param(std::string_view name) const {
    for (const auto& [k, v] : query)
        if (k == name) return v;
    return std::nullopt;
}

void Response::json(int code, const nlohmann::json& value) {
    status = code;
    // Compact output, with invalid UTF-8 replaced where the default handler would throw.
    body = value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    contentType = "application/json";
}

} // namespace tw::server::http
