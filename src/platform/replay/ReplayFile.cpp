/*
 * Converts a Replay to its line-based text and back, and computes the scene digest stored in it.
 * writeReplay() checks names and frame shapes while it appends records in a fixed order; Reader
 * takes the text apart in that same order, one line at a time, and stops at the first problem with
 * a DataError. Frames are stored with a repeat count, so the frame total is a sum over frames, not
 * the size of the list. That total is written in the last record and compared on reading.
 */
#include "platform/replay/ReplayFile.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/core/Fnv.h"
#include "platform/data/SceneLoader.h"

namespace tw {

namespace {

// A float widens to double without loss and %a prints the double's exact binary value, so strtod
// in number() and the cast back to float restore the same bits.
std::string hexFloat(double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%a", v);
    return buf;
}

const char* kindWord(ReplayPointer::Kind k) {
    switch (k) {
    case ReplayPointer::Kind::Down: return "down";
    case ReplayPointer::Kind::Move: return "move";
    case ReplayPointer::Kind::Up: return "up";
    }
    return "down";
}

// Names are written as bare words between spaces, so an empty name or one with a space or line
// break would shift the words after it or split the record.
void checkName(const std::string& name) {
    if (name.empty()) throw std::invalid_argument("replay: an input name is empty");
    if (name.size() > Replay::kMaxNameBytes) throw std::invalid_argument("replay: a name is too long");
    for (char c : name)
        if (c == ' ' || c == '\t' || c == '\n' || c == '\r')
            throw std::invalid_argument("replay: input name '" + name + "' holds white space");
}

// Applies the same length and alphabet as Reader::token(), and returns its argument so that the
// check can sit inside the concatenation.
const std::string& checkedToken(const std::string& t) {
    if (t.size() > 128) throw std::invalid_argument("replay: a ticket or player is longer than 128 characters");
    for (char c : t)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
            throw std::invalid_argument("replay: ticket or player '" + t + "' holds '" + c + "'");
    return t;
}

// Splits a line at single spaces; an empty word (two spaces, a trailing space) is kept and refused later.
std::vector<std::string_view> words(std::string_view line) {
    // The result has at least one element even for an empty line, which is why callers may read
    // w[0] unchecked. "a  b" gives "a", "" and "b". The views point into the replay text and are
    // valid only as long as it is.
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (true) {
        const std::size_t sp = line.find(' ', start);
        out.push_back(line.substr(start, sp == std::string_view::npos ? std::string_view::npos : sp - start));
        if (sp == std::string_view::npos) break;
        start = sp + 1;
    }
    return out;
}

// Makes a single pass over the text. Both the name and the text are held by reference, so they
// must outlive the reader; readReplay() uses it within one expression.
class Reader {
public:
    Reader(const std::string& name, std::string_view text) : name_(name), text_(text) {}

    Replay read() {
        Replay r;
        expectHeader();
        r.physics = static_cast<int>(integer(field("physics", 1)[1], 0, 1000000, "physics version"));
        // Checked before the later records are parsed, so a replay from another physics version
        // gets this message and not some later parse error.
        if (r.physics != kPhysicsVersion)
            fail("recorded on physics version " + std::to_string(r.physics) + "; this build has physics version " +
                 std::to_string(kPhysicsVersion));
        r.seed = static_cast<std::uint32_t>(integer(field("seed", 1)[1], 0, 4294967295LL, "seed"));
        r.platform = plainName(field("platform", 1)[1]);
        if (!knownPlatform(r.platform)) {
            std::string known;
            for (std::string_view p : kPlatformNames) known += (known.empty() ? "" : ", ") + std::string(p);
            fail("unknown platform '" + shown(r.platform) + "' (the platforms are " + known + ")");
        }
        r.sceneDigest = digest(field("scene", 1)[1]);
        // From here w holds one line read ahead. Each optional record is recognised by its first
        // word and replaced by the next line; a line that matches none falls through to keyed(),
        // which insists on "axes". Ticket, player and start values are therefore accepted only in
        // this order.
        auto w = next("axes");
        if (w[0] == "ticket") {
            r.ticket = token(w, "ticket");
            w = next("axes");
        }
        if (w[0] == "player") {
            r.player = token(w, "player");
            w = next("axes");
        }
        while (w[0] == "start") {
            // Tested before the new value is parsed: the 64th start value is accepted and the 65th
            // refused.
            if (r.start.size() == Replay::kMaxStartValues)
                fail("more than " + std::to_string(Replay::kMaxStartValues) + " start values");
            ReplayStartValue v = startValue();
            for (const auto& earlier : r.start)
                if (earlier.key == v.key) fail("start value '" + v.key + "' given twice");
            r.start.push_back(std::move(v));
            w = next("axes");
        }
        r.axisNames = names(keyed(w, "axes", -1));
        r.buttonNames = names(field("buttons", -1));
        // Counts played frames, not records: a frame, "repeat 59" and another frame make 61, the
        // number the end record must give.
        std::int64_t total = 0;
        while (true) {
            const auto w = next("a frame, a pointer event, a repeat or the end");
            if (w[0] == "frame") {
                r.frames.push_back(frame(w, r));
                total = add(total, 1);
            } else if (w[0] == "pointer") {
                if (r.frames.empty()) fail("a pointer event before the first frame");
                // Repeated frames carry no pointer events, so a frame's events have to come before
                // its repeat, as writeReplay() puts them.
                if (r.frames.back().repeat > 0) fail("a pointer event after a repeat belongs to no frame");
                r.frames.back().pointer.push_back(pointer(w));
            } else if (w[0] == "repeat") {
                if (r.frames.empty()) fail("a repeat before the first frame");
                if (w.size() != 2) fail("expected 'repeat N'");
                const std::int64_t n = integer(w[1], 1, Replay::kMaxFrames, "repeat count");
                // Successive repeat records add up: "repeat 2" followed by "repeat 3" leaves a
                // count of 5. Both this count and the total pass through add(), which enforces the
                // frame limit.
                r.frames.back().repeat = add(r.frames.back().repeat, n);
                total = add(total, n);
            } else if (w[0] == "end") {
                if (w.size() != 2) fail("expected 'end FRAMES'");
                const std::int64_t n = integer(w[1], 0, Replay::kMaxFrames, "frame count");
                if (n != total)
                    fail("the end says " + std::to_string(n) + " frames, the file holds " + std::to_string(total));
                break;
            } else {
                fail("unknown record '" + std::string(w[0]) + "'");
            }
        }
        if (pos_ < text_.size()) {
            // Reads the extra line only to move line_ onto it, so that the message names the right
            // line. A single line break after the end record is not extra text, but a blank line
            // after it is.
            nextLine();
            fail("text after the end");
        }
        return r;
    }

private:
    // Being noreturn, it lets callers use it as the last word on a bad value, with no dummy return
    // after it.
    [[noreturn]] void fail(const std::string& problem) const {
        throw DataError(name_ + ": line " + std::to_string(line_) + ": " + problem);
    }

    std::string_view nextLine() {
        if (pos_ >= text_.size()) fail("the file ends early");
        ++line_;
        std::size_t nl = text_.find('\n', pos_);
        if (nl == std::string_view::npos) nl = text_.size();
        std::string_view l = text_.substr(pos_, nl - pos_);
        // When the last line has no line break, this lands one past the end of the text; the end
        // tests therefore compare with < and >=, not with equality.
        pos_ = nl + 1;
        // Accepts files with CRLF line ends; just one carriage return is removed, so a second one
        // stays in the line.
        if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
        lastLine_ = l;
        return l;
    }

    std::vector<std::string_view> next(const char* expected) {
        if (pos_ >= text_.size()) {
            // Counts the line that should have been there, so the message points just past the
            // last one read.
            ++line_;
            fail(std::string("the file ends early: expected ") + expected);
        }
        auto w = words(nextLine());
        if (w[0] == "start") return w; // its text may hold spaces: read from the line itself
        for (auto word : w)
            if (word.empty()) fail("words are separated by one space");
        return w;
    }

    void expectHeader() {
        const std::string expected = "tumbleway-replay " + std::to_string(Replay::kVersion);
        const auto w = next("the header");
        if (w.size() != 2 || w[0] != "tumbleway-replay") fail("not a replay file (expected '" + expected + "')");
        if (w[1] == std::to_string(Replay::kVersion)) return;
        // A second word that is not a plain number of up to nine digits means this is no replay at
        // all; a different number is reported as another version instead.
        if (w[1].size() > 9 || w[1].find_first_not_of("0123456789") != std::string_view::npos)
            fail("not a replay file (expected '" + expected + "')");
        throw DataError(name_ + " is a version-" + std::string(w[1]) + " replay; this build plays version " +
                        std::to_string(Replay::kVersion));
    }

    // A line "KEY ..." with `count` words after the key (-1: any number).
    std::vector<std::string_view> field(const char* key, int count) { return keyed(next(key), key, count); }
    // Checks the key and, unless count is negative, the number of words, then hands the words
    // back. After a call with count 1, indexing [1] is valid.
    std::vector<std::string_view> keyed(std::vector<std::string_view> w, const char* key, int count) {
        if (w[0] != key) fail(std::string("expected '") + key + "', found '" + std::string(w[0]) + "'");
        if (count >= 0 && static_cast<int>(w.size()) != count + 1)
            fail(std::string("'") + key + "' takes " + std::to_string(count) + " value");
        return w;
    }

    // A ticket or a player: one word of at most 128 letters, digits, '-' or '_'.
    std::string token(const std::vector<std::string_view>& w, const char* key) {
        // Called for its checks alone: it guarantees that w[1] exists.
        keyed(w, key, 1);
        const std::string_view t = w[1];
        if (t.size() > 128) fail(std::string("the ") + key + " is longer than 128 characters");
        for (char c : t)
            if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_')
                fail(std::string("the ") + key + " holds '" + c + "' (letters, digits, '-' and '_' only)");
        return std::string(t);
    }

    // "start KEY VALUE": VALUE an integer, or a text as a JSON string (which may hold spaces).
    ReplayStartValue startValue() {
        const std::string_view line = lastLine_;
        // 6 is the length of "start ". In "start gold 1200" the search finds the space at 10, so
        // the key is the 4 characters from 6 and the value begins at 11. A space found at 6 itself
        // means an empty key.
        const std::size_t afterKey = line.find(' ', 6);
        if (line.size() < 7 || afterKey == std::string_view::npos || afterKey == 6) fail("expected 'start KEY VALUE'");
        ReplayStartValue v;
        v.key = plainName(line.substr(6, afterKey - 6));
        const std::string_view value = line.substr(afterKey + 1);
        if (!value.empty() && value[0] == '"') {
            nlohmann::json text;
            try {
                // The whole rest of the line must be one JSON value; anything after the closing
                // quote makes the parse throw.
                text = nlohmann::json::parse(value);
            } catch (const nlohmann::json::exception&) {
                fail("bad start text " + std::string(value));
            }
            if (!text.is_string()) fail("bad start text " + std::string(value));
            v.value = text.get<std::string>();
            return v;
        }
        // integer() takes digits only, so the sign is split off first. The magnitude may reach
        // 2147483648 because -2147483648 fits in 32 bits; the next check refuses that magnitude
        // without a minus sign.
        const bool negative = !value.empty() && value[0] == '-';
        const std::int64_t magnitude = integer(negative ? value.substr(1) : value, 0, 2147483648LL, "start value");
        if (!negative && magnitude > 2147483647LL) fail("start value " + std::string(value) + " is out of range");
        v.value = static_cast<std::int32_t>(negative ? -magnitude : magnitude);
        return v;
    }

    std::vector<std::string> names(const std::vector<std::string_view>& w) {
        std::vector<std::string> out;
        // Starts at 1 to skip the key. A line with the key alone gives an empty list, which is
        // valid.
        for (std::size_t i = 1; i < w.size(); ++i) out.push_back(plainName(w[i]));
        if (out.size() > 64) fail("more than 64 input names");
        return out;
    }

    // The writer's rule for names: no white space.
    std::string plainName(std::string_view text) {
        // Spaces and line breaks are not searched for: the text was already cut at those.
        if (text.find_first_of("\t\r\v\f") != std::string_view::npos)
            fail("name '" + shown(text) + "' holds white space");
        if (text.size() > Replay::kMaxNameBytes)
            fail("a name longer than " + std::to_string(Replay::kMaxNameBytes) + " bytes ('" + shown(text) + "')");
        return std::string(text);
    }

    // Some of a text from the file, for a message: at most 40 bytes, control characters as '?'.
    static std::string shown(std::string_view text) {
        std::string out(text.substr(0, 40));
        for (char& c : out)
            if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) c = '?';
        return text.size() > 40 ? out + "..." : out;
    }

    // `hi` is at most a few billion: every bound of the format is.
    std::int64_t integer(std::string_view text, std::int64_t lo, std::int64_t hi, const char* what) {
        // The loop checks the characters after the value has passed hi as well, so "99999999x" is
        // reported as bad and not as out of range. Leading zeros are accepted within the 19
        // characters.
        if (text.empty() || text.size() > 19) fail(std::string("bad ") + what + " '" + std::string(text) + "'");
        std::int64_t v = 0;
        for (char c : text) {
            if (c < '0' || c > '9') fail(std::string("bad ") + what + " '" + std::string(text) + "'");
            if (v <= hi) v = v * 10 + (c - '0'); // once past hi it stays past it, and never overflows
        }
        if (v < lo || v > hi)
            fail(std::string(what) + " " + std::string(text) + " is out of range " + std::to_string(lo) + ".." +
                 std::to_string(hi));
        return v;
    }

    std::uint64_t digest(std::string_view text) {
        // Sixteen digits of 4 bits fill the 64-bit value exactly, so the loop cannot overflow.
        // Only lowercase letters are taken, which is how digestText() writes them.
        if (text.size() != 16) fail("the scene digest is 16 hexadecimal digits");
        std::uint64_t v = 0;
        for (char c : text) {
            int d = c >= '0' && c <= '9' ? c - '0' : c >= 'a' && c <= 'f' ? c - 'a' + 10 : -1;
            if (d < 0) fail("the scene digest is 16 hexadecimal digits");
            v = v * 16 + static_cast<std::uint64_t>(d);
        }
        return v;
    }

    double number(std::string_view text, const char* what) {
        // strtod needs a terminated string, and the view ends in the middle of the text, hence the
        // copy.
        const std::string s(text);
        char* end = nullptr;
        // strtod sets errno on a range error but does not clear it on success, so an old ERANGE
        // would refuse a good number. The checks below also refuse trailing characters, and the
        // infinities and NaN that strtod itself accepts.
        errno = 0;
        const double v = std::strtod(s.c_str(), &end);
        if (s.empty() || end != s.c_str() + s.size() || !std::isfinite(v) || errno == ERANGE)
            fail(std::string("bad ") + what + " '" + s + "'");
        return v;
    }

    ReplayFrame frame(const std::vector<std::string_view>& w, const Replay& r) {
        // The 3 stands for the word "frame", the seconds and the buttons: with two axes a frame
        // has 5 words. This makes the indexing below valid and w.back() the button word.
        if (w.size() != 3 + r.axisNames.size())
            fail("a frame holds its seconds, " + std::to_string(r.axisNames.size()) + " axis values and the buttons");
        ReplayFrame f;
        f.seconds = number(w[1], "frame seconds");
        if (f.seconds < 0 || f.seconds > 3600) fail("frame seconds out of range 0..3600");
        for (std::size_t i = 0; i < r.axisNames.size(); ++i) {
            const double v = number(w[2 + i], "axis value");
            if (v < -1 || v > 1) fail("axis value out of range -1..1");
            f.axes.push_back(static_cast<float>(v));
        }
        const std::string_view bits = w.back();
        // Without buttons the word is "-", because an empty word would be refused by next().
        if (r.buttonNames.empty() ? bits != "-" : bits.size() != r.buttonNames.size())
            fail("the buttons are one 0 or 1 for each of the " + std::to_string(r.buttonNames.size()) +
                 " names ('-' for none)");
        if (!r.buttonNames.empty())
            for (char c : bits) {
                if (c != '0' && c != '1') fail("the buttons are one 0 or 1 for each name");
                f.buttons.push_back(c == '1');
            }
        return f;
    }

    ReplayPointer pointer(const std::vector<std::string_view>& w) {
        if (w.size() != 4 && w.size() != 5) fail("expected 'pointer down|move|up X Y [POINTER]'");
        ReplayPointer p;
        if (w[1] == "down") p.kind = ReplayPointer::Kind::Down;
        else if (w[1] == "move") p.kind = ReplayPointer::Kind::Move;
        else if (w[1] == "up") p.kind = ReplayPointer::Kind::Up;
        else fail("unknown pointer event '" + std::string(w[1]) + "'");
        const double x = number(w[2], "pointer x"), y = number(w[3], "pointer y");
        if (std::fabs(x) > 1e9 || std::fabs(y) > 1e9) fail("pointer position out of range");
        p.position = {static_cast<float>(x), static_cast<float>(y)};
        // Without a fifth word the pointer stays 0. An explicit 0 is refused, as writeReplay()
        // leaves it out, so pointer 0 has one spelling only.
        if (w.size() == 5) {
            const auto& word = w[4];
            int id = 0;
            const auto [end, ec] = std::from_chars(word.data(), word.data() + word.size(), id);
            // ec catches a word that is no number or does not fit an int; the end comparison
            // catches leftovers, as in "2x".
            if (ec != std::errc() || end != word.data() + word.size() || id < 1 || id > ReplayPointer::kMaxPointer)
                fail("the pointer is a whole number from 1 to " + std::to_string(ReplayPointer::kMaxPointer) +
                     ", not '" + std::string(word) + "'");
            p.pointer = id;
        }
        return p;
    }

    std::int64_t add(std::int64_t a, std::int64_t b) {
        // Compares by subtraction, so a sum of exactly kMaxFrames passes and one more fails.
        if (a > Replay::kMaxFrames - b) fail("more than " + std::to_string(Replay::kMaxFrames) + " frames");
        return a + b;
    }

    const std::string& name_;
    std::string_view text_;
    std::size_t pos_ = 0;
    int line_ = 0;
    // The last line as a whole, for startValue(): a quoted text may hold spaces at which words()
    // would have split it.
    std::string_view lastLine_;
};

} // namespace

std::int64_t Replay::frameCount() const {
    std::int64_t n = 0;
    // Each stored frame stands for itself plus its repeats.
    for (const auto& f : frames) n += 1 + f.repeat;
    return n;
}

Replay Replay::firstFrames(std::int64_t count) const {
    Replay kept = *this;
    kept.frames.clear();
    std::int64_t n = 0;
    for (ReplayFrame f : frames) {
        if (n >= count) break;
        // Cuts the frame in which the limit falls. With count 10 and a first frame repeated 59
        // times, repeat becomes 9, n becomes 10 and the loop ends. The frame's pointer events are
        // kept, since they belong to its first playing. A count of 0 or less keeps no frames.
        f.repeat = std::min<std::int64_t>(f.repeat, count - n - 1);
        n += f.repeat + 1;
        kept.frames.push_back(std::move(f));
    }
    return kept;
}

// The order of the records must stay in step with Reader::read(), which accepts no other. A failed
// check throws, and the text built so far is dropped.
std::string writeReplay(const Replay& r) {
    for (const auto& n : r.axisNames) checkName(n);
    for (const auto& n : r.buttonNames) checkName(n);
    checkName(r.platform);
    std::string out = "tumbleway-replay " + std::to_string(Replay::kVersion) + "\n";
    out += "physics " + std::to_string(r.physics) + "\n";
    out += "seed " + std::to_string(r.seed) + "\n";
    out += "platform " + r.platform + "\n";
    out += "scene " + digestText(r.sceneDigest) + "\n";
    if (!r.ticket.empty()) out += "ticket " + checkedToken(r.ticket) + "\n";
    if (!r.player.empty()) out += "player " + checkedToken(r.player) + "\n";
    if (r.start.size() > Replay::kMaxStartValues) throw std::invalid_argument("replay: too many start values");
    for (const auto& v : r.start) {
        checkName(v.key);
        out += "start " + v.key + " ";
        // A text is dumped as JSON with everything outside ASCII escaped. Line breaks are escaped
        // too, so the value stays on its line, and invalid UTF-8 is replaced where the default
        // handler would throw.
        if (const auto* n = std::get_if<std::int32_t>(&v.value)) out += std::to_string(*n);
        else
            out += nlohmann::json(std::get<std::string>(v.value))
                       .dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
        out += "\n";
    }
    out += "axes";
    for (const auto& n : r.axisNames) out += " " + n;
    out += "\nbuttons";
    for (const auto& n : r.buttonNames) out += " " + n;
    out += "\n";
    for (const auto& f : r.frames) {
        // The reader works out the number of words in a frame from the names, so a frame of
        // another shape could not be read back.
        if (f.axes.size() != r.axisNames.size() || f.buttons.size() != r.buttonNames.size())
            throw std::invalid_argument("replay: a frame's values do not match the input names");
        out += "frame " + hexFloat(f.seconds);
        for (float a : f.axes) out += " " + hexFloat(a);
        out += " ";
        if (f.buttons.empty()) out += "-";
        for (bool b : f.buttons) out += b ? '1' : '0';
        out += "\n";
        for (const auto& p : f.pointer)
            out += std::string("pointer ") + kindWord(p.kind) + " " + hexFloat(p.position.x) + " " +
                   hexFloat(p.position.y) + (p.pointer != 0 ? " " + std::to_string(p.pointer) : "") + "\n";
        // Written after the pointer events, because the reader refuses a pointer event that
        // follows a repeat.
        if (f.repeat > 0) out += "repeat " + std::to_string(f.repeat) + "\n";
    }
    out += "end " + std::to_string(r.frameCount()) + "\n";
    return out;
}

Replay readReplay(const std::string& name, std::string_view text) { return Reader(name, text).read(); }

// Feeds each file's name and its serialised content to the hash, in the order the document lists
// them.
std::uint64_t sceneDigest(const SceneDocument& document) {
    Fnv h;
    auto mix = [&h](std::string_view s) {
        h.text(s);
        // Marks where each string ends; without it "ab" then "c" would feed the same bytes as "a"
        // then "bc". The byte 0xff does not occur in valid UTF-8.
        h.byte(0xff);
    };
    for (const auto& f : document.files) {
        mix(f.name);
        mix(f.root.dump());
    }
    return h.value();
}

std::string digestText(std::uint64_t digest) {
    // Sixteen digits and the terminator. The zero padding matters, as the reader insists on 16
    // digits: 255 becomes "00000000000000ff".
    char buf[17];
    std::snprintf(buf, sizeof buf, "%016llx", static_cast<unsigned long long>(digest));
    return buf;
}

} // namespace tw
