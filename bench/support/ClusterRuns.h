#pragma once
// Runs for a fault bench against a run-cluster folder: players signed up through the balancer, a ticket
// of seed 1 for each stored straight in Redis (found through the cluster's Sentinels), and one recorded
// replay rewritten onto each ticket; then each run's outcome, and the checks the verifiers recorded.
#include <httplib.h>

#include <cstdint>
#include <map>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <vector>

#include "platform/replay/ReplayFile.h"
#include "server/RedisStore.h"
#include "server/RunQueue.h"
#include "server/RunsApi.h"

namespace tw::bench {

struct ClusterRun {
    std::string token;
    std::string id;   // the ticket's, and so the run's
    std::string body; // what POST /v1/runs sends
};

// The cluster's Redis master through its Sentinels (DIR/cluster.env), writes waiting for a replica.
inline tw::server::RedisTarget clusterTarget(const std::map<std::string, std::string>& env) {
    tw::server::RedisTarget t;
    for (int i = 0; i < 3; ++i)
        if (auto it = env.find("sentinel_port_" + std::to_string(i)); it != env.end())
            t.sentinels.push_back({"127.0.0.1", std::stoi(it->second)});
    t.masterName = "tumbleway";
    t.waitReplicas = 1;
    return t;
}

// `tokens` are signed-up players' ("PLAYER.SECRET"); `replay` a recorded run of seed 1 reaching `score`.
// Tickets are dated ten minutes back, so the run's game time never passes the real time since them.
inline std::vector<ClusterRun> makeRuns(tw::server::RedisStore& store, const std::vector<std::string>& tokens,
                                        const std::string& replay, const std::string& board, std::int64_t score) {
    std::vector<ClusterRun> out;
    const tw::Replay base = tw::readReplay("run", replay);
    tw::server::RunQueue queue(store.pool());
    for (const std::string& token : tokens) {
        const std::string player = token.substr(0, token.find('.'));
        tw::Replay r = base;
        r.ticket = queue.issueTicket(player, 1, tw::server::nowMs() - 600000, 3600000);
        r.player = player;
        out.push_back(
            {token, r.ticket,
             nlohmann::json{{"leaderboard", board}, {"score", score}, {"replay", tw::writeReplay(r)}}.dump()});
    }
    return out;
}

// The checks the verifiers recorded (GET /metrics with the operator's token: tumbleway_checks_total, all
// outcomes), or -1.
inline long long checksRecorded(httplib::Client& c, const std::string& metricsToken) {
    auto r = c.Get("/metrics", {{"Authorization", "Bearer " + metricsToken}});
    if (!r || r->status != 200) return -1;
    long long total = 0;
    std::size_t at = 0;
    const std::string name = "tumbleway_checks_total{";
    while ((at = r->body.find(name, at)) != std::string::npos) {
        const std::size_t space = r->body.find(' ', at);
        total += std::atoll(r->body.c_str() + space + 1);
        at = space;
    }
    return total;
}

// A run's state as its player asks for it ("pending", "kept", "refused"; "" when unknown or unanswered).
inline std::string runState(httplib::Client& c, const ClusterRun& run, std::string* reason = nullptr) {
    auto r = c.Get("/v1/runs/" + run.id, {{"Authorization", "Bearer " + run.token}});
    if (!r || r->status != 200) return r && r->status == 404 ? "unknown" : "";
    const auto j = nlohmann::json::parse(r->body, nullptr, false);
    if (reason && j.contains("reason")) *reason = j["reason"].get<std::string>();
    return j.value("status", "");
}

} // namespace tw::bench
