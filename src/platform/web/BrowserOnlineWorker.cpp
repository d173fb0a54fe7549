// The online provider's transport in the browser build: the page has no threads and no sockets of its own,
// so each request goes to the page's fetch (web/online-fetch.js) and its job waits for the answer as a
// suspended coroutine; the page's frames go on meanwhile. Jobs run one after another, as on the desktop
// (desktop/OnlineWorker.cpp), and with the same bounds: the answer's size, a time for its head, each piece
// of its body and the whole request.
#include <emscripten.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <memory>

#include "platform/services/OnlineAnswers.h"
#include "platform/services/OnlineWorker.h"
#include "platform/services/ServiceUrl.h"

namespace httplib {
class Client {};
} // namespace httplib

extern "C" {
void tw_fetch_start(int id, const char* method, const char* url, const char* body, int bodyLength, int gzip,
                    const char* token, int headMs, int readMs, int totalMs, int maxBytes);
void tw_fetch_abort(int id);
}

namespace tw {

const bool OnlineWorker::kMayBeWaitedFor = false;

namespace {

struct Pending {
    OnlineWorker* worker;
    OnlineWorker::Request* request;
};
// The requests under way, by the id the page's side knows them by: an answer for an id no longer here (its
// worker went) is dropped.
std::map<int, Pending> pending;
int nextId = 1;

} // namespace

OnlineWorker::OnlineWorker(const std::string& url, Timeouts timeouts) : timeouts_(timeouts) {
    std::string problem;
    if (const auto parsed = ServiceUrl::parse(url, problem)) base_ = parsed->text();
    else badUrl_ = "the server address " + problem;
}

OnlineWorker::~OnlineWorker() {
    stop_ = true;
    for (auto it = pending.begin(); it != pending.end();) {
        if (it->second.worker == this) {
            tw_fetch_abort(it->first);
            it = pending.erase(it);
        } else {
            ++it;
        }
    }
    // Each coroutine goes before the function that holds its captures.
    for (auto& job : started_) job->task = {};
    started_.clear();
    jobs_.clear();
}

void OnlineWorker::run(std::function<OnlineJob(Session&)> job, std::function<void(const std::string&)> failed) {
    if (stop_) return;
    jobs_.push_back(Job{std::move(job), std::move(failed), {}});
    if (!running_) loop();
}

std::size_t OnlineWorker::busy() const { return jobs_.size() + started_.size(); }

// Starts the next job when none is under way, and goes on while jobs end without waiting for an answer.
void OnlineWorker::loop() {
    running_ = true; // here: inside this loop (a job's answer arriving meanwhile does not start another)
    while (!stop_) {
        if (!started_.empty()) {
            Job& job = *started_.front();
            if (!job.task.done()) break; // it waits for an answer
            report(job);
            job.task = {};
            started_.clear();
        }
        if (jobs_.empty()) break;
        started_.push_back(std::make_unique<Job>(std::move(jobs_.front())));
        jobs_.pop_front();
        Job& job = *started_.front();
        if (const std::string fault = start(job, session_); !fault.empty()) {
            report(job, fault);
            job.task = {};
            started_.clear();
        }
    }
    running_ = false;
}

bool OnlineWorker::Request::await_ready() { return false; }

bool OnlineWorker::Request::await_suspend(coro::coroutine_handle<> job) {
    if (worker.stop_) response = {0, nullptr, "stopped"};
    else if (!worker.badUrl_.empty()) response = {0, nullptr, worker.badUrl_};
    if (!response.error.empty()) return false;
    waiting = job;
    const int reads = readMs > 0 ? readMs : worker.timeouts_.readMs;
    const int total = std::max(worker.timeouts_.totalMs, worker.timeouts_.connectMs + reads);
    const int id = nextId++;
    pending[id] = {&worker, this};
    const std::string url = worker.base_ + path;
    tw_fetch_start(id, method.c_str(), url.c_str(), body.data(), static_cast<int>(body.size()),
                   method == "POST" && body.size() >= kGzipFrom ? 1 : 0, token.c_str(),
                   std::min(total, worker.timeouts_.connectMs + reads), reads, total,
                   static_cast<int>(worker.timeouts_.maxAnswerBytes));
    return true;
}

void OnlineWorker::Request::answered(OnlineResponse r) {
    response = std::move(r);
    OnlineWorker& w = worker;
    const bool inLoop = w.running_;
    waiting.resume(); // the job goes on to its next request or its end
    if (!inLoop) w.loop();
}

} // namespace tw

extern "C" {

// From web/online-fetch.js: the answer of request `id` (status 0: none, `error` says why). Takes the buffers,
// which the page's side allocated.
EMSCRIPTEN_KEEPALIVE void tw_fetch_done(int id, int status, char* body, int length, char* error) {
    const std::unique_ptr<char, decltype(&std::free)> bodyBuffer(body, &std::free), errorBuffer(error, &std::free);
    const auto it = tw::pending.find(id);
    if (it == tw::pending.end()) return;
    tw::OnlineWorker::Request& request = *it->second.request;
    tw::pending.erase(it);
    tw::OnlineResponse r;
    if (status > 0) {
        r.status = status;
        r.body = tw::online::parseAnswer(std::string(body ? body : "", body ? static_cast<std::size_t>(length) : 0));
    } else {
        r.error = error ? error : "no answer";
    }
    request.answered(std::move(r));
}
}
