#include "game/menus/LossReport.h"

#include <string>

#include "game/controller/GameCentr.h"
#include "platform/core/Engine.h"

namespace tw {

void LossReport::describe(Describe<LossReport>& d) {
    d.field("sc", &LossReport::sc)
        .field("score", &LossReport::score)
        .field("record", &LossReport::record)
        .field("gold", &LossReport::gold)
        .field("newRecord", &LossReport::newRecord);
}

void LossReport::update() {
    if (!sc->Starts) return;
    if (!runSeen_) {
        // The first frame of the run, before its first point: what the run is measured against.
        runSeen_ = true;
        goldAtStart_ = sc->goldFromPlay();
        recordAtStart_ = sc->Record;
    }
    const std::int64_t earned = sc->goldFromPlay() - goldAtStart_;
    scoreText_.show(score, "Score: ", sc->Score_Player);
    recordText_.show(record, "Record: ", sc->Record);
    goldText_.show(gold, "Gold earned: ", earned);
    newRecord->setActive(sc->Score_Player > recordAtStart_);
}

} // namespace tw
