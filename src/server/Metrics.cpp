/*
 * Gathers request counts and registered callbacks under one mutex and writes them as Prometheus
 * text on demand. Its two formatting helpers also serve the check statistics, which use
 * sampleValue() for hash field names as well.
 */
#include "server/Metrics.h"

#include <cmath>
#include <cstdio>

namespace tw::server {

std::string labelValue(std::string_view v) {
    std::string out;
    for (char c : v) {
        // Backslash and quote get a backslash in front and are then copied below; a line feed is
        // replaced, since a raw one would end the sample line.
        if (c == '\\' || c == '"') out += '\\';
        if (c == '\n') {
            out += "\\n";
            continue;
        }
        out += c;
    }
    return out;
}

std::string sampleValue(double v) {
    // printf spells these its own way ("nan", "inf"), so they are written by hand.
    if (std::isnan(v)) return "NaN";
    if (std::isinf(v)) return v > 0 ? "+Inf" : "-Inf";
    char buf[32];
    // 17 significant digits bring back the same double when read; the longest result, 24
    // characters, fits the buffer.
    std::snprintf(buf, sizeof buf, "%.17g", v);
    return buf;
}

void Metrics::countRequest(std::string_view route, int status) {
    std::lock_guard lock(mutex_);
    ++requests_[{std::string(route.empty() ? "none" : route), status}];
}

void Metrics::add(std::string name, std::string type, std::string help, std::function<double()> read) {
    std::lock_guard lock(mutex_);
    figures_.push_back({std::move(name), std::move(type), std::move(help), std::move(read)});
}

void Metrics::addText(std::function<std::string()> write) {
    std::lock_guard lock(mutex_);
    texts_.push_back(std::move(write));
}

std::string Metrics::render() const {
    std::map<std::pair<std::string, int>, std::uint64_t> requests;
    std::vector<Figure> figures;
    std::vector<std::function<std::string()>> texts;
    {
        // Only the copying is locked. The callbacks run afterwards, so a slow one doesn't hold up
        // countRequest(), and one that calls back into this object doesn't deadlock.
        std::lock_guard lock(mutex_);
        requests = requests_;
        figures = figures_;
        texts = texts_;
    }
    std::string out = "# HELP tumbleway_requests_total Requests answered, by route pattern and status "
                      "(route \"none\": refused before a route was found).\n"
                      "# TYPE tumbleway_requests_total counter\n";
    for (const auto& [key, count] : requests)
        out += "tumbleway_requests_total{route=\"" + labelValue(key.first) + "\",status=\"" +
               std::to_string(key.second) + "\"} " + std::to_string(count) + "\n";
    for (const Figure& f : figures) {
        out += "# HELP " + f.name + " " + f.help + "\n# TYPE " + f.name + " " + f.type + "\n";
        out += f.name + " " + sampleValue(f.read()) + "\n";
    }
    // Texts are joined as they come, so each must end with a line feed.
    for (const auto& write : texts) out += write();
    return out;
}

} // namespace tw::server
