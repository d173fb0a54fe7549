// The store on a Redis master watched by a Sentinel: it finds the master through Sentinel, waits for the
// replica before a write counts, reads boards on the replica, and follows a failover with nothing
// acknowledged lost.
#include <gtest/gtest.h>

#include <hiredis/hiredis.h>

#include <array>
#include <fstream>

#include "LiveServer.h"

using tw::test::freePort;
using tw::test::spawn;
using tw::test::stopProcess;

namespace {

constexpr const char* kPassword = "sentinel-test-password";

// Runs two Redis servers and one Sentinel as child processes that share a temporary directory.
// Index 0 starts as the master and index 1 as its replica, but an index names a process, not a
// role: after a failover the roles are swapped while ports and files stay with their index.
class SentinelSetup {
public:
    SentinelSetup() {
        char tmpl[] = "/tmp/tw-sentinel-test-XXXXXX";
        dir_ = ::mkdtemp(tmpl);
        ports_ = {freePort(), freePort()};
        sentinelPort_ = freePort();
        startRedis(0, {});
        startRedis(1, {"--replicaof", "127.0.0.1", std::to_string(ports_[0])});
        // Sentinel learns of replicas from the master: start it once the replica is in.
        waitFor([&] { return replicaState() == "connected"; });
        const std::string conf = dir_ + "/sentinel.conf";
        // The quorum of 1 lets this single Sentinel declare the master down on its own. Sentinel
        // and both Redis servers take the same password because the store is given just one.
        std::ofstream(conf) << "bind 127.0.0.1\nport " << sentinelPort_ << "\ndir " << dir_
                            << "\nsentinel monitor tw 127.0.0.1 " << ports_[0] << " 1\n"
                            << "sentinel auth-pass tw " << kPassword << "\nrequirepass " << kPassword << "\n"
                            << "sentinel down-after-milliseconds tw 400\nsentinel failover-timeout tw 2000\n";
        sentinel_ = spawn({"redis-sentinel", conf}, dir_ + "/sentinel.log");
        // Until Sentinel lists the replica it has nothing to promote, so a master killed earlier
        // could not be replaced.
        waitFor([&] {
            tw::server::RedisConnection c("127.0.0.1", sentinelPort_, kPassword, 500);
            return c.command({"SENTINEL", "REPLICAS", "tw"}).r->elements == 1;
        });
    }
    template <class F>
    static void waitFor(F ready) {
        // A hundred tries with 50 ms between them give about 5 s, plus the time the tries take. A
        // StorageError counts as not ready yet, since a process just spawned may not accept
        // connections.
        for (int i = 0; i < 100; ++i) {
            try {
                if (ready()) return;
            } catch (const tw::server::StorageError&) {}
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
    }
    std::string replicaState() const {
        tw::server::RedisConnection c("127.0.0.1", ports_[1], kPassword, 500);
        tw::server::Reply r = c.command({"ROLE"});
        // A replica answers ROLE with five elements, the fourth being the state of its link to the
        // master; a master answers with three. The size check therefore keeps the index in range
        // whichever role the server has.
        return r.r->elements >= 4 ? tw::server::text(r.r->element[3]) : "";
    }
    // The processes are stopped before the directory goes, since they keep their data and logs in
    // it. The error_code overload keeps a failed removal from throwing out of the destructor.
    ~SentinelSetup() {
        stopProcess(sentinel_, SIGKILL);
        for (pid_t& p : redis_) stopProcess(p, SIGKILL);
        std::error_code ec;
        std::filesystem::remove_all(dir_, ec);
    }
    // Port, dump file and append-only directory all follow from `i`, so starting the same index
    // again loads the data it had before. With appendfsync always a write reaches the disk before
    // its reply, and masterauth is set on both servers because either may end up as the replica.
    void startRedis(int i, std::vector<std::string> more) {
        std::vector<std::string> args{"redis-server",
                                      "--bind",
                                      "127.0.0.1",
                                      "--port",
                                      std::to_string(ports_[i]),
                                      "--dir",
                                      dir_,
                                      "--dbfilename",
                                      "r" + std::to_string(i) + ".rdb",
                                      "--appendonly",
                                      "yes",
                                      "--appendfilename",
                                      "r" + std::to_string(i) + ".aof",
                                      "--appenddirname",
                                      "aof" + std::to_string(i),
                                      "--appendfsync",
                                      "always",
                                      "--requirepass",
                                      kPassword,
                                      "--masterauth",
                                      kPassword,
                                      "--repl-diskless-sync-delay",
                                      "0"};
        args.insert(args.end(), more.begin(), more.end());
        // The new pid replaces the old one, so a running process must be stopped through kill()
        // before its index is started again.
        redis_[i] = spawn(args, dir_ + "/redis" + std::to_string(i) + ".log");
    }
    // SIGKILL leaves Redis no moment to save or say goodbye, so Sentinel has to notice the silence
    // by itself.
    void kill(int i) { stopProcess(redis_[i], SIGKILL); }
    // The last lines of each process's log, for a failure's message.
    std::string logs() const {
        std::string out;
        for (const char* name : {"redis0.log", "redis1.log", "sentinel.log"}) {
            std::ifstream in(dir_ + "/" + name);
            std::vector<std::string> lines;
            for (std::string line; std::getline(in, line);) lines.push_back(line);
            out += std::string("\n--- ") + name + "\n";
            // With 40 lines this starts at index 15; with 25 or fewer it starts at 0, as the
            // unsigned subtraction would otherwise wrap around.
            for (std::size_t i = lines.size() > 25 ? lines.size() - 25 : 0; i < lines.size(); ++i)
                out += lines[i] + "\n";
        }
        return out;
    }
    // Only Sentinel's address is given and no Redis port, so the store has to ask for the master
    // by the name that the configuration monitors. One replica to wait for is also the only one
    // there is, so losing it stops writes from counting.
    tw::server::RedisTarget target() const {
        tw::server::RedisTarget t;
        t.sentinels = {{"127.0.0.1", sentinelPort_}};
        t.masterName = "tw";
        t.waitReplicas = 1;
        t.replicaReads = true;
        return t;
    }
    int port(int i) const { return ports_[i]; }
    std::string role(int i) const {
        try {
            tw::server::RedisConnection c("127.0.0.1", ports_[i], kPassword, 500);
            tw::server::Reply r = c.command({"ROLE"});
            return tw::server::text(r.r->element[0]);
        } catch (const tw::server::StorageError&) {
            // A server that can't be reached is an answer here, not an error, so a test can poll
            // through the time it is down.
            return "down";
        }
    }

private:
    std::string dir_;
    std::array<int, 2> ports_{};
    int sentinelPort_ = 0;
    std::array<pid_t, 2> redis_{-1, -1};
    pid_t sentinel_ = -1;
};

// Retries `f` until it stops throwing StorageError, for at most `seconds`; answers whether it did.
template <class F>
bool eventually(double seconds, F f) {
    std::string last;
    const auto until = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < until) {
        try {
            // `f` has to bear being repeated: a write may have landed on the master and still
            // throw because the replica did not confirm it. Exceptions other than StorageError are
            // not retried and leave this function.
            f();
            return true;
        } catch (const tw::server::StorageError& e) {
            last = e.what();
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    }
    ADD_FAILURE() << "still failing: " << last;
    return false;
}

} // namespace

TEST(ServerSentinel, WritesFollowAFailoverAndNothingAcknowledgedIsLost) {
    SentinelSetup cluster;
    tw::server::RedisStore store(cluster.target(), kPassword, 500);
    const std::string first(32, 'a'), second(32, 'b');
    // The replica must be in step before a write can count.
    ASSERT_TRUE(eventually(10, [&] { store.createPlayer(first, "First", "hash", 1); }));
    ASSERT_TRUE(eventually(5, [&] { store.submitBest("CgkI_lb", first, "First", std::nullopt, 7); }));
    // Boards are read on the replica, so an empty answer may only mean lag. Throwing StorageError
    // turns it into another try.
    ASSERT_TRUE(eventually(5, [&] {
        if (store.top("CgkI_lb", 1).size() != 1) throw tw::server::StorageError("not on the replica yet");
    }));

    cluster.kill(0);
    // Sentinel promotes the replica; the old master comes back as the new one's replica, as run-cluster
    // starts it, so writes can count again.
    ASSERT_TRUE(eventually(15, [&] {
        if (cluster.role(1) != "master") throw tw::server::StorageError("no failover yet");
    })) << cluster.logs();
    // The old master returns with its own files but as a replica of index 1. Until it has joined,
    // no write can reach the one replica it needs, hence the retries on the next step.
    cluster.startRedis(0, {"--replicaof", "127.0.0.1", std::to_string(cluster.port(1))});
    ASSERT_TRUE(eventually(15, [&] { store.createPlayer(second, "Second", "hash", 2); })) << cluster.logs();

    EXPECT_TRUE(store.player(first).has_value());
    EXPECT_TRUE(store.player(second).has_value());
    // The score was submitted only before the kill, so finding 7 now shows that it had reached the
    // replica that was promoted.
    EXPECT_EQ(store.best("CgkI_lb", first), 7);
    EXPECT_GT(store.pool().errors(), 0u); // the kill was met, and got over

    // With no replica left to reach, a write is never acknowledged (the client hears 503, not 200).
    cluster.kill(0);
    // Index 0 is the replica by now, so the master still runs and the missing confirmation alone
    // must make the write fail. It is called directly, without retries, because the first failure
    // is the expected result.
    EXPECT_THROW(store.createPlayer(std::string(32, 'c'), "Third", "hash", 3), tw::server::StorageError);
}
