/*
 * Feeds script text to ScriptReader and checks what comes back: a parsed ScriptLine, a skip, or a
 * ScriptError with a line number and an exact message. Single lines go through readLine with a
 * line number chosen by the test, while whole texts go through read, which numbers the lines
 * itself. The tables hold one input per row and run under SCOPED_TRACE, so a failure names the row
 * and the later rows still run. No engine or scene is built here, so the targets and keys in the
 * texts need not exist anywhere.
 */
#include <gtest/gtest.h>

#include "app/ScriptReader.h"

using namespace tw;

namespace {

// Parses text that must yield a command. EXPECT_TRUE is not fatal, so if readLine reports a skip
// the caller still gets a line back and its own checks fail too. An unexpected ScriptError is not
// caught and fails the whole test.
ScriptLine readOne(const std::string& text) {
    ScriptLine line;
    // The 7 is an arbitrary line number, unlike any default, so the tests can tell that it is
    // carried into the result and not recounted.
    EXPECT_TRUE(ScriptReader::readLine(text, 7, line)) << text;
    return line;
}

// Turns a refusal into its message so that the table of bad lines can compare plain strings. The
// line number is checked here once for each row, apart from its appearance in the text.
std::string errorOf(const std::string& text) {
    ScriptLine line;
    try {
        ScriptReader::readLine(text, 7, line);
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.line(), 7);
        return e.what();
    }
    // Reached when nothing was thrown, even if readLine returned false for a skipped line. No real
    // message has this form, so a row that should fail cannot pass by accident.
    return "<accepted>";
}

} // namespace

TEST(ScriptReader, GoodLinesCarryTheirArguments) {
    // The expected fields of one parsed line. A command fills only the fields it uses, and the
    // rest must stay empty or 0, which each row spells out.
    struct Case {
        std::string text;
        ScriptCommand command;
        std::vector<std::string> words;
        double number;
        std::int64_t integer;
    };
    // Numbers land in one of two fields: fps, run and axis fill number, while frames and put fill
    // integer. So "run 61" gives number 61 and integer 0, and "frames 2147483647" the reverse. A
    // put also keeps its value as written in words, next to the key. The rows for frames and put
    // include the ends of their 32-bit ranges, and "key 3" shows that a digit is kept as a key's
    // name, not read as a number.
    const std::vector<Case> cases = {
        {"fps 30", ScriptCommand::Fps, {}, 30, 0},
        {"  fps\t0.5   # half a frame a second", ScriptCommand::Fps, {}, 0.5, 0},
        {"frames 0", ScriptCommand::Frames, {}, 0, 0},
        {"frames 2147483647", ScriptCommand::Frames, {}, 0, 2147483647},
        {"run 61", ScriptCommand::Run, {}, 61, 0},
        {"run 0", ScriptCommand::Run, {}, 0, 0},
        {"axis Horizontal -1", ScriptCommand::Axis, {"Horizontal"}, -1, 0},
        {"axis Horizontal 0.25", ScriptCommand::Axis, {"Horizontal"}, 0.25, 0},
        {"hold Jump", ScriptCommand::Hold, {"Jump"}, 0, 0},
        {"free Jump", ScriptCommand::Free, {"Jump"}, 0, 0},
        {"key Enter", ScriptCommand::Key, {"Enter"}, 0, 0},
        {"key 3", ScriptCommand::Key, {"3"}, 0, 0},
        {"keydown Space", ScriptCommand::KeyDown, {"Space"}, 0, 0},
        {"keyup Escape", ScriptCommand::KeyUp, {"Escape"}, 0, 0},
        {"put gold 120", ScriptCommand::Put, {"gold", "120"}, 0, 120},
        {"put gold -2147483648", ScriptCommand::Put, {"gold", "-2147483648"}, 0, -2147483648LL},
        {"store Record", ScriptCommand::Store, {"Record"}, 0, 0},
        {"count Ring", ScriptCommand::Count, {"Ring"}, 0, 0},
        {"timescale", ScriptCommand::Timescale, {}, 0, 0},
        {"volume", ScriptCommand::Volume, {}, 0, 0},
        {"objects", ScriptCommand::Objects, {}, 0, 0},
        {"log", ScriptCommand::Log, {}, 0, 0},
        {"quit", ScriptCommand::Quit, {}, 0, 0},
        {"screenshot docs/menu.png", ScriptCommand::Screenshot, {"docs/menu.png"}, 0, 0},
        {"service signin fail", ScriptCommand::ServiceSignIn, {"fail"}, 0, 0},
        {"service network carrier", ScriptCommand::ServiceNetwork, {"carrier"}, 0, 0},
        {"service ad notready", ScriptCommand::ServiceAdReady, {"notready"}, 0, 0},
        {"service ad result skipped", ScriptCommand::ServiceAdResult, {"skipped"}, 0, 0},
        {"service calls", ScriptCommand::ServiceCalls, {}, 0, 0},
        {"store \"key with space\"", ScriptCommand::Store, {"key with space"}, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // A fresh line for each row, so nothing left from an earlier command can satisfy the
        // checks below.
        const ScriptLine line = readOne(c.text);
        EXPECT_EQ(line.line, 7);
        EXPECT_EQ(line.command, c.command);
        EXPECT_EQ(line.words, c.words);
        EXPECT_DOUBLE_EQ(line.number, c.number);
        EXPECT_EQ(line.integer, c.integer);
    }
}

// The quotes decide the kind of a put value, not its characters: "0042" in quotes is text and
// keeps its leading zeros, while a bare 42 is an integer. The text flag is the place to read this,
// because words holds the value without its quotes in both cases.
TEST(ScriptReader, PutTellsQuotedTextFromIntegers) {
    // The raw string passes the backslashes to the reader as they are. It has to undo the \"
    // escapes and leave the # alone, since a # inside quotes starts no comment.
    const ScriptLine text = readOne(R"(put name "Ann \"the\" Runner # not a comment")");
    EXPECT_TRUE(text.text);
    EXPECT_EQ(text.words[1], "Ann \"the\" Runner # not a comment");
    const ScriptLine digits = readOne(R"(put code "0042")");
    EXPECT_TRUE(digits.text);
    EXPECT_EQ(digits.words[1], "0042");
    EXPECT_FALSE(readOne("put code 42").text);
}

// A target is an object path, optionally followed by a colon, a type, a dot and a member. The
// reader only cuts the text up; whether such an object exists is not asked here.
TEST(ScriptReader, TargetsSplitIntoPathTypeAndMember) {
    // Without a colon the whole text is the path, and the leading slash stays in it because it
    // marks an absolute path.
    const ScriptLine bare = readOne("click /Canvas/Menu/Play");
    EXPECT_EQ(bare.target.path, "/Canvas/Menu/Play");
    EXPECT_FALSE(bare.target.hasMember());

    const ScriptLine field = readOne("print Menu/Play:Button.interactable");
    // The uncut text is kept beside the parts, as written in the script.
    EXPECT_EQ(field.target.text, "Menu/Play:Button.interactable");
    EXPECT_EQ(field.target.path, "Menu/Play");
    EXPECT_EQ(field.target.type, "Button");
    EXPECT_EQ(field.target.member, "interactable");

    // Dots before the colon belong to the object's name.
    const ScriptLine dotted = readOne("call v1.2/Obj:GameCentr.Scene1Bt");
    EXPECT_EQ(dotted.target.path, "v1.2/Obj");
    EXPECT_EQ(dotted.target.member, "Scene1Bt");
}

// Unlike the other commands, set does not split its value into words. "[1, 2.5, -3]" arrives as
// one string with its inner spaces, and quotes and braces are kept, so the value can be
// interpreted later by the kind of field. Only outer blanks and a trailing comment are cut.
TEST(ScriptReader, SetTakesTheRestOfTheLineAsItsValue) {
    struct Case {
        std::string text, value;
    };
    // A # ends the value only outside quotes and after a space: "Score # 1" and {"a": "x # y"}
    // survive whole, and so does a#b.
    const std::vector<Case> cases = {
        {"set GameCentr:GameCentr.Score_ring 99", "99"},
        {"set P:Mover.offset [1, 2.5, -3]   # a vector", "[1, 2.5, -3]"},
        {R"(set L:Label.text "Score # 1"  )", R"("Score # 1")"},
        {R"(set L:Label.text {"a": "x # y"})", R"({"a": "x # y"})"},
        {"set L:Label.text plain words here", "plain words here"},
        {"set S:Spawner.templ \"#bg1\"", "\"#bg1\""}, // a template reference is quoted
        {"set L:Label.text a#b", "a#b"},              // '#' inside a word is not a comment
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const ScriptLine line = readOne(c.text);
        // Fatal on purpose: indexing words[0] below would be undefined if the value were missing.
        ASSERT_EQ(line.words.size(), 1u);
        EXPECT_EQ(line.words[0], c.value);
    }
}

// A false result means there was nothing to run, which is different from an error: no ScriptError
// is thrown for these.
TEST(ScriptReader, BlankAndCommentLinesAreSkipped) {
    ScriptLine line;
    // The "\t\r" row matters for files with Windows line ends, where a blank line still holds a
    // carriage return.
    for (const char* text : {"", "   ", "\t\r", "# only a comment", "   #indented comment"}) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(ScriptReader::readLine(text, 1, line));
    }
    const auto lines = ScriptReader::read("# setup\r\nfps 30\r\n\r\nframes 2\nquit");
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0].line, 2);
    EXPECT_EQ(lines[1].line, 4);
    EXPECT_EQ(lines[2].line, 5);
    EXPECT_EQ(lines[2].command, ScriptCommand::Quit);
}

// Messages are compared in full because they are what a script's writer sees. A change of wording,
// usage text or range has to be made here as well.
TEST(ScriptReader, BadLinesSayWhereAndWhat) {
    struct Case {
        std::string text, message;
    };
    // Most messages name the command, but faults in the quoting itself, such as an unterminated
    // text, are reported without it. Commands are case-sensitive, so "Frames" is unknown. "fps
    // 1e999" is too large for a double and is refused like inf, and a number followed by letters,
    // as in "60fps", is not cut short to 60. A value that begins with an unquoted # is a comment,
    // so set reports it as missing.
    const std::vector<Case> cases = {
        {"jump", "script:7: error: unknown command 'jump'"},
        {"Frames 3", "script:7: error: unknown command 'Frames'"},
        {"frames", "script:7: error: frames: missing N (usage: frames N)"},
        {"frames 3 4", "script:7: error: frames: unexpected '4' (usage: frames N)"},
        {"frames -1", "script:7: error: frames: '-1' is not a whole number from 0 to 2147483647"},
        {"frames 1.5", "script:7: error: frames: '1.5' is not a whole number from 0 to 2147483647"},
        {"frames 2147483648", "script:7: error: frames: '2147483648' is not a whole number from 0 to 2147483647"},
        {"frames 99999999999999999999",
         "script:7: error: frames: '99999999999999999999' is not a whole number from 0 to 2147483647"},
        {"fps 0", "script:7: error: fps: '0' is not a number above 0"},
        {"fps nan", "script:7: error: fps: 'nan' is not a number above 0"},
        {"fps inf", "script:7: error: fps: 'inf' is not a number above 0"},
        {"fps 1e999", "script:7: error: fps: '1e999' is not a number above 0"},
        {"fps 60fps", "script:7: error: fps: '60fps' is not a number above 0"},
        {"run -1", "script:7: error: run: '-1' is not a number of seconds (0 or more)"},
        {"axis Horizontal", "script:7: error: axis: missing V (usage: axis NAME V)"},
        {"axis Horizontal left", "script:7: error: axis: 'left' is not a number"},
        {"click", "script:7: error: click: missing TARGET (usage: click TARGET)"},
        {"click Menu//Play", "script:7: error: click: 'Menu//Play' is not a valid target"},
        {"click /", "script:7: error: click: '/' is not a valid target"},
        {"click Play/", "script:7: error: click: 'Play/' is not a valid target"},
        {"click Play:Button.interactable",
         "script:7: error: click: 'Play:Button.interactable' must be a bare object (usage: click TARGET)"},
        {"set Play 3", "script:7: error: set: 'Play' needs :Type.field (usage: set TARGET:Type.field VALUE)"},
        {"set Play:Button 3", "script:7: error: set: 'Play:Button' must end in :Type.field"},
        {"set Play:Button. 3", "script:7: error: set: 'Play:Button.' must end in :Type.field"},
        {"set Play:.x 3", "script:7: error: set: 'Play:.x' must end in :Type.field"},
        {"set Play:Button.x", "script:7: error: set: missing VALUE (usage: set TARGET:Type.field VALUE)"},
        {"set Play:Button.x   # nothing", "script:7: error: set: missing VALUE (usage: set TARGET:Type.field VALUE)"},
        {"set Play:Button.x \"open", "script:7: error: unterminated quoted text"},
        {"call Play", "script:7: error: call: 'Play' needs :Type.Operation (usage: call TARGET:Type.Operation)"},
        {"call Play:GameCentr", "script:7: error: call: 'Play:GameCentr' must end in :Type.Operation"},
        {"put gold", "script:7: error: put: missing VALUE (usage: put KEY VALUE)"},
        {"put gold abc", "script:7: error: put: 'abc' is neither an integer nor a quoted text"},
        {"put gold 1.5", "script:7: error: put: '1.5' is neither an integer nor a quoted text"},
        {"put gold 2147483648", "script:7: error: put: '2147483648' is out of the 32-bit integer range"},
        {"put gold \"a\"b", "script:7: error: a space must follow the closing quote of \"a\""},
        {"put gold \"bad \\q\"", "script:7: error: bad quoted text \"bad \\q\""},
        {"store", "script:7: error: store: missing KEY (usage: store KEY)"},
        {"key", "script:7: error: key: missing KEY (usage: key KEY)"},
        {"key enter", "script:7: error: key: 'enter' is not a key (keys: Enter, Space, Escape, Backspace, Tab, Left, "
                      "Right, Up, Down, 0-9, A-Z)"},
        {"keydown \"Space\"", "script:7: error: keydown: a key's name is written without quotes"},
        {"keyup Space Enter", "script:7: error: keyup: unexpected 'Enter' (usage: keyup KEY)"},
        {"timescale 2", "script:7: error: timescale: unexpected '2' (usage: timescale)"},
        {"service",
         "script:7: error: service: unknown form, got nothing (usage: service signin ok|fail, service network "
         "none|carrier|lan, service ad result finished|skipped|failed, service ad ready|notready, service calls)"},
        {"service signin maybe", "script:7: error: service signin: 'maybe' is not one of ok|fail"},
        {"service network wifi", "script:7: error: service network: 'wifi' is not one of none|carrier|lan"},
        {"service ad result", "script:7: error: service ad result: missing finished|skipped|failed (usage: service ad "
                              "result finished|skipped|failed)"},
        {"set S:Spawner.templ #bg1", "script:7: error: set: missing VALUE (usage: set TARGET:Type.field VALUE)"},
        {"service ad result won", "script:7: error: service ad result: 'won' is not one of finished|skipped|failed"},
        {"service calls now", "script:7: error: service calls: unexpected 'now' (usage: service calls)"},
        {"\"quit\"", "script:7: error: unknown command 'quit'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(errorOf(c.text), c.message);
    }
}

TEST(ScriptReader, ReadStopsAtTheFirstBadLineWithItsNumber) {
    try {
        ScriptReader::read("fps 30\n\n# fine\nframes 2\nframes x\nnonsense\n");
        // Reached only if read throws nothing; FAIL then records the failure and leaves the test.
        FAIL() << "accepted a bad script";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.line(), 5);
        EXPECT_STREQ(e.what(), "script:5: error: frames: 'x' is not a whole number from 0 to 2147483647");
    }
}

// The only claim is that read returns or throws ScriptError; any other exception escapes the catch
// and fails the test. The first text is built with an explicit length of 10, since a plain C
// string would end at its NUL. The 100000 opening brackets would show up a parser that recurses
// without limit.
TEST(ScriptReader, ArbitraryBytesAreRefusedOrReadNeverCrash) {
    // Control bytes, invalid UTF-8, a lone quote, a NUL: each is refused or read, nothing worse.
    const std::string nasty[] = {std::string("frames \0 1", 10), "\xff\xfe\x80",     "\"", "set a:b.c \"\\", "#\"",
                                 std::string(100000, '['),       "put k \"\\ud800\""};
    for (const std::string& text : nasty) {
        try {
            ScriptReader::read(text);
        } catch (const ScriptError& e) {
            // rfind with a start of 0 can match only at the beginning, so this is a prefix test.
            // Each text is a single line, hence the fixed number 1.
            EXPECT_EQ(std::string(e.what()).rfind("script:1: error: ", 0), 0u) << e.what();
        }
    }
}
