#pragma once
#include "game/online/ShareText.h"

namespace tw {

// The share button that pays: opens the share sheet, and the first click ever adds 500 gold.
class Post : public ShareText {
public:
    static void describe(Describe<Post>& d) { describeShare(d); }
    void OnAndroidTextSharingClick();
};

} // namespace tw
