/*
 * Turns script text into a list of checked commands, driven by one table of command names,
 * argument kinds and usages. ScriptReader::read() cuts the text into numbered lines; readLine()
 * takes words from a LineLexer until the command's name is settled, picks its table entry and has
 * the arguments checked one by one. A malformed line throws ScriptError with its number, so the
 * caller gets either the whole list or none. Nothing is run here: apart from key names, which must
 * be known, names and targets are checked for their form only.
 */
#include "app/ScriptReader.h"

#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>

#include "platform/input/Keys.h"

namespace tw {

ScriptError::ScriptError(int line, const std::string& message)
    : InputError("script:" + std::to_string(line) + ": error: " + message), line_(line), message_(message) {}

namespace {

// What one argument must look like.
enum class Arg {
    PositiveNumber, // fps F
    Seconds,        // run S: a number >= 0
    Number,         // axis V
    Count,          // frames N
    Name,           // any word
    Key,            // a key's name (platform/input/Keys.h)
    Target,         // an object
    FieldTarget,    // TARGET:Type.field
    OpTarget,       // TARGET:Type.Operation
    AnyTarget,      // print: either form
    StoreValue,     // put: an integer or a quoted text
    Value,          // set: the rest of the line
    Choice,         // one of Syntax::choices
};

// The words of `usage` after the command's name must line up with `args`, because readLine() names
// a missing argument by its place there.
struct Syntax {
    std::string_view name; // one or more words
    ScriptCommand command;
    std::vector<Arg> args;
    std::string_view usage;
    std::string_view choices = {}; // "ok|fail"
};

// The one table of the language.
const std::vector<Syntax>& syntaxTable() {
    // The order of entries shows only in the usages that commandFamily() lists. findSyntax()
    // prefers the longest name, so "service ad" may stand before or after "service ad result".
    static const std::vector<Syntax> table = {
        {"fps", ScriptCommand::Fps, {Arg::PositiveNumber}, "fps F"},
        {"frames", ScriptCommand::Frames, {Arg::Count}, "frames N"},
        {"run", ScriptCommand::Run, {Arg::Seconds}, "run S"},
        {"click", ScriptCommand::Click, {Arg::Target}, "click TARGET"},
        {"press", ScriptCommand::Press, {Arg::Target}, "press TARGET"},
        {"release", ScriptCommand::Release, {Arg::Target}, "release TARGET"},
        {"key", ScriptCommand::Key, {Arg::Key}, "key KEY"},
        {"keydown", ScriptCommand::KeyDown, {Arg::Key}, "keydown KEY"},
        {"keyup", ScriptCommand::KeyUp, {Arg::Key}, "keyup KEY"},
        {"axis", ScriptCommand::Axis, {Arg::Name, Arg::Number}, "axis NAME V"},
        {"hold", ScriptCommand::Hold, {Arg::Name}, "hold NAME"},
        {"free", ScriptCommand::Free, {Arg::Name}, "free NAME"},
        {"show", ScriptCommand::Show, {Arg::Target}, "show TARGET"},
        {"hide", ScriptCommand::Hide, {Arg::Target}, "hide TARGET"},
        {"destroy", ScriptCommand::Destroy, {Arg::Target}, "destroy TARGET"},
        {"set", ScriptCommand::Set, {Arg::FieldTarget, Arg::Value}, "set TARGET:Type.field VALUE"},
        {"call", ScriptCommand::Call, {Arg::OpTarget}, "call TARGET:Type.Operation"},
        {"put", ScriptCommand::Put, {Arg::Name, Arg::StoreValue}, "put KEY VALUE"},
        {"print", ScriptCommand::Print, {Arg::AnyTarget}, "print TARGET or print TARGET:Type.field"},
        {"store", ScriptCommand::Store, {Arg::Name}, "store KEY"},
        {"timescale", ScriptCommand::Timescale, {}, "timescale"},
        {"volume", ScriptCommand::Volume, {}, "volume"},
        {"objects", ScriptCommand::Objects, {}, "objects"},
        {"count", ScriptCommand::Count, {Arg::Name}, "count NAME"},
        {"log", ScriptCommand::Log, {}, "log"},
        {"service signin", ScriptCommand::ServiceSignIn, {Arg::Choice}, "service signin ok|fail", "ok|fail"},
        {"service network",
         ScriptCommand::ServiceNetwork,
         {Arg::Choice},
         "service network none|carrier|lan",
         "none|carrier|lan"},
        {"service ad result",
         ScriptCommand::ServiceAdResult,
         {Arg::Choice},
         "service ad result finished|skipped|failed",
         "finished|skipped|failed"},
        {"service ad", ScriptCommand::ServiceAdReady, {Arg::Choice}, "service ad ready|notready", "ready|notready"},
        {"service calls", ScriptCommand::ServiceCalls, {}, "service calls"},
        {"screenshot", ScriptCommand::Screenshot, {Arg::Name}, "screenshot PATH"},
        {"quit", ScriptCommand::Quit, {}, "quit"},
    };
    return table;
}

struct Token {
    std::string text;
    // Tells "5" from 5: a quoted word never matches a command's name, a key or a choice, and it
    // makes put's value a text.
    bool quoted = false;
};

// The carriage return counts as a space, so lines that end in \r\n read the same as lines that end
// in \n.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\v' || c == '\f'; }

// Splits one line into words. A word that starts with a double quote is a JSON string and may hold spaces;
// `#` at the start of a word begins a comment.
class LineLexer {
public:
    LineLexer(std::string_view text, int line) : s_(text), line_(line) {}

    // Gives false at the end of the line or at a comment without moving past it, so a further call
    // gives false again.
    bool next(Token& out) {
        skipSpace();
        if (pos_ >= s_.size() || s_[pos_] == '#') return false;
        out = Token{};
        if (s_[pos_] == '"') {
            const std::size_t end = closingQuote(pos_);
            if (end == std::string_view::npos) throw ScriptError(line_, "unterminated quoted text");
            const std::string_view quoted = s_.substr(pos_, end + 1 - pos_);
            try {
                // The slice includes both quotes, which makes it a complete JSON string; the
                // parser resolves its escapes and rejects bad ones.
                out.text = nlohmann::json::parse(quoted).get<std::string>();
            } catch (const nlohmann::json::exception&) {
                throw ScriptError(line_, "bad quoted text " + std::string(quoted));
            }
            out.quoted = true;
            pos_ = end + 1;
            // Without this, "a"b would pass as two words.
            if (pos_ < s_.size() && !isSpace(s_[pos_]))
                throw ScriptError(line_, "a space must follow the closing quote of " + std::string(quoted));
            return true;
        }
        // Inside a plain word, quotes and # are ordinary characters: a#b is one word.
        const std::size_t start = pos_;
        while (pos_ < s_.size() && !isSpace(s_[pos_])) ++pos_;
        out.text = std::string(s_.substr(start, pos_ - start));
        return true;
    }

    // The rest of the line as written, up to a comment, without surrounding spaces. Quoted parts may hold `#`.
    std::string rest() {
        skipSpace();
        // `end` stays just past the last character that is not a space, which drops the blanks
        // before a comment: `1 2  # x` gives `1 2`.
        std::size_t end = pos_;
        bool inQuote = false;
        for (std::size_t i = pos_; i < s_.size(); ++i) {
            const char c = s_[i];
            if (inQuote) {
                // Steps over the escaped character, so that \" does not end the quoted part.
                if (c == '\\') ++i;
                else if (c == '"') inQuote = false;
            } else if (c == '"') {
                inQuote = true;
            } else if (c == '#' && (i == 0 || isSpace(s_[i - 1]))) {
                break;
            }
            // After an escape, i already stands on the escaped character, so `end` covers both.
            if (!isSpace(c)) end = i + 1;
        }
        if (inQuote) throw ScriptError(line_, "unterminated quoted text");
        std::string out(s_.substr(pos_, end > pos_ ? end - pos_ : 0));
        // Marks the line as used up, so the later check for extra words finds none.
        pos_ = s_.size();
        return out;
    }

private:
    void skipSpace() {
        while (pos_ < s_.size() && isSpace(s_[pos_])) ++pos_;
    }
    // Takes the position of the opening quote and gives that of the matching one, or npos when the
    // line ends first. Escaped characters are skipped as in rest().
    std::size_t closingQuote(std::size_t open) const {
        for (std::size_t i = open + 1; i < s_.size(); ++i) {
            if (s_[i] == '\\') ++i;
            else if (s_[i] == '"') return i;
        }
        return std::string_view::npos;
    }

    // A view of the caller's text, which must outlive the lexer.
    std::string_view s_;
    std::size_t pos_ = 0;
    int line_;
};

// The results are views into `name`. Words must be parted by single spaces, since two in a row
// would yield an empty word that no token matches.
std::vector<std::string_view> splitWords(std::string_view name) {
    std::vector<std::string_view> out;
    std::size_t start = 0;
    while (start < name.size()) {
        std::size_t space = name.find(' ', start);
        if (space == std::string_view::npos) space = name.size();
        out.push_back(name.substr(start, space - start));
        start = space + 1;
    }
    return out;
}

bool parseDouble(const std::string& s, double& v) {
    // strtod would accept a leading plus and from_chars would not; refusing it here keeps both
    // branches alike.
    if (s.empty() || s[0] == '+') return false;
    const char* end = s.data() + s.size();
#if defined(__cpp_lib_to_chars)
    // The whole word must be consumed, so "1.5x" fails on p == end. The words "inf" and "nan" do
    // parse, and isfinite turns them away.
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end && std::isfinite(v);
#else
    // A library without from_chars for floating point (the browser build's): strtod, held to the same
    // forms (no leading space, no hexadecimal, nothing out of range).
    const std::size_t at = s[0] == '-' ? 1 : 0;
    if (std::isspace(static_cast<unsigned char>(s[0])) ||
        (s.size() > at + 1 && s[at] == '0' && (s[at + 1] == 'x' || s[at + 1] == 'X')))
        return false;
    char* stop = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // be mistaken for a failure.
    errno = 0;
    v = std::strtod(s.c_str(), &stop);
    return errno != ERANGE && stop == end && std::isfinite(v);
#endif
}

// Gives false for trailing characters and for values beyond 64 bits. `v` may have been written
// even then: "12x" leaves 12 in it.
bool parseInteger(const std::string& s, std::int64_t& v) {
    if (s.empty()) return false;
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end;
}

// Compares whole entries only. For "fail" in "ok|fail" the first pass tests "ok", start moves to
// 3, and the second pass tests "fail" up to the end of the list; "fai" matches neither.
bool isChoice(std::string_view choices, std::string_view word) {
    std::size_t start = 0;
    while (start <= choices.size()) {
        std::size_t bar = choices.find('|', start);
        if (bar == std::string_view::npos) bar = choices.size();
        if (choices.substr(start, bar - start) == word) return true;
        start = bar + 1;
    }
    return false;
}

// "/A/B", "A/B" or "B": names separated by single slashes.
bool validPath(std::string_view path) {
    if (path.empty() || path == "/") return false;
    std::string_view body = path[0] == '/' ? path.substr(1) : path;
    // Refuses "//A", whose body still starts with a slash, and "A/", which ends in an empty name.
    if (body.empty() || body.front() == '/' || body.back() == '/') return false;
    return body.find("//") == std::string_view::npos;
}

// TARGET or TARGET:Type.member; `needMember` says which form is required (both when not set).
ScriptTarget parseTarget(const Syntax& syn, const std::string& text, int line, int needMember) {
    // needMember is 1 to demand a member, 0 to forbid one and -1 to accept both forms.
    ScriptTarget t;
    t.text = text;
    // Splits at the last colon and then at the first dot after it, so "A:B:T.f.g" gives the path
    // "A:B", the type "T" and the member "f.g".
    const std::size_t colon = text.rfind(':');
    if (colon == std::string::npos) {
        t.path = text;
    } else {
        t.path = text.substr(0, colon);
        const std::string member = text.substr(colon + 1);
        const std::size_t dot = member.find('.');
        if (dot == std::string::npos || dot == 0 || dot + 1 == member.size())
            throw ScriptError(line, std::string(syn.name) + ": '" + text + "' must end in :Type." +
                                        (syn.command == ScriptCommand::Call ? "Operation" : "field"));
        t.type = member.substr(0, dot);
        t.member = member.substr(dot + 1);
    }
    if (!validPath(t.path)) throw ScriptError(line, std::string(syn.name) + ": '" + text + "' is not a valid target");
    if (needMember == 1 && !t.hasMember())
        throw ScriptError(line, std::string(syn.name) + ": '" + text + "' needs " +
                                    (syn.command == ScriptCommand::Call ? ":Type.Operation" : ":Type.field") +
                                    " (usage: " + std::string(syn.usage) + ")");
    if (needMember == 0 && t.hasMember())
        throw ScriptError(line, std::string(syn.name) + ": '" + text +
                                    "' must be a bare object (usage: " + std::string(syn.usage) + ")");
    return t;
}

// Picks the table entry whose words match the most leading words of the line.
const Syntax* findSyntax(const std::vector<Token>& head, std::size_t& wordsUsed) {
    const Syntax* best = nullptr;
    wordsUsed = 0;
    for (const Syntax& syn : syntaxTable()) {
        const auto words = splitWords(syn.name);
        // Skips names longer than the words at hand and names no longer than the best match so
        // far. For "service ad ready", "service ad" wins with two words used, which leaves "ready"
        // as an argument.
        if (words.size() > head.size() || words.size() <= wordsUsed) continue;
        bool match = true;
        for (std::size_t i = 0; i < words.size() && match; ++i) match = !head[i].quoted && head[i].text == words[i];
        if (match) {
            best = &syn;
            wordsUsed = words.size();
        }
    }
    return best;
}

// True when some command's name starts with these words and has more of them.
bool nameContinues(const std::vector<Token>& head) {
    // "service" and "service ad" both continue, the latter because of "service ad result";
    // "service ad ready" does not, and this stops the reading in readLine().
    for (const Syntax& syn : syntaxTable()) {
        const auto words = splitWords(syn.name);
        if (words.size() <= head.size()) continue;
        bool match = true;
        for (std::size_t i = 0; i < head.size() && match; ++i) match = !head[i].quoted && head[i].text == words[i];
        if (match) return true;
    }
    return false;
}

// Joins the usages of the commands that share this first word, for the error message. The result
// is empty when no command starts with it.
std::string commandFamily(std::string_view first) {
    std::string out;
    for (const Syntax& syn : syntaxTable())
        if (splitWords(syn.name)[0] == first) out += (out.empty() ? "" : ", ") + std::string(syn.usage);
    return out;
}

// Checks one word against its kind and stores it in the matching part of `out`: number, integer,
// words or target. A word that does not fit throws, with the command's name in front.
void readArgument(const Syntax& syn, Arg arg, const Token& tok, int line, ScriptLine& out) {
    const std::string cmd(syn.name);
    switch (arg) {
    case Arg::PositiveNumber:
        if (!parseDouble(tok.text, out.number) || out.number <= 0)
            throw ScriptError(line, cmd + ": '" + tok.text + "' is not a number above 0");
        return;
    case Arg::Seconds:
        if (!parseDouble(tok.text, out.number) || out.number < 0)
            throw ScriptError(line, cmd + ": '" + tok.text + "' is not a number of seconds (0 or more)");
        return;
    case Arg::Number:
        if (!parseDouble(tok.text, out.number)) throw ScriptError(line, cmd + ": '" + tok.text + "' is not a number");
        return;
    case Arg::Count:
        if (!parseInteger(tok.text, out.integer) || out.integer < 0 || out.integer > ScriptReader::kMaxFrames)
            throw ScriptError(line, cmd + ": '" + tok.text + "' is not a whole number from 0 to " +
                                        std::to_string(ScriptReader::kMaxFrames));
        return;
    case Arg::Name:
        // Only a quoted "" can get here empty, since a plain word has at least one character.
        if (tok.text.empty()) throw ScriptError(line, cmd + ": empty name");
        out.words.push_back(tok.text);
        return;
    case Arg::Key:
        if (tok.quoted) throw ScriptError(line, cmd + ": a key's name is written without quotes");
        if (keyCode(tok.text) == SDL_SCANCODE_UNKNOWN)
            throw ScriptError(line, cmd + ": '" + tok.text + "' is not a key (keys: " + keyNames() + ")");
        out.words.push_back(tok.text);
        return;
    case Arg::Target: out.target = parseTarget(syn, tok.text, line, 0); return;
    case Arg::FieldTarget:
    case Arg::OpTarget: out.target = parseTarget(syn, tok.text, line, 1); return;
    case Arg::AnyTarget: out.target = parseTarget(syn, tok.text, line, -1); return;
    case Arg::StoreValue:
        // The quotes decide the type: put K "5" stores a text and put K 5 an integer.
        if (tok.quoted) {
            out.text = true;
            out.words.push_back(tok.text);
            return;
        }
        if (!parseInteger(tok.text, out.integer))
            throw ScriptError(line, cmd + ": '" + tok.text + "' is neither an integer nor a quoted text");
        // Parsing covers 64 bits, so 2147483648 gets this far and is refused here with a message
        // of its own.
        if (out.integer < std::numeric_limits<std::int32_t>::min() ||
            out.integer > std::numeric_limits<std::int32_t>::max())
            throw ScriptError(line, cmd + ": '" + tok.text + "' is out of the 32-bit integer range");
        out.words.push_back(tok.text);
        return;
    case Arg::Choice:
        if (tok.quoted || !isChoice(syn.choices, tok.text))
            throw ScriptError(line, cmd + ": '" + tok.text + "' is not one of " + std::string(syn.choices));
        out.words.push_back(tok.text);
        return;
    case Arg::Value: return; // read from the rest of the line by the caller
    }
}

} // namespace

// Gives false for a blank line or one with only a comment. `out` is reset first, so nothing from
// an earlier line stays in it.
bool ScriptReader::readLine(std::string_view text, int line, ScriptLine& out) {
    out = ScriptLine{};
    out.line = line;
    LineLexer lexer(text, line);
    // As many leading words as a command's name may need ("service ad result"), and no more: the words
    // after the name are arguments, and set's value is raw text.
    std::vector<Token> head;
    Token tok;
    // The word that settles the name is kept in `head` too. "service ad ready" reads all three
    // words, while "set" stops after one and leaves its target and value in the lexer.
    while (lexer.next(tok)) {
        head.push_back(tok);
        if (!nameContinues(head)) break;
    }
    if (head.empty()) return false;

    std::size_t used = 0;
    const Syntax* syn = findSyntax(head, used);
    if (!syn) {
        // A one-word command has already matched by now, so a family is found only for a first
        // word that needs more words after it, as "service" does.
        const std::string family = head[0].quoted ? "" : commandFamily(head[0].text);
        if (!family.empty()) {
            const std::string got = head.size() > 1 ? "'" + head[1].text + "'" : "nothing";
            throw ScriptError(line, head[0].text + ": unknown form, got " + got + " (usage: " + family + ")");
        }
        throw ScriptError(line, "unknown command '" + head[0].text + "'");
    }
    out.command = syn->command;

    // Arguments: the words read past the command's name (an argument of a shorter command), then the rest.
    std::vector<Token> pending(head.begin() + static_cast<std::ptrdiff_t>(used), head.end());
    std::size_t next = 0;
    // Hands out the words already read before asking the lexer for more, which keeps the arguments
    // in the order of the line.
    auto take = [&](Token& t) {
        if (next < pending.size()) {
            t = pending[next++];
            return true;
        }
        return lexer.next(t);
    };
    const std::string cmd(syn->name);
    const std::string usage = " (usage: " + std::string(syn->usage) + ")";
    const auto usageWords = splitWords(syn->usage);
    const std::size_t nameWords = splitWords(syn->name).size();
    for (std::size_t i = 0; i < syn->args.size(); ++i) {
        const Arg arg = syn->args[i];
        // rest() reads from the lexer alone and takes the whole remainder. A Value must therefore
        // be the last argument, and no words may still wait in `pending` when it is reached.
        if (arg == Arg::Value) {
            std::string value = lexer.rest();
            if (value.empty()) throw ScriptError(line, cmd + ": missing VALUE" + usage);
            out.words.push_back(std::move(value));
            continue;
        }
        Token a;
        if (!take(a)) {
            // For "axis NAME" without its number, nameWords and i are both 1, so the third usage
            // word is picked and the message says "missing V".
            const std::string what =
                nameWords + i < usageWords.size() ? std::string(usageWords[nameWords + i]) : "an argument";
            throw ScriptError(line, cmd + ": missing " + what + usage);
        }
        readArgument(*syn, arg, a, line, out);
    }
    Token extra;
    // Catches words beyond the last argument, including those after a command that takes none,
    // such as "quit now".
    if (take(extra)) throw ScriptError(line, cmd + ": unexpected '" + extra.text + "'" + usage);
    return true;
}

std::vector<ScriptLine> ScriptReader::read(std::string_view text) {
    std::vector<ScriptLine> out;
    int line = 0;
    std::size_t start = 0;
    // A newline at the very end starts no further line, and empty text gives an empty list.
    while (start < text.size()) {
        std::size_t nl = text.find('\n', start);
        if (nl == std::string_view::npos) nl = text.size();
        // Blank and comment lines are counted as well, so the numbers in errors match the script
        // as seen in an editor, starting at 1.
        ++line;
        ScriptLine parsed;
        if (readLine(text.substr(start, nl - start), line, parsed)) out.push_back(std::move(parsed));
        start = nl + 1;
    }
    return out;
}

} // namespace tw
