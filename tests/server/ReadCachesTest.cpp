// What the server keeps between reads never outlives what Redis holds by more than it is told: a board
// written behind the server's back (by another server, by a verifier) shows at the next read, or once
// the top's max age has passed; a player kept from an earlier request still has every token checked.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "LiveServer.h"

using nlohmann::json;
using tw::test::LiveServer;

namespace {

const std::string kBoard = "CgkI_tumbleway_lb_bouncer";

json topOf(httplib::Client& c, int limit) {
    auto r = c.Get(("/v1/leaderboards/" + kBoard + "/top?limit=" + std::to_string(limit)).c_str());
    return r && r->status == 200 ? json::parse(r->body) : json();
}

} // namespace

TEST(ServerReads, AKeptTopFollowsEveryWriteToTheBoard) {
    LiveServer s({"--rate", "0", "--top-max-age-ms", "0"});
    httplib::Client c("127.0.0.1", s.port());
    ASSERT_TRUE(topOf(c, 2)["entries"].empty());
    // Each write, straight into Redis, changes what a top of two shows: a first entry, one above it, one
    // that raises a listed player's score, one below the two shown (which changes nothing).
    const std::string ann(32, 'a'), bob(32, 'b'), cid(32, 'c');
    const struct {
        std::string player, name;
        std::int64_t score;
        std::vector<std::pair<std::string, std::int64_t>> shown;
    } writes[] = {
        {ann, "Ann", 50, {{"Ann", 50}}},
        {bob, "Bob", 70, {{"Bob", 70}, {"Ann", 50}}},
        {ann, "Ann", 90, {{"Ann", 90}, {"Bob", 70}}},
        {cid, "Cid", 10, {{"Ann", 90}, {"Bob", 70}}},
    };
    for (const auto& w : writes) {
        s.redis().seedBoard(kBoard, {{w.player, w.name, w.score}});
        for (int read = 0; read < 2; ++read) { // the second read is the kept answer
            const json top = topOf(c, 2);
            ASSERT_EQ(top["entries"].size(), w.shown.size()) << w.name << " " << w.score;
            for (std::size_t i = 0; i < w.shown.size(); ++i) {
                EXPECT_EQ(top["entries"][i]["name"], w.shown[i].first);
                EXPECT_EQ(top["entries"][i]["score"], w.shown[i].second);
                EXPECT_EQ(top["entries"][i]["rank"], i + 1);
            }
        }
    }
    EXPECT_EQ(topOf(c, 3)["entries"].size(), 3u); // another limit is another answer
}

// A top answered from memory is the one Redis showed at most the max age ago: within it a write does not
// show yet (an hour here), past it the next read shows it.
TEST(ServerReads, ATopFromMemoryIsNoOlderThanItsMaxAge) {
    LiveServer s({"--rate", "0", "--top-max-age-ms", "3600000"});
    const int brief = s.startAnotherServer({"--rate", "0", "--top-max-age-ms", "300"});
    httplib::Client hour("127.0.0.1", s.port()), shortly("127.0.0.1", brief);
    s.redis().seedBoard(kBoard, {{std::string(32, 'a'), "Ann", 50}});
    ASSERT_EQ(topOf(hour, 2)["entries"].size(), 1u);
    ASSERT_EQ(topOf(shortly, 2)["entries"].size(), 1u);
    s.redis().seedBoard(kBoard, {{std::string(32, 'b'), "Bob", 70}});
    EXPECT_EQ(topOf(hour, 2)["entries"].size(), 1u);
    // A page's request meets the origin rules first, kept answer or not.
    auto page =
        hour.Get(("/v1/leaderboards/" + kBoard + "/top?limit=2").c_str(), {{"Origin", "http://elsewhere.test"}});
    ASSERT_TRUE(page);
    EXPECT_EQ(page->status, 403);
    std::this_thread::sleep_for(std::chrono::milliseconds(900));
    EXPECT_EQ(topOf(hour, 2)["entries"].size(), 1u);
    const json fresh = topOf(shortly, 2);
    ASSERT_EQ(fresh["entries"].size(), 2u);
    EXPECT_EQ(fresh["entries"][0]["name"], "Bob");
    EXPECT_EQ(topOf(hour, 3)["entries"].size(), 2u); // another limit is another answer, read afresh
}

TEST(ServerReads, APlayerKeptFromAnEarlierRequestStillHasEveryTokenChecked) {
    LiveServer s;
    httplib::Client c("127.0.0.1", s.port());
    auto made = c.Post("/v1/players", R"({"name": "Runner"})", "application/json");
    ASSERT_TRUE(made && made->status == 201);
    const std::string token = json::parse(made->body)["token"];
    std::string otherSecret = token;
    otherSecret.back() = otherSecret.back() == '0' ? '1' : '0';
    const struct {
        std::string token;
        int status;
    } asks[] = {{token, 200}, {otherSecret, 401}, {token, 200}, {std::string(32, 'f') + token.substr(32), 401}};
    for (const auto& a : asks) {
        auto r = c.Get("/v1/me", {{"Authorization", "Bearer " + a.token}});
        ASSERT_TRUE(r);
        EXPECT_EQ(r->status, a.status) << a.token;
    }
}
