#pragma once
#include <cstdint>

#include "platform/core/Describe.h"
#include "platform/core/Ref.h"
#include "platform/ui/Widgets.h"

namespace tw {

class GameCentr;

// The loss screen's report of the run: its score, the record, the gold its play earned (a video's or a
// share's gold is not the run's), and `newRecord`
// shown when the run beat the record it started with. It reads the controller every frame; the labels
// sit on the loss panel and show with it. Its own object stays active through the run, since the gold
// and the record must be seen as the run starts.
class LossReport : public Behaviour {
public:
    Ref<GameCentr> sc;
    Ref<Label> score;
    Ref<Label> record;
    Ref<Label> gold;
    ObjectRef newRecord;

    static void describe(Describe<LossReport>& d);
    void update() override;

private:
    bool runSeen_ = false;
    std::int64_t goldAtStart_ = 0;
    std::int32_t recordAtStart_ = 0;
    NumberText scoreText_, recordText_, goldText_;
};

} // namespace tw
