#pragma once
#include <cstdint>

#include "platform/core/Describe.h"
#include "platform/core/Ref.h"
#include "platform/ui/Widgets.h"

namespace tw {

// Counts the seconds of its lifetime on a label, "Рекорд: N", kept in the store under "Рекорд".
class Record : public Behaviour {
public:
    std::int32_t Score_Player = 0;
    Ref<Label> txt;
    bool onDeath = false;

    static void describe(Describe<Record>& d);
    void start() override;
    void update() override;

private:
    float timer = 0;
    // The count last written to the store and the store's revision just after.
    std::int32_t written_ = 0;
    std::uint64_t writtenAt_ = ~std::uint64_t{0};
    NumberText text_;
};

// Hides its object unless the flag of the running platform is set.
class ShowOnlyTargetPlatform : public Behaviour {
public:
    bool showIOS = true, showAndroid = true, showStandalone = true, showWebGL = true;

    static void describe(Describe<ShowOnlyTargetPlatform>& d);
    void start() override;
};

} // namespace tw
