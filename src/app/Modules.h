#pragma once

namespace tw {

class Engine;
struct GameSetup;

// Installs every platform module into a new engine (store, settings, input, audio, physics, UI, services,
// render), as `setup` says (app/BootGame.h). Each module's owner adds its lines here.
void installModules(Engine& engine, const GameSetup& setup);

} // namespace tw
