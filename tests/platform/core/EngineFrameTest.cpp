#include <gtest/gtest.h>

#include "platform/core/Engine.h"

using namespace tw;

namespace {

struct Recorder : Behaviour {
    static inline std::vector<std::string>* events = nullptr;
    std::string label;
    void start() override { events->push_back(label + ".start"); }
    void update() override { events->push_back(label + ".update"); }
};

} // namespace

TEST(EngineFrame, StartRunsBeforeFirstUpdate) {
    std::vector<std::string> events;
    Recorder::events = &events;
    Engine engine({.echoLog = false});
    engine.registry().add<Recorder>("Recorder");
    auto& o = engine.scene().createObject("A");
    engine.scene().addComponent<Recorder>(o).label = "a";
    engine.frame(0.1);
    engine.frame(0.1);
    EXPECT_EQ(events, (std::vector<std::string>{"a.start", "a.update", "a.update"}));
}
