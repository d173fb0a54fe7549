/*
 * Carries out checked script lines one by one on a live engine. run passes lines to execute, which
 * calls dispatch and adds the line number to whatever that throws. Handlers find scene objects
 * through TargetResolver and modules through need, and those that need game time to pass step the
 * loop through runFrames. The script's input source and its keyboard are made on first use and
 * stay joined to Input between lines, so the engine has to outlive the runner, whose destructor
 * takes them out again.
 */
#include "app/ScriptRunner.h"

#include <optional>
#include <ostream>

#include "app/HeadlessLoop.h"
#include "app/TargetResolver.h"
#include "platform/audio/Audio.h"
#include "platform/core/Engine.h"
#include "platform/core/FieldCodecs.h"
#include "platform/core/OutputFile.h"
#include "platform/data/SceneLoader.h"
#include "platform/input/Input.h"
#include "platform/input/Keyboard.h"
#include "platform/input/Keys.h"
#include "platform/services/LocalOutcomes.h"
#include "platform/services/Services.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/KeyRouter.h"
#include "platform/ui/PointerRouter.h"

namespace tw {

namespace {

// `what` is only the word shown in the message; the lookup goes by type. An absent module fails
// the one line that needs it, so scripts that never touch it still run.
template <class M>
M& need(Engine& engine, const char* what) {
    if (M* m = engine.findModule<M>()) return *m;
    throw ScriptFault(std::string(what) + " not available");
}

// The reader let only known words through; a provider that reads them differently is refused, not guessed.
template <class T>
T known(const std::optional<T>& parsed, const std::string& word) {
    if (!parsed) throw ScriptFault("services do not know '" + word + "'");
    return *parsed;
}

} // namespace

ScriptRunner::ScriptRunner(Engine& engine, HeadlessLoop& loop, std::ostream& out)
    : engine_(engine), loop_(loop), out_(out) {}

// Input was handed raw pointers to sources this runner owns. The destructor body runs before the
// members are freed, so the sources leave Input while they still exist.
ScriptRunner::~ScriptRunner() {
    if (Input* in = engine_.findModule<Input>()) {
        if (input_) in->removeSource(input_.get());
        if (keyboard_) in->removeSource(keyboard_.get());
    }
}

// A stopped loop counts as well, so a stop from outside ends the script between two lines.
bool ScriptRunner::finished() const { return quit_ || engine_.quitRequested() || loop_.stopped(); }

void ScriptRunner::run(const std::vector<ScriptLine>& lines) {
    for (const ScriptLine& line : lines) {
        // Asked before every line, so a quit caused by one line leaves the rest unread, without an
        // error.
        if (finished()) return;
        execute(line);
    }
}

void ScriptRunner::execute(const ScriptLine& line) {
    try {
        dispatch(line);
    } catch (const ScriptError&) {
        // Already carries its line number. The std::exception handler below would wrap it again
        // and print the "script:LINE: error:" prefix twice.
        throw;
    } catch (const OutputError& e) {
        // Not the script's fault: a screenshot the disk refused ends the run with exit code 1.
        throw OutputError("script:" + std::to_string(line.line) + ": " + e.what());
    } catch (const std::exception& e) {
        // ScriptFault, FieldError from a field's reader, anything a module refused.
        throw ScriptError(line.line, e.what());
    }
}

// std::endl flushes, so a program reading the output through a pipe sees each line before the next
// command starts.
void ScriptRunner::emit(const std::string& text) { out_ << text << std::endl; }

// Looked up afresh on each call, so what earlier lines or frames did to the scene counts.
SceneObject& ScriptRunner::object(const ScriptLine& line) {
    return TargetResolver(engine_.scene()).object(line.target.path);
}

void ScriptRunner::runFrames(std::int64_t count) {
    // Until the first key command there is no keyboard to inform, and the whole count goes to the
    // loop in one call.
    if (!keyboard_) {
        loop_.runFrames(count);
        return;
    }
    // The keyboard learns of every frame, as in the window (a tap is held until a physics step saw it).
    for (std::int64_t i = 0; i < count && !engine_.quitRequested(); ++i) {
        // The frame comes first, so the step count handed to the keyboard includes the physics
        // steps of that frame.
        loop_.runFrames(1);
        keyboard_->frameDone(engine_.time().fixedStepCount());
    }
}

// The switch has no default, so a compiler with switch warnings on can point to a command that was
// added to the enum but not here.
void ScriptRunner::dispatch(const ScriptLine& line) {
    switch (line.command) {
    case ScriptCommand::Fps: loop_.setFps(line.number); return;
    case ScriptCommand::Frames: runFrames(line.integer); return;
    case ScriptCommand::Run: {
        const std::int64_t frames = loop_.framesFor(line.number);
        // Only checkable here, as the count depends on the fps in force when the line runs. At 60
        // fps, 40000000 s would be 2400000000 frames, above the limit of 2147483647, and the line
        // fails before a single frame is run.
        if (frames > ScriptReader::kMaxFrames)
            throw ScriptFault("run: " + formatNumber(line.number) + " s at " + formatNumber(loop_.fps()) +
                              " fps is more than " + std::to_string(ScriptReader::kMaxFrames) + " frames");
        runFrames(frames);
        return;
    }
    case ScriptCommand::Click:
    case ScriptCommand::Press:
    case ScriptCommand::Release: pointer(line); return;
    case ScriptCommand::Key:
    case ScriptCommand::KeyDown:
    case ScriptCommand::KeyUp: key(line); return;
    case ScriptCommand::Axis:
    case ScriptCommand::Hold:
    case ScriptCommand::Free: input(line); return;
    case ScriptCommand::Show: object(line).setActive(true); return;
    case ScriptCommand::Hide: object(line).setActive(false); return;
    case ScriptCommand::Destroy: engine_.scene().destroy(object(line)); return;
    case ScriptCommand::Set: setField(line); return;
    case ScriptCommand::Call: callOperation(line); return;
    case ScriptCommand::Put: put(line); return;
    case ScriptCommand::Print: print(line); return;
    case ScriptCommand::Store: printStore(line); return;
    case ScriptCommand::Timescale: emit("timescale = " + formatNumber(engine_.time().timeScale())); return;
    case ScriptCommand::Volume:
        emit("volume = " + formatNumber(need<AudioSystem>(engine_, "audio").listenerVolume()));
        return;
    case ScriptCommand::Objects: {
        std::size_t live = 0;
        // forEach can still visit objects whose destruction is pending; they add 0. Five visited
        // with two pending gives "objects = 3".
        engine_.scene().forEach([&](const SceneObject& o) { live += o.destroyPending() ? 0 : 1; });
        emit("objects = " + std::to_string(live));
        return;
    }
    case ScriptCommand::Count:
        // Goes by name, not by path, so several matches are fine and no match prints 0 instead of
        // failing the line.
        emit("count " + line.words[0] + " = " + std::to_string(engine_.scene().findByName(line.words[0]).size()));
        return;
    case ScriptCommand::Log:
        // A text written as several lines keeps them: only its first carries the mark.
        for (const LogLine& l : engine_.log().takeNew()) emit("log: " + l.text);
        return;
    case ScriptCommand::ServiceSignIn:
    case ScriptCommand::ServiceNetwork:
    case ScriptCommand::ServiceAdReady:
    case ScriptCommand::ServiceAdResult:
    case ScriptCommand::ServiceCalls: service(line); return;
    case ScriptCommand::Screenshot:
        // Calling an empty std::function would throw std::bad_function_call, whose text says
        // nothing of a renderer.
        if (!screenshot_) throw ScriptFault("renderer not available");
        screenshot_(line.words[0]);
        return;
    // Only sets the flag; run sees it through finished before the next line.
    case ScriptCommand::Quit: quit_ = true; return;
    }
}

// An unknown target throws before the router is touched and before a frame runs. A refusal by the
// router is milder: its reason is printed and the script goes on. An empty reason means success.
void ScriptRunner::pointer(const ScriptLine& line) {
    PointerRouter& router = need<PointerRouter>(engine_, "pointer");
    SceneObject& o = object(line);
    std::string reason;
    const char* verb = "";
    switch (line.command) {
    case ScriptCommand::Click:
        reason = router.click(o);
        verb = "clicked";
        break;
    case ScriptCommand::Press:
        reason = router.press(o);
        verb = "pressed";
        break;
    default:
        reason = router.release(o);
        verb = "released";
        break;
    }
    // The frame runs either way, as it would for a player who missed.
    if (!reason.empty()) emit(line.target.text + ": not " + verb + " (" + reason + ")");
    runFrames(1);
}

// Runs no frame itself, so several axis, hold and free lines can be combined before the next frame
// sees them.
void ScriptRunner::input(const ScriptLine& line) {
    Input& in = need<Input>(engine_, "input");
    if (!input_) {
        // The script's own source, beside the devices; it joins at the first axis, hold or free.
        input_ = std::make_unique<ScriptInput>();
        in.addSource(input_.get());
    }
    const std::string& name = line.words[0];
    if (line.command == ScriptCommand::Axis) {
        // A misspelled name fails the line here instead of passing unnoticed.
        if (!in.hasAxis(name)) throw ScriptFault("no input axis named '" + name + "' is declared");
        input_->setAxis(name, static_cast<float>(line.number));
    } else {
        if (!in.hasButton(name)) throw ScriptFault("no input button named '" + name + "' is declared");
        if (line.command == ScriptCommand::Hold) input_->hold(name);
        else input_->release(name);
    }
}

// `key` sends down and up and then runs one frame; `keydown` leaves out the up, `keyup` the down.
// Only the down can report a clicked object.
void ScriptRunner::key(const ScriptLine& line) {
    if (!keyboard_) {
        // The keyboard joins the input at the first key, as the window's would.
        keyboard_ = std::make_unique<KeyboardInput>();
        // Unlike the axis and button commands, this does not insist on the Input module: without
        // it the keys still go through KeyRouter.
        if (Input* in = engine_.findModule<Input>()) in->addSource(keyboard_.get());
    }
    const std::string& name = line.words[0];
    const SDL_Scancode code = keyCode(name);
    SceneObject* clicked = nullptr;
    if (line.command != ScriptCommand::KeyUp) clicked = KeyRouter(engine_).keyDown(*keyboard_, code);
    if (line.command != ScriptCommand::KeyDown) KeyRouter(engine_).keyUp(*keyboard_, code);
    // Printed before the frame runs, because the frame could destroy the object and leave this
    // pointer dangling.
    if (clicked)
        emit((line.command == ScriptCommand::Key ? "key " : "keydown ") + name + ": clicks " + clicked->path());
    runFrames(1);
}

void ScriptRunner::setField(const ScriptLine& line) {
    Component& c = TargetResolver::component(object(line), line.target.type);
    const FieldInfo& field = TargetResolver::field(c, line.target.member);
    // Valid JSON is taken as such (3, true, [1, 2, 0], "text", null); anything else is a text.
    const std::string& text = line.words[0];
    Json value;
    try {
        // A text that happens to be JSON counts as JSON: true arrives as a boolean, while Play
        // fails to parse and arrives as the string "Play".
        value = parseJsonText("script", text);
    } catch (const std::exception&) {
        value = Json(text);
    }
    LoadContext context(engine_);
    try {
        field.load(c, value, context);
    } catch (const FieldError& e) {
        // FieldError is rethrown with the target as written in front; execute then adds the line
        // number.
        throw ScriptFault(line.target.text + ": " + e.what());
    }
}

// The lookups stay outside the guarded call, so a wrong object, type or operation name still fails
// the line. Only what the operation itself throws is contained.
void ScriptRunner::callOperation(const ScriptLine& line) {
    Component& c = TargetResolver::component(object(line), line.target.type);
    const OperationInfo& op = TargetResolver::operation(c, line.target.member);
    // As a button binding: a throwing operation is logged and the script goes on.
    engine_.guarded(c, op.name.c_str(), [&] { op.call(c); });
}

void ScriptRunner::print(const ScriptLine& line) {
    SceneObject& o = object(line);
    if (!line.target.hasMember()) {
        emit(line.target.text + " active=" + (o.activeInHierarchy() ? "1" : "0") +
             " position=" + FieldCodec<Vec3>::print(o.position()));
        return;
    }
    const Component& c = TargetResolver::component(o, line.target.type);
    const FieldInfo& field = TargetResolver::field(c, line.target.member);
    emit(line.target.text + " = " + field.print(c));
}

void ScriptRunner::put(const ScriptLine& line) {
    ProgressStore& store = need<ProgressStore>(engine_, "store");
    // The quotes choose the stored type: a quoted 5 goes through setString, a bare 5 through
    // setInt. printStore asks isText to pick the matching getter.
    if (line.text) store.setString(line.words[0], line.words[1]);
    else store.setInt(line.words[0], static_cast<std::int32_t>(line.integer));
}

void ScriptRunner::printStore(const ScriptLine& line) {
    const ProgressStore& store = need<ProgressStore>(engine_, "store");
    const std::string& key = line.words[0];
    // A missing key is an answer, not an error, so scripts can check that something was never
    // stored.
    std::string value = "<absent>";
    if (store.has(key)) {
        value = store.isText(key) ? store.getString(key) : std::to_string(store.getInt(key));
    }
    emit("store " + key + " = " + value);
}

void ScriptRunner::service(const ScriptLine& line) {
    if (line.command == ScriptCommand::ServiceCalls) {
        for (const std::string& call : need<Services>(engine_, "services").takeCalls()) emit("service: " + call);
        return;
    }
    // Fetched only after the calls command has returned, so listing calls needs just Services,
    // while the commands below need LocalOutcomes.
    LocalOutcomes& outcomes = need<LocalOutcomes>(engine_, "services");
    const std::string& word = line.words[0];
    switch (line.command) {
    case ScriptCommand::ServiceSignIn: outcomes.setSignIn(known(LocalOutcomes::parseOk(word), word)); return;
    case ScriptCommand::ServiceNetwork: outcomes.setNetwork(known(LocalOutcomes::parseNetwork(word), word)); return;
    // No parser stands behind this one: any word but "ready" means not ready, so it relies on the
    // reader having checked the word.
    case ScriptCommand::ServiceAdReady: outcomes.setAdReady(word == "ready"); return;
    case ScriptCommand::ServiceAdResult: outcomes.setAdResult(known(LocalOutcomes::parseResult(word), word)); return;
    default: return;
    }
}

} // namespace tw
