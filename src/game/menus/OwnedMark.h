#pragma once
#include <cstdint>
#include <string>

#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/Ref.h"
#include "platform/ui/Widgets.h"

namespace tw {

class GameCentr;

// Says on a shop label whether the player owns what it sells: `ownedText` ("Owned") once landscape
// `landscape` is open (1 and 2 always are; 3 and 4 after their purchase), `forSaleText` before.
class OwnedMark : public Behaviour {
public:
    Ref<GameCentr> sc;
    Ref<Label> label;
    std::int32_t landscape = 1;
    std::string ownedText = "Owned";
    std::string forSaleText;

    static void describe(Describe<OwnedMark>& d);
    void update() override;
    bool owned() const;
};

} // namespace tw
