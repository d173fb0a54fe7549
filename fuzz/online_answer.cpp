// The game-services server's answers from untrusted bytes: whatever arrives, every reader of an answer keeps
// to its limits (names cut and printable, lists cut, numbers in range) and never crashes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "platform/services/OnlineAnswers.h"

namespace {

// A text of at most `max` code points of the original (an escaped control character is written as up to four,
// plus the mark of a cut) without a control character.
void checkPrintable(const std::string& s, std::size_t max) {
    std::size_t points = 0;
    for (unsigned char c : s) {
        if (c < 0x20 || c == 0x7F) std::abort();
        if ((c & 0xC0) != 0x80) ++points;
    }
    if (points > 4 * max + 1) std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    checkPrintable(tw::online::printable(bytes, tw::online::kMaxNameCodePoints), tw::online::kMaxNameCodePoints);
    const nlohmann::json body = tw::online::parseAnswer(bytes);
    for (bool withToken : {false, true})
        if (const auto player = tw::online::playerAnswer(body, withToken)) {
            checkPrintable(player->name, tw::online::kMaxNameCodePoints);
            if (player->id.empty() || player->id.size() > tw::online::kMaxIdBytes) std::abort();
        }
    if (const auto best = tw::online::bestAnswer(body); best && (*best < 0 || *best > tw::online::kMaxScore))
        std::abort();
    if (const auto progress = tw::online::progressAnswer(body); progress && !(*progress >= 0 && *progress <= 100))
        std::abort();
    if (const auto board = tw::online::boardEntries(body, "me")) {
        if (board->size() > tw::online::kMaxListEntries) std::abort();
        for (const auto& e : *board) checkPrintable(e.line, 200);
    }
    checkPrintable(tw::online::placeText(body), 40);
    return 0;
}
