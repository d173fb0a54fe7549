#pragma once
#include "game/online/ShareText.h"

namespace tw {

// The share button without a reward, and the rate button: opens the store link, and the first click ever
// adds 300 gold.
class ShareAndRate : public ShareText {
public:
    static void describe(Describe<ShareAndRate>& d) { describeShare(d).op("RateUs", &ShareAndRate::RateUs); }
    void OnAndroidTextSharingClick();
    void RateUs();
};

} // namespace tw
