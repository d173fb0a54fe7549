/*
 * Turns JSON into physics settings and plugs the physics part into the engine. The two codecs read
 * layer masks and axis sets, throwing FieldError on bad input and writing the result only once the
 * whole value has passed. The section loader hands the time step to the engine's clock and gravity
 * to whichever physics worlds are installed, so the worlds have to be added before a section with
 * gravity is loaded.
 */
#include "platform/physics/Types.h"

#include "platform/core/Engine.h"
#include "platform/core/Registry.h"
#include "platform/physics/Colliders.h"
#include "platform/physics/LayerMask.h"
#include "platform/physics/Physics2D.h"
#include "platform/physics/PhysicsWorld.h"

namespace tw {

void FieldCodec<LayerMask>::load(LayerMask& v, const Json& j, LoadContext&) {
    if (j.is_number_integer()) {
        // The JSON library keeps signed and unsigned integers apart, so each is tested in its own
        // type: 4294967296 fails the first test, -1 the second.
        if (j.is_number_unsigned() ? j.get<std::uint64_t>() > 0xffffffffull : j.get<std::int64_t>() < 0)
            throw FieldError("a layer mask is a number from 0 to 4294967295");
        v.bits = static_cast<std::uint32_t>(j.get<std::uint64_t>());
        return;
    }
    if (!j.is_array()) throw FieldError("expected a list of layers (0 to 31) or a 32-bit mask");
    LayerMask m;
    for (std::size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number_integer() || j[i].get<std::int64_t>() < 0 || j[i].get<std::int64_t>() > 31)
            throw FieldError("item " + std::to_string(i) + ": a layer is a whole number from 0 to 31");
        // Layers combine by OR, so a repeated one changes nothing: [0, 3, 3] gives 1 | 8 = 9.
        m.bits |= 1u << j[i].get<int>();
    }
    v = m;
}

void FieldCodec<AxisSet>::load(AxisSet& v, const Json& j, LoadContext&) {
    if (!j.is_string()) throw FieldError("expected a text of axis letters, e.g. \"xyz\" or \"z\"");
    AxisSet a;
    for (char c : j.get<std::string>()) {
        if (c == 'x') a.x = true;
        else if (c == 'y') a.y = true;
        else if (c == 'z') a.z = true;
        else throw FieldError(std::string("'") + c + "' is not an axis (x, y or z)");
    }
    v = a;
}

std::string FieldCodec<AxisSet>::print(const AxisSet& v) {
    // The order is fixed whatever order was loaded: "zx" prints as "xz".
    std::string s = std::string(v.x ? "x" : "") + (v.y ? "y" : "") + (v.z ? "z" : "");
    return s.empty() ? "-" : s;
}

namespace {

// "physics": { "fixedDeltaTime": 0.02, "gravity": [0, -30, 0] }
void loadPhysicsSection(Engine& engine, const Json& section, LoadContext&) {
    for (const auto& [key, value] : section.items()) {
        if (key == "fixedDeltaTime") {
            float dt = 0;
            try {
                dt = readFloat(value);
            } catch (const FieldError& e) {
                // Rethrown with the key in front, so the message tells which setting was wrong.
                throw FieldError("/fixedDeltaTime: " + std::string(e.what()));
            }
            // Written as a negated range so that NaN, which fails every comparison, is refused
            // too.
            if (!(dt >= 0.001f && dt <= 0.5f))
                throw FieldError("/fixedDeltaTime: the step must be between 0.001 and 0.5 seconds");
            engine.time().setFixedDeltaTime(dt);
        } else if (key == "gravity") {
            Vec3 g;
            try {
                g = readVec3(value);
            } catch (const FieldError& e) {
                throw FieldError("/gravity: " + std::string(e.what()));
            }
            if (auto* world = engine.findModule<PhysicsWorld>()) world->setGravity(g);
            // The 2D world takes x and y and drops z: [0, -30, 5] becomes {0, -30}.
            if (auto* flat = engine.findModule<Physics2D>()) flat->setGravity({g.x, g.y});
        } else {
            throw FieldError("/" + key + ": unknown setting (expected fixedDeltaTime or gravity)");
        }
    }
}

} // namespace

void installPhysicsModules(Engine& engine) {
    // Looking first makes a second call harmless: a world already there is kept.
    if (!engine.findModule<PhysicsWorld>()) engine.addModule(std::make_unique<PhysicsWorld>(engine));
    if (!engine.findModule<Physics2D>()) engine.addModule(std::make_unique<Physics2D>(engine));
}

void registerPhysicsTypes(Registry& r) {
    r.add<Rigidbody>("Rigidbody");
    r.add<BoxCollider>("BoxCollider");
    r.add<SphereCollider>("SphereCollider");
    r.add<CapsuleCollider>("CapsuleCollider");
    r.add<Rigidbody2D>("Rigidbody2D");
    r.add<CircleCollider2D>("CircleCollider2D");
    r.add<BoxCollider2D>("BoxCollider2D");
    r.addSection("physics", loadPhysicsSection);
}

} // namespace tw
