#include "game/menus/OwnedMark.h"

#include "game/controller/GameCentr.h"

namespace tw {

void OwnedMark::describe(Describe<OwnedMark>& d) {
    d.field("sc", &OwnedMark::sc)
        .field("label", &OwnedMark::label)
        .field("landscape", &OwnedMark::landscape)
        .field("ownedText", &OwnedMark::ownedText)
        .field("forSaleText", &OwnedMark::forSaleText);
}

bool OwnedMark::owned() const {
    // The same flags the level panel and the scene buttons test: exactly 1 opens.
    switch (landscape) {
    case 3: return sc->round == 1;
    case 4: return sc->round2 == 1;
    default: return true;
    }
}

void OwnedMark::update() { label->setText(owned() ? ownedText : forSaleText); }

} // namespace tw
