#pragma once
#include <string>
#include <vector>

namespace tw::test {

// The recorded bridge calls of one share of `text` (as the record quotes it, escapes and all) through the
// system's share sheet, subject "Tumbleway": the intent, the chooser, its start and the clipboard copy.
inline std::vector<std::string> shareSheetCalls(const std::string& text) {
    return {
        "java.new android.content.Intent -> #1",
        "java.static android.content.Intent.ACTION_SEND",
        "java.call #1 setAction \"android.intent.action.SEND\"",
        "java.call #1 setType \"text/plain\"",
        "java.static android.content.Intent.EXTRA_SUBJECT",
        "java.call #1 putExtra \"android.intent.extra.SUBJECT\" \"Tumbleway\"",
        "java.static android.content.Intent.EXTRA_TEXT",
        "java.call #1 putExtra \"android.intent.extra.TEXT\" \"" + text + "\"",
        "java.currentActivity -> #2",
        "java.callStatic android.content.Intent.createChooser #1 \"Share\" -> #3",
        "java.call #2 startActivity #3",
        "clipboard \"" + text + "\"",
    };
}

} // namespace tw::test
