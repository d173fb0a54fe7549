/*
 * Logs the outcome of sign-ins and score reports and starts advertising where it is supported. The
 * functions keep no state of their own and work on the log, client or engine passed in.
 */
#include "game/controller/ServiceSteps.h"

#include <string>

#include "platform/core/Engine.h"
#include "platform/data/Settings.h"
#include "platform/services/Services.h"

namespace tw {

void logSignedIn(Log& log, const GameServicesClient& client) {
    log.write("Authentication successful");
    log.write("Username: " + client.userName() + "\nUser ID: " + client.userId() +
              "\nIsUnderage: " + (client.underage() ? "True" : "False"));
}

void logScoreReport(Log& log, bool success, std::int64_t score) {
    log.write(success ? "Reported score successfully" : "Failed to report score");
    log.write("New Score:" + std::to_string(score));
}

void initializeAdvertising(Engine& engine) {
    AdService& ads = engine.module<Services>().ads();
    // The identifier is looked up only when advertising is supported, so elsewhere its setting is
    // not read.
    if (ads.isSupported()) ads.initialize(engine.module<Settings>().text("ads.gameId"), false);
    else engine.log().write("Not Supported");
}

} // namespace tw
