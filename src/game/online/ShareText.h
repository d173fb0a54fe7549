#pragma once
#include <string>

#include "game/controller/GameCentr.h"
#include "platform/core/Component.h"
#include "platform/core/Describe.h"
#include "platform/core/Routine.h"

namespace tw {

// What the share and rate buttons have in common: the controller they pay, the shared subject and body,
// and the routine that opens the phone's share sheet at the end of the frame.
class ShareText : public Behaviour {
public:
    Ref<GameCentr> sc;

    template <class T>
    static Describe<T>& describeShare(Describe<T>& d) {
        return d.field("sc", &ShareText::sc)
            .op("OnAndroidTextSharingClick", &T::OnAndroidTextSharingClick)
            .op("OniOSTextSharingClick", &ShareText::OniOSTextSharingClick);
    }

    // There is no share sheet to open there: nothing happens, nothing is paid.
    void OniOSTextSharingClick() {}
    Routine ShareAndroidText();

    const std::string& subjectText() const { return subject; }
    // "Go ahead my record! " and the store page address.
    const std::string& bodyText();

protected:
    // Pays `amount` gold to the controller once: `counter` goes from 0 to 1.
    void payOnce(std::int32_t& counter, std::int32_t amount);

private:
    std::string subject = "Tumbleway";
    std::string body; // made from the settings when first needed
};

} // namespace tw
