#pragma once
#include <string>

#include "platform/services/Services.h"

namespace tw {

class Log;

// What both game-services providers keep alike: who is signed in (nobody, or one player's name and
// identifier), the calls that read it, signing out, and the rule that their screens need a signed-in
// player.
class SignedInClient : public GameServicesClient {
public:
    bool isSignedIn() const override { return signedIn_; }
    std::string userName() const override { return signedIn_ ? name_ : std::string(); }
    std::string userId() const override { return signedIn_ ? id_ : std::string(); }
    bool underage() const override { return false; }
    void signOut() override;

protected:
    SignedInClient(Services& services, Log& log) : services_(services), log_(log) {}
    void signIn(std::string id, std::string name);
    // Records the call of a screen; false, with a line naming the screen, when no player is signed in.
    bool screenAllowed(const std::string& call, const char* screen);

    Services& services_;
    Log& log_;

private:
    bool signedIn_ = false;
    std::string name_;
    std::string id_;
};

} // namespace tw
