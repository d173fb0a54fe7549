/*
 * Makes this folder's components known to the registry under the given names, in one call.
 * ShareText itself is not added here, only concrete components.
 */
#include "services/Types.h"

#include "platform/data/Registry.h"
#include "services/Example.h"
#include "services/LeaderboardView.h"
#include "services/Post.h"
#include "services/ShareAndRate.h"

namespace tw {

void registerOnlineServicesTypes(Registry& registry) {
    registry.add<LeaderboardView>("LeaderboardView");
    registry.add<Example>("Example");
    registry.add<Post>("Post");
    registry.add<ShareAndRate>("ShareAndRate");
}

} // namespace tw
