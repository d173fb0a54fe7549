/*
 * Checks what the share and rate buttons pay and what they ask of the platform. Each test builds a
 * fresh rig with a small scene, calls the click handlers, then compares the controller's counters,
 * the stored gold and the recorded platform calls. A share click only starts a routine, so a frame
 * has to run before its sheet shows up in the calls; a rating click opens its address at once.
 */
#include <gtest/gtest.h>

#include "../../support/ShareSheetCalls.h"
#include "OnlineServicesFixture.h"
#include "game/controller/GameCentr.h"
#include "game/controller/StoreKeys.h"
#include "game/online/Post.h"
#include "game/online/ShareAndRate.h"

using namespace tw;
using tw::testing::OnlineServicesRig;

namespace {

// The controller sits on a hidden object: only its counters are used here.
const char* kScene = R"({"objects": [
  {"name": "GameCentr", "active": false, "components": [{"type": "GameCentr"}]},
  {"name": "Buttons", "components": [
     {"type": "Post", "sc": "/GameCentr"}, {"type": "ShareAndRate", "sc": "/GameCentr"}]}
]})";

struct ShareRig : OnlineServicesRig {
    explicit ShareRig(std::string platform = "standalone") : OnlineServicesRig({}, std::move(platform)) {
        // The scene names GameCentr, so the type must be known before load; the check leaves an
        // existing registration alone.
        if (!engine.registry().has<GameCentr>()) engine.registry().add<GameCentr>("GameCentr");
        load(kScene);
        frames(1);
        // Drops what loading and the first frame recorded, so that the exact comparisons in the
        // tests see only the clicks' own calls.
        calls();
    }
    GameCentr& gc() { return comp<GameCentr>("/GameCentr"); }
    Post& post() { return comp<Post>("/Buttons"); }
    ShareAndRate& shareAndRate() { return comp<ShareAndRate>("/Buttons"); }
    std::string pageAddress() { return engine.module<Settings>().text("store.pageAddress"); }
};

// Clicks come in the pointer phase; this runs one inside a frame, as the UI would.
struct Clicker : Behaviour {
    std::function<void()> click;
    void update() override {
        if (click) click();
        // Cleared after its one run, or every later frame would click again.
        click = nullptr;
    }
};

int startedSheets(const std::vector<std::string>& calls) {
    int n = 0;
    // One sheet makes several platform calls but is counted once, by its startActivity.
    for (const auto& c : calls)
        if (c.find(" startActivity ") != std::string::npos) ++n;
    return n;
}

} // namespace

TEST(Post, FirstShareClickPaysFiveHundredOnceAndEveryClickOpensTheSheet) {
    ShareRig rig;
    // Starting above 0 shows that the reward is added, not assigned: 40 + 500 = 540.
    rig.gc().gold = 40;
    rig.post().OnAndroidTextSharingClick();
    EXPECT_EQ(rig.gc().gold, 540);
    EXPECT_EQ(rig.gc().sharing, 1);
    EXPECT_EQ(rig.store->getInt(keys::gold), 540);
    rig.frames(1);
    rig.post().OnAndroidTextSharingClick();
    rig.frames(1);
    EXPECT_EQ(rig.gc().gold, 540);
    EXPECT_EQ(rig.gc().sharing, 1);
    EXPECT_EQ(startedSheets(rig.calls()), 2);
}

TEST(Post, SharedTextAndIntentAreExactlyTheGamesAndOpenAtTheEndOfTheFrame) {
    ShareRig rig;
    rig.engine.registry().add<Clicker>("Clicker");
    auto& clicker = rig.engine.scene().addComponent<Clicker>(rig.engine.scene().createObject("Pointer"));
    rig.frames(1);
    rig.calls();
    std::vector<std::string> before;
    // The click has to happen inside a frame: `before` then holds what was called up to that
    // moment, and the rest of the same frame must bring the sheet.
    clicker.click = [&] {
        rig.post().OnAndroidTextSharingClick();
        before = rig.calls();
    };
    rig.frames(1);
    EXPECT_EQ(before, std::vector<std::string>{}) << "the routine first waits for the end of the frame";
    const std::string body = "Go ahead my record! " + rig.pageAddress();
    EXPECT_EQ(rig.post().subjectText(), "Tumbleway");
    EXPECT_EQ(rig.post().bodyText(), body);
    EXPECT_EQ(rig.calls(), test::shareSheetCalls(body));
}

TEST(ShareAndRate, ShareClickNeverPaysEvenWhenSharingIsZero) {
    ShareRig rig;
    rig.gc().gold = 10;
    rig.shareAndRate().OnAndroidTextSharingClick();
    rig.shareAndRate().OnAndroidTextSharingClick();
    rig.frames(1);
    EXPECT_EQ(rig.gc().gold, 10);
    EXPECT_EQ(rig.gc().sharing, 0);
    // The 10 was set in memory only, so a missing key shows that these clicks stored no gold.
    EXPECT_FALSE(rig.store->has(keys::gold));
    EXPECT_EQ(startedSheets(rig.calls()), 2) << "the sheet opens all the same";
}

TEST(ShareAndRate, RateUsOpensTheStorePageAndPaysThreeHundredOnce) {
    // A phone opens the store app through its link; a desktop or a page has none and gets the https page.
    const struct {
        const char* platform;
        const char* address;
    } cases[] = {{"android", "store.link"},
                 {"ios", "store.link"},
                 {"standalone", "store.pageAddress"},
                 {"webgl", "store.pageAddress"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.platform);
        ShareRig rig(c.platform);
        // No frame runs here, so all three calls come straight from RateUs. Gold goes 0, 300, 300,
        // 300, as the first click sets rating to 1.
        for (int click = 0; click < 3; ++click) rig.shareAndRate().RateUs();
        EXPECT_EQ(rig.gc().gold, 300);
        EXPECT_EQ(rig.gc().rating, 1);
        EXPECT_EQ(rig.store->getInt(keys::gold), 300);
        const std::string address = rig.engine.module<Settings>().text(c.address);
        EXPECT_EQ(rig.calls(), std::vector<std::string>(3, "open " + address));
        if (std::string(c.address) == "store.pageAddress") {
            // Searching back from position 0 can match only at the very start, which makes this a
            // prefix test.
            EXPECT_EQ(address.rfind("https://", 0), 0u);
        }
        EXPECT_EQ(rig.newLog(), std::vector<std::string>{}) << "the address is allowed";
    }
}

TEST(ShareText, PaidRewardsStayPaidAndTheIosClickDoesNothing) {
    ShareRig rig;
    rig.gc().sharing = 1; // as read back from the store after a restart
    rig.gc().rating = 1;
    rig.post().OnAndroidTextSharingClick();
    rig.shareAndRate().RateUs();
    rig.post().OniOSTextSharingClick();
    rig.shareAndRate().OniOSTextSharingClick();
    rig.frames(1);
    // With both flags already 1 the gold stays at 0; unpaid clicks would have given 500 + 300 =
    // 800.
    EXPECT_EQ(rig.gc().gold, 0);
    EXPECT_FALSE(rig.store->has(keys::gold));
    EXPECT_EQ(rig.calls("java.new").size(), 1u) << "only the Android click opened a sheet";
}
