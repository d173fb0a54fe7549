#pragma once
// The figures GET /metrics shows, in the Prometheus text format: what this process counts itself
// (requests by route and status) and values read when asked (queue depths, Redis errors, the checks
// the verifiers recorded in Redis).
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tw::server {

class Metrics {
public:
    void countRequest(std::string_view route, int status);
    // A figure read at every scrape; `type` "gauge" or "counter".
    void add(std::string name, std::string type, std::string help, std::function<double()> read);
    // Whole families written by someone else (already in the text format), appended at every scrape.
    void addText(std::function<std::string()> write);

    std::string render() const;

private:
    struct Figure {
        std::string name, type, help;
        std::function<double()> read;
    };
    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::vector<Figure> figures_;
    std::vector<std::function<std::string()>> texts_;
};

// A label value as the text format writes it (backslash, quote and line feed escaped).
std::string labelValue(std::string_view v);
// A number as the text format writes it.
std::string sampleValue(double v);

} // namespace tw::server
