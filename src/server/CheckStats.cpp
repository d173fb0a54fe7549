/*
 * Adds up replay checks in one Redis hash and writes that hash as Prometheus text. record() goes
 * to the master and render() reads from a replica, so a fresh check may show a little late. Each
 * check is counted in a single bucket; render() makes the running sums the histogram format wants.
 */
#include "server/CheckStats.h"

#include <hiredis/hiredis.h>

#include <cstdio>
#include <map>

#include "server/Metrics.h"
#include "server/redis/RedisPool.h"

namespace tw::server {

namespace {

constexpr const char* kKey = "tw:stats:checks";
// Must ascend: bucketField() takes the first bound that fits and render() sums in this order. The
// bounds also name the hash fields, so a changed bound leaves its old counts unread.
constexpr double kBuckets[] = {0.05, 0.1, 0.25, 0.5, 1, 2.5, 5, 10, 30, 60};

// KEYS stats; ARGV outcome, seconds, frames, bucket field.
const char* kRecord = R"(
redis.call('HINCRBY', KEYS[1], 'outcome:' .. ARGV[1], 1)
redis.call('HINCRBYFLOAT', KEYS[1], 'seconds', ARGV[2])
redis.call('HINCRBY', KEYS[1], 'frames', ARGV[3])
redis.call('HINCRBY', KEYS[1], ARGV[4], 1)
return 1)";

// A bound includes its own value: 0.3 and 0.5 both give "le:0.5", and 61 gives "le:+Inf".
std::string bucketField(double seconds) {
    for (double le : kBuckets)
        if (seconds <= le) return "le:" + sampleValue(le);
    return "le:+Inf";
}

} // namespace

void CheckStats::record(std::string_view outcome, double seconds, std::int64_t frames) {
    pool_.run(RedisPool::Role::master, [&](RedisConnection& c) {
        // One script, so Redis applies the four increments with no other command in between.
        c.script(kRecord, {kKey},
                 {std::string(outcome), sampleValue(seconds), std::to_string(frames), bucketField(seconds)});
    });
}

std::string CheckStats::render() {
    std::map<std::string, std::string> fields;
    try {
        pool_.run(RedisPool::Role::replica, [&](RedisConnection& c) {
            Reply r = c.command({"HGETALL", kKey});
            // The reply is flat: field, value, field, value. A missing hash gives no elements, and
            // the output then shows zeros.
            for (std::size_t i = 0; i + 1 < r.r->elements; i += 2)
                fields[text(r.r->element[i])] = text(r.r->element[i + 1]);
        });
    } catch (const StorageError& e) {
        return std::string("# checks: ") + e.what() + "\n";
    }
    // Redis creates a field at its first increment, so an absent one counts as 0.
    auto number = [&](const std::string& field) {
        auto it = fields.find(field);
        return it == fields.end() ? 0.0 : std::strtod(it->second.c_str(), nullptr);
    };
    std::string out = "# HELP tumbleway_checks_total Replay checks by outcome, every verifier together.\n"
                      "# TYPE tumbleway_checks_total counter\n";
    double count = 0;
    for (const auto& [field, value] : fields) {
        // rfind at position 0 tests for the prefix, whose 8 characters are cut off below.
        if (field.rfind("outcome:", 0) != 0) continue;
        out += "tumbleway_checks_total{outcome=\"" + labelValue(field.substr(8)) + "\"} " + value + "\n";
        count += std::strtod(value.c_str(), nullptr);
    }
    out += "# HELP tumbleway_check_seconds Time one replay check took.\n# TYPE tumbleway_check_seconds histogram\n";
    double cumulative = 0;
    for (double le : kBuckets) {
        // Counts of 2 and 3 in the first two buckets come out as 2 and 5.
        cumulative += number("le:" + sampleValue(le));
        out += "tumbleway_check_seconds_bucket{le=\"" + sampleValue(le) + "\"} " + sampleValue(cumulative) + "\n";
    }
    // Taken from the outcomes, as each check adds one to exactly one of them; this keeps the +Inf
    // bucket equal to the count line.
    out += "tumbleway_check_seconds_bucket{le=\"+Inf\"} " + sampleValue(count) + "\n";
    out += "tumbleway_check_seconds_sum " + sampleValue(number("seconds")) + "\n";
    out += "tumbleway_check_seconds_count " + sampleValue(count) + "\n";
    out += "# HELP tumbleway_frames_checked_total Frames played by replay checks.\n"
           "# TYPE tumbleway_frames_checked_total counter\n"
           "tumbleway_frames_checked_total " +
           sampleValue(number("frames")) + "\n";
    return out;
}

} // namespace tw::server
