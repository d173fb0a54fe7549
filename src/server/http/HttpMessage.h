#pragma once
// A request as the front read it and the answer a route gives, independent of how they travel.
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

namespace tw::server::http {

struct Request {
    std::string method;
    std::string target;                                       // as sent: the path with its query, percent-escapes kept
    std::vector<std::pair<std::string, std::string>> headers; // names in lowercase
    std::string body;
    std::string peer; // the address of the connection's other end

    // Filled by the router: the decoded path segments the pattern's {...} matched, and the query.
    std::vector<std::string> captures;
    std::vector<std::pair<std::string, std::string>> query;

    // The first header of this name (any case), or empty.
    std::string_view header(std::string_view name) const;
    std::optional<std::string> param(std::string_view name) const;
};

struct Response {
    int status = 200;
    std::string body;
    std::string contentType = "application/json";
    std::vector<std::pair<std::string, std::string>> headers;

    // A JSON answer; texts that are not UTF-8 come out replaced, never as an exception.
    void json(int code, const nlohmann::json& value);
    void error(int code, std::string_view message) { json(code, {{"error", message}}); }
};

} // namespace tw::server::http
