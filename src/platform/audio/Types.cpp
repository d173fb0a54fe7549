#include "platform/audio/Types.h"

#include "platform/data/Registry.h"

namespace tw {

void registerAudioTypes(Registry&) {}

} // namespace tw
