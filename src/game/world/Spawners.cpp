/*
 * Runs the timed spawners: start launches the spawn coroutine, which waits, calls spawnOnce and
 * loops while that succeeds and the row has a repeat. The template comes from nextTemplate and the
 * audio source from soundSource, the two hooks through which subclasses vary the routine. All
 * messages of reportOnce share one flag, so an object logs just the first of them.
 */
#include "game/world/Spawners.h"

#include "game/world/TemplateCopy.h"
#include "platform/core/Engine.h"
#include "platform/core/PortableMath.h"

namespace tw {

void TimedSpawner::start() { startRoutine(spawn()); }

Routine TimedSpawner::spawn() {
    co_await wait(spreadWait(row_.firstWait));
    while (spawnOnce() && row_.repeat > 0) co_await wait(spreadWait(row_.repeat));
}

double TimedSpawner::spreadWait(double seconds) {
    if (!(spread > 0)) return seconds;
    // With spread 2, an 18 second wait becomes 18 to 20 seconds, drawn anew for each wait.
    return seconds + engine().random().range(0.0f, spread);
}

bool TimedSpawner::spawnOnce() {
    const ObjectRef* original = nextTemplate();
    if (!original) return false;
    // A failed copy ends the routine for good, whereas a missing audio source below does not.
    if (!copyTemplate(*this, *original, row_.templateField, row_.position, row_.turn, copyReported_)) return false;
    if (row_.soundField) {
        if (AudioSource* source = soundSource()) {
            source->setClip(sound);
            source->play();
        } else {
            reportOnce(std::string("no AudioSource on the object to play '") + row_.soundField + "'");
        }
    }
    return true;
}

void TimedSpawner::reportOnce(const std::string& problem) {
    if (reported_) return;
    reported_ = true;
    engine().log().warn("scene: " + object().path() + " " + typeName() + ": " + problem);
}

void ShakingSpawner::start() {
    // Can run before audioSource is set, because the shaking rows wait at least 30 seconds before
    // their first sound.
    TimedSpawner::start();
    audioSource = object().componentRef<AudioSource>();
    if (audioSource.empty()) reportOnce("no AudioSource on the object: it cannot play 'run' nor shake the camera");
}

void ShakingSpawner::fixedUpdate() {
    SceneObject& camera = *_camera;
    const AudioSource* source = audioSource.get();
    if (!source || !source->isPlaying()) {
        camera.setLocalRotation(identityRotation());
        return;
    }
    Random& random = engine().random();
    const float a = random.range(-offsetX, offsetX);
    const float b = random.range(-offsetY, offsetY);
    const Quat c = camera.localRotation();
    const Quat t = c * eulerDegrees({a, b, 0});
    // Applies half of the drawn turn, about 0.4 degrees at most for offsetY 0.8. Turns add up from
    // step to step until the sound stops and the rotation is reset.
    camera.setLocalRotation(pmath::slerp(c, t, 0.5f));
}

const ObjectRef* MoveMonster1::nextTemplate() {
    if (monsters.empty()) {
        reportOnce("the list 'monsters' is empty, nothing created");
        return nullptr;
    }
    return &monsters[engine().random().range(0, static_cast<int>(monsters.size()))];
}

void registerSpawnerTypes(Registry& r) {
    for (const SpawnRow& row : kSpawnRows) {
        // Tested first because this row does not shake and would otherwise become a plain
        // TimedSpawner without the monsters list.
        if (row.type == MoveMonster1::kType) addRowType<MoveMonster1>(r, row);
        else if (row.shakes) addRowType<ShakingSpawner>(r, row);
        else addRowType<TimedSpawner>(r, row);
    }
}

} // namespace tw
