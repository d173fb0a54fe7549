/*
 * Ties each online component class to the string name it is registered under, here always the same
 * as the class name.
 */
#include "game/online/Types.h"

#include "game/online/Example.h"
#include "game/online/LeaderboardView.h"
#include "game/online/Post.h"
#include "game/online/ShareAndRate.h"
#include "platform/core/Registry.h"

namespace tw {

void registerOnlineServicesTypes(Registry& registry) {
    registry.add<LeaderboardView>("LeaderboardView");
    registry.add<Example>("Example");
    registry.add<Post>("Post");
    registry.add<ShareAndRate>("ShareAndRate");
}

} // namespace tw
