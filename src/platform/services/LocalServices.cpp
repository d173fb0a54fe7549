/*
 * Reads the service settings, registers the shared modules on the engine and hands each provider
 * to Services. Settings are checked first, then LocalOutcomes, Services and ServiceOverlay are
 * added, because the providers built afterwards take references to them. An "online" section
 * selects OnlineGameServices with OnlineRuns; without one LocalGameServices keeps the scores. Ads,
 * network, Java and address providers are set the same way in both cases. The progress store is
 * looked up on the engine, so it has to be installed before this runs to be used.
 */
#include "platform/services/LocalServices.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <optional>

#include "platform/core/Engine.h"
#include "platform/core/Errors.h"
#include "platform/core/Fnv.h"
#include "platform/data/Settings.h"
#include "platform/services/LocalAdService.h"
#include "platform/services/LocalAddressOpener.h"
#include "platform/services/LocalGameServices.h"
#include "platform/services/LocalJavaBridge.h"
#include "platform/services/LocalNetwork.h"
#include "platform/services/LocalOutcomes.h"
#include "platform/services/OnlineAnswers.h"
#include "platform/services/OnlineGameServices.h"
#include "platform/services/OnlineRuns.h"
#include "platform/services/ServiceUrl.h"
#include "platform/services/SystemHandlers.h"
#include "platform/store/ProgressStore.h"
#include "platform/ui/ServiceOverlay.h"

namespace tw {

namespace {

// Orders names piece by piece: a run of digits in both is compared as a number, anything else
// character by character. It is a strict order, as std::sort needs, so equal names give false.
bool naturalLess(const std::string& a, const std::string& b) {
    std::size_t i = 0, j = 0;
    auto digit = [](char c) { return c >= '0' && c <= '9'; };
    while (i < a.size() && j < b.size()) {
        if (digit(a[i]) && digit(b[j])) {
            std::size_t ei = i, ej = j;
            while (ei < a.size() && digit(a[ei])) ++ei;
            while (ej < b.size() && digit(b[ej])) ++ej;
            const std::string na = a.substr(i, ei - i), nb = b.substr(j, ej - j);
            // Without leading zeros the longer run is the larger number, so no conversion is
            // needed and long runs cannot overflow. "score_500" against "score_1000" compares 3
            // digits with 4 and puts 500 first, where plain text order would put it last.
            if (na.size() != nb.size()) return na.size() < nb.size();
            if (na != nb) return na < nb;
            i = ei;
            j = ej;
        } else {
            if (a[i] != b[j]) return a[i] < b[j];
            ++i;
            ++j;
        }
    }
    // One name ran out with all before it equal, so the one with less left comes first: "score"
    // before "score_2".
    return a.size() - i < b.size() - j;
}

std::vector<ServiceEntry> entriesOf(const Settings& s) {
    s.text("ids.leaderboard_the_most_nimble_bouncer"); // the section must be there
    std::vector<ServiceEntry> out;
    for (const auto& [key, value] : s.root().at("ids").items()) {
        if (!value.is_string()) throw DataError(s.file() + ": key 'ids." + key + "' must be a text");
        out.push_back({key, value.get<std::string>()});
    }
    // The screens list them with numbers in numeric order ("score_500" before "score_1000").
    std::sort(out.begin(), out.end(),
              [](const ServiceEntry& a, const ServiceEntry& b) { return naturalLess(a.key, b.key); });
    return out;
}

// "online": {"url": "http://HOST:PORT", "tokenFile": PATH (optional)}. Empty when there is no "online".
std::optional<OnlineGameServices::Config> onlineConfig(const Settings& s, const ProgressStore* store) {
    if (!s.has("online")) return std::nullopt;
    const std::string url = s.text("online.url");
    std::string problem;
    if (!ServiceUrl::parse(url, problem))
        throw DataError(s.file() + ": key 'online.url' must be http://HOST:PORT or https://HOST:PORT: it " + problem +
                        " (got '" + online::printable(url, 80) + "')");
    OnlineGameServices::Config c;
    c.url = url;
    if (s.has("online.maxAnswerBytes")) {
        const double max = s.number("online.maxAnswerBytes");
        // Written as a negated range so that NaN is refused too. The range is tested before the
        // cast, which keeps the conversion to size_t defined; the cast back then exposes
        // fractions, as 2048.5 becomes 2048 and differs.
        if (!(max >= 1024 && max <= 16 * 1024 * 1024) || max != static_cast<double>(static_cast<std::size_t>(max)))
            throw DataError(s.file() + ": key 'online.maxAnswerBytes' must be a whole number from 1024 to 16777216");
        c.timeouts.maxAnswerBytes = static_cast<std::size_t>(max);
    }
    if (s.has("online.tokenFile")) {
        // A path in the settings wins over the one derived from the progress file. With neither a
        // setting nor a store on disk, tokenPath keeps the default of Config.
        c.tokenPath = s.text("online.tokenFile");
    } else if (store && !store->inMemoryOnly() && !store->path().empty() && store->path() != ":memory:") {
        c.tokenPath = onlineTokenPath(store->path(), url);
    }
    return c;
}

} // namespace

std::string onlineTokenPath(const std::string& storePath, const std::string& url) {
    // Room enough for the 13 characters of the prefix, 16 hex digits and the final null, 30 in
    // all.
    char name[40];
    // The hash is taken from the address as written in the settings, so two spellings of one
    // server lead to two files and two sign-ins. Changing the hash or the format would orphan
    // tokens already kept.
    std::snprintf(name, sizeof name, "online-token-%016llx", static_cast<unsigned long long>(fnv(url)));
    // For a store path without a folder parent_path is empty and the result is the bare file name,
    // relative to the working directory.
    return (std::filesystem::path(storePath).parent_path() / name).string();
}

void installLocalServices(Engine& engine, const Settings& settings, bool headless) {
    // Everything the services read is checked now, so a bad file stops the start and not a later click.
    const std::string scheme = settings.text("store.scheme");
    if (!LocalAddressOpener::validScheme(scheme))
        throw DataError(settings.file() + ": key 'store.scheme' must be a scheme name such as \"market\" (got '" +
                        scheme + "')");
    settings.text("store.pageAddress");
    settings.text("store.link");
    settings.text("ads.gameId");
    std::vector<ServiceEntry> entries = entriesOf(settings);

    // The settings give the first values; the providers hold a reference to this one module, so a
    // later change by the script reaches them all.
    auto& outcomes = engine.addModule(std::make_unique<LocalOutcomes>(LocalOutcomes::fromSettings(settings)));
    auto& services = engine.addModule(std::make_unique<Services>());
    auto& overlay = engine.addModule(std::make_unique<ServiceOverlay>(engine.time()));
    services.setLog(&engine.log());

    // Headless the handlers stay empty, and the Java bridge and the address opener below receive
    // those empty functions.
    SystemHandlers system = headless ? SystemHandlers{} : sdlSystemHandlers();
    ProgressStore* store = engine.findModule<ProgressStore>();
    // A null db means no store is installed or its database is not open; a non-null one therefore
    // implies a non-null store.
    Database* db = store && store->database().isOpen() ? &store->database() : nullptr;

    if (auto online = onlineConfig(settings, store)) {
        OnlineRuns::Config runs;
        // Copied here because online is moved into the provider further down.
        runs.url = online->url;
        if (settings.has("online.retrySeconds")) {
            const double s = settings.number("online.retrySeconds");
            // Zero and NaN both fail this test. A value such as 2.5 is kept as 2500 milliseconds.
            if (!(s > 0 && s <= 3600))
                throw DataError(settings.file() + ": key 'online.retrySeconds' must be from 0 to 3600 seconds");
            runs.retryAfter = std::chrono::milliseconds(static_cast<std::int64_t>(s * 1000));
        }
        if (settings.has("online.keepSeconds")) {
            const double s = settings.number("online.keepSeconds");
            if (!(s > 0 && s <= 3600))
                throw DataError(settings.file() + ": key 'online.keepSeconds' must be from 0 to 3600 seconds");
            runs.keepEvery = std::chrono::milliseconds(static_cast<std::int64_t>(s * 1000));
        }
        // Picks the leaderboard the runs count for. The first "leaderboard_" entry in sorted order
        // serves as a fallback, and the named one replaces it wherever it stands in the list. This
        // has to happen before entries is moved into the provider.
        for (const auto& e : entries)
            if (e.key == "leaderboard_the_most_nimble_bouncer" ||
                (runs.leaderboard.empty() && e.key.rfind("leaderboard_", 0) == 0))
                runs.leaderboard = e.id;
        auto provider = std::make_unique<OnlineGameServices>(services, outcomes, overlay, engine.log(),
                                                             std::move(entries), std::move(*online));
        // OnlineRuns takes the provider by reference before Services becomes its owner. Moving the
        // unique_ptr afterwards does not move the object, so the reference still holds.
        engine.addModule(std::make_unique<OnlineRuns>(engine, *provider, db, runs));
        services.setGameServices(std::move(provider));
        services.setWantsRuns(true); // every run is recorded and posted with its ticket
    } else {
        auto games =
            std::make_unique<LocalGameServices>(services, outcomes, overlay, engine.log(), db, std::move(entries));
        // Dereferencing store is allowed here since db comes from it. Without a database there are
        // no commits to join.
        if (db) games->writeWithCommitsOf(*store);
        services.setGameServices(std::move(games));
    }
    services.setAds(std::make_unique<LocalAdService>(services, outcomes, overlay, engine.time(), engine.log()));
    services.setNetwork(std::make_unique<LocalNetwork>(outcomes));
    services.setJava(std::make_unique<LocalJavaBridge>(services, system.setClipboard));
    // Web addresses and the store's own scheme are the schemes handed to the opener; the scheme
    // passed validScheme above.
    services.setAddresses(std::make_unique<LocalAddressOpener>(
        services, engine.log(), std::vector<std::string>{"http", "https", scheme}, system.openAddress));
}

} // namespace tw
