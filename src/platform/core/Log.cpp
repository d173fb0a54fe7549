/*
 * Stores each line whether or not it is echoed, and hands out the unread ones.
 */
#include "platform/core/Log.h"

#include <cstdio>

namespace tw {

void Log::add(std::string_view text, bool problem) {
    if (echo_ && (problem || !echoProblemsOnly_))
        std::fprintf(stderr, "%.*s\n", static_cast<int>(text.size()), text.data());
    lines_.push_back({frame_, std::string(text), problem});
    if (lines_.size() > kCapacity) {
        // At 1001 lines, 501 are dropped and 500 stay. The read position moves along: 700 becomes
        // 199, while 300 becomes 0 because its line is gone.
        std::size_t drop = lines_.size() - kCapacity / 2;
        lines_.erase(lines_.begin(), lines_.begin() + static_cast<std::ptrdiff_t>(drop));
        readPos_ = readPos_ > drop ? readPos_ - drop : 0;
    }
}

std::vector<LogLine> Log::takeNew() {
    std::vector<LogLine> out(lines_.begin() + static_cast<std::ptrdiff_t>(readPos_), lines_.end());
    readPos_ = lines_.size();
    return out;
}

} // namespace tw
