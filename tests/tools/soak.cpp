// The soak: one headless game process plays survival matches from the splash, one after another, for a
// stretch of game time, and watches its own size. Each round starts at the splash again, as a new
// launch would, and is measured there: the live object count and the resident memory. After the warm-up
// rounds (first scenes, caches, the font atlas) both must stay within a few per cent of where they were,
// or something is kept from every match.
//
//   zentra_soak [--minutes M] [--match-cap S] [--warmup N] [--max-growth PCT] [--seed N] [--profile PATH]
//               [--one-world] [--crowd N] [--trace] [--stall-minutes M] [--allow-stalls]
//
// Each round is measured in the menus a second after its match, where every round ends the same way.
// --match-cap leaves a match after S seconds of play for the menus, so a short run still goes through
// many rounds; 0 plays every match to the end. By default every round builds the game's world afresh,
// as a relaunch would, and the resident size shows what outlives a world; --one-world keeps one world
// for the whole run, as one long session of play would (the autopilot must then start its clocks when
// it is made, not at the world's start). --crowd N keeps N opponents on the map while a match is played
// (every second the spawner is asked for as many as are missing), as the crowd benchmarks do, so that
// what a crowd leaves behind (ragdolls, sounds, contacts) has rounds to pile up in. The resident size is
// judged in the plain build. Prints one line per round and a JSON summary; exits 1 when a
// round fails or a figure grows past the limit. A match still going after --stall-minutes (10) of game
// time is a stall: the run says where everyone stands, leaves it for the menus and, unless
// --allow-stalls, fails at the end. --trace prints the scene every 30 s of game time.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <fmt/format.h>

#include "app/autopilot.hpp"
#include "content/content.hpp"
#include "engine/anim/animation.hpp"
#include "engine/audio/audio.hpp"
#include "engine/core/world.hpp"
#include "engine/nav/nav_mesh.hpp"
#include "engine/physics/physics_world.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"
#include "engine/render/render_system.hpp"
#include "engine/ui/ui_system.hpp"
#include "game/gameplay/SurvivalMode.hpp"
#include "game/opponents/dummyAi.hpp"
#include "game/player/characterControls.hpp"

#if defined(__SANITIZE_ADDRESS__)
#define ZENTRA_SOAK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZENTRA_SOAK_ASAN 1
#endif
#endif

namespace {

using namespace zen;

struct Options {
    double minutes = 30;
    double matchCap = 0;
    int warmup = 2;
    double maxGrowth = 5;
    uint64_t seed = 1;
    std::string profile;
    bool oneWorld = false;
    int crowd = 0;
    bool trace = false;
    double stallMinutes = 10;
    bool allowStalls = false;
};

bool parse(int argc, char** argv, Options& o) {
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const bool hasValue = i + 1 < argc;
        if (a == "--minutes" && hasValue) o.minutes = std::atof(argv[++i]);
        else if (a == "--match-cap" && hasValue) o.matchCap = std::atof(argv[++i]);
        else if (a == "--warmup" && hasValue) o.warmup = std::atoi(argv[++i]);
        else if (a == "--max-growth" && hasValue) o.maxGrowth = std::atof(argv[++i]);
        else if (a == "--seed" && hasValue) o.seed = std::strtoull(argv[++i], nullptr, 10);
        else if (a == "--profile" && hasValue) o.profile = argv[++i];
        else if (a == "--one-world") o.oneWorld = true;
        else if (a == "--crowd" && hasValue) o.crowd = std::atoi(argv[++i]);
        else if (a == "--trace") o.trace = true;
        else if (a == "--stall-minutes" && hasValue) o.stallMinutes = std::atof(argv[++i]);
        else if (a == "--allow-stalls") o.allowStalls = true;
        else return false;
    }
    return o.minutes > 0 && o.warmup >= 0 && o.maxGrowth >= 0 && o.crowd >= 0 && o.crowd <= 200;
}

double residentMiB() {
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::string clock(double seconds) {
    const int s = static_cast<int>(seconds);
    return fmt::format("{:02}:{:02}:{:02}", s / 3600, s / 60 % 60, s % 60);
}

// The game as the application sets it up for --headless, at its first scene.
std::unique_ptr<World> makeWorld(uint64_t seed) {
    auto world = std::make_unique<World>();
    world->random().setSeed(seed);
    auto services = std::make_shared<HeadlessServices>();
    services->setScreenSize({1280, 720});
    world->setApp(services);
    world->addSystem<RenderSystem>(*world);
    world->ensureSystem<PhysicsWorld>();
    world->ensureSystem<NavMeshSystem>();
    world->ensureSystem<AnimationSystem>();
    world->ensureSystem<AudioSystem>();
    world->ensureSystem<UiSystem>();
    content::registerScenes(*world);
    world->loadScene(0);
    return world;
}

struct Sample {
    int round;
    double gameSeconds;
    size_t objects;
    double rss;
    size_t mostOpponents;  // during the round's match
};

// Asks the survival spawner for the opponents the crowd is short of; they arrive half a second later.
void topUpCrowd(World& world, int crowd) {
    SurvivalMode* spawner = SurvivalMode::instance.get();
    if (!spawner) return;
    const int alive = static_cast<int>(world.countObjectsOfType<dummyAi>());
    for (int i = alive; i < crowd; ++i) spawner->SpawnOpponent();
}

}  // namespace

int main(int argc, char** argv) {
    Options o;
    if (!parse(argc, argv, o)) {
        std::fprintf(stderr,
                     "usage: %s [--minutes M] [--match-cap S] [--warmup N] [--max-growth PCT] [--seed N] "
                     "[--profile PATH] [--one-world] [--crowd N] [--trace] [--stall-minutes M] [--allow-stalls]\n",
                     argv[0]);
        return 2;
    }
    // The game's own lines would drown the figures; warnings and errors still show.
    log::setThreshold(log::Level::Warning);

    std::filesystem::path tempDir;
    if (o.profile.empty()) {
        std::string pattern = (std::filesystem::temp_directory_path() / "zentra-soak-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) {
            std::fprintf(stderr, "soak: cannot make a temporary folder\n");
            return 1;
        }
        tempDir = pattern;
        o.profile = (tempDir / "profile.db").string();
    }
    PlayerPrefs::setStore(SqlitePrefStore::open(o.profile));

    int status = 0;
    std::vector<Sample> samples;
    int matches = 0;
    int stalled = 0;
    const auto wallStart = std::chrono::steady_clock::now();
    {
        constexpr float kFrame = 1.0f / 60.0f;
        const int64_t budget = static_cast<int64_t>(o.minutes * 60.0 * 60.0);
        int64_t frames = 0;
        const auto gameSeconds = [&] { return static_cast<double>(frames) / 60.0; };
        const auto run = [&](World& world, int n) {
            for (int i = 0; i < n; ++i, ++frames) world.step(kFrame);
        };
        std::unique_ptr<World> world;
        for (int round = 0; frames < budget; ++round) {
            if (world && o.oneWorld) {
                // A new launch in the same process: the splash again. A match left in the middle may have
                // left the clock slowed; leaving by its buttons would have reset it.
                world->time().timeScale = 1.0f;
                world->loadScene(0);
            } else {
                world.reset();
                world = makeWorld(o.seed + static_cast<uint64_t>(round));
            }
            run(*world, 2);

            app::Autopilot::Settings settings;
            settings.seed = o.seed * 1000 + static_cast<uint64_t>(round);
            app::Autopilot pilot(*world, settings);
            double playStart = -1;
            bool capped = false;
            size_t mostOpponents = 0;
            while (!pilot.finished() && frames < budget) {
                pilot.beforeFrame();
                run(*world, 1);
                const std::string& scene = world->activeScene().name();
                if (scene != "Menus" && scene != "Splash" && playStart < 0) playStart = gameSeconds();
                if (playStart >= 0 && frames % 60 == 0) {
                    if (o.crowd > 0) topUpCrowd(*world, o.crowd);
                    mostOpponents = std::max(mostOpponents, world->countObjectsOfType<dummyAi>());
                }
                if (o.trace && frames % (60 * 30) == 0)
                    std::printf("soak:   %s  %s  objects %zu  time scale %g  players %zu  opponents %zu\n",
                                clock(gameSeconds()).c_str(), scene.c_str(), world->liveObjectCount(),
                                world->time().timeScale, world->countObjectsOfType<characterControls>(),
                                world->countObjectsOfType<dummyAi>());
                if (o.matchCap > 0 && playStart >= 0 && gameSeconds() - playStart > o.matchCap) {
                    capped = true;
                    break;
                }
                if (playStart >= 0 && gameSeconds() - playStart > o.stallMinutes * 60) {
                    // No match lasts this long while both sides fight: say where everyone stands.
                    ++stalled;
                    std::printf("soak: round %d: the match in %s has gone on for %.0f minutes of game time\n", round,
                                scene.c_str(), o.stallMinutes);
                    for (characterControls* p : world->findObjectsOfType<characterControls>()) {
                        const vec3 at = p->transform().position();
                        std::printf("soak:   player at (%.1f, %.1f, %.1f)\n", at.x, at.y, at.z);
                    }
                    for (dummyAi* a : world->findObjectsOfType<dummyAi>()) {
                        const vec3 at = a->transform().position();
                        std::printf("soak:   %s at (%.1f, %.1f, %.1f), health %d\n", a->gameObject().name().c_str(),
                                    at.x, at.y, at.z, a->health);
                    }
                    capped = true;
                    break;
                }
            }
            if (pilot.failed()) {
                std::printf("soak: round %d failed: %s\n", round, pilot.summary().json().c_str());
                status = 1;
                break;
            }
            if (!pilot.finished() && !capped) break;  // the time ran out in the middle of a match
            if (pilot.finished()) ++matches;
            if (capped) {
                // Out of the match the way the pause menu's exit goes: back to the menus.
                world->time().timeScale = 1.0f;
                world->loadScene("Menus");
            }
            // Measured in the menus, a second after the match: the same place every round.
            run(*world, 60);
            samples.push_back({round, gameSeconds(), world->liveObjectCount(), residentMiB(), mostOpponents});
            const Sample& m = samples.back();
            std::printf("soak: round %d  game %s  matches %d  opponents %zu  objects %zu  rss %.1f MiB\n", round,
                        clock(m.gameSeconds).c_str(), matches, m.mostOpponents, m.objects, m.rss);
            std::fflush(stdout);
        }
    }
    PlayerPrefs::setStore(nullptr);
    if (!tempDir.empty()) {
        std::error_code ec;
        std::filesystem::remove_all(tempDir, ec);
    }
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - wallStart).count();

    // Flat after the warm-up: every later round within the limit of the first one measured.
    double objectGrowth = 0, rssGrowth = 0;
    bool judged = false;
    if (static_cast<int>(samples.size()) > o.warmup + 1) {
        judged = true;
        const Sample& base = samples[static_cast<size_t>(o.warmup)];
        for (size_t i = static_cast<size_t>(o.warmup); i < samples.size(); ++i) {
            objectGrowth = std::max(objectGrowth, 100.0 * (static_cast<double>(samples[i].objects) /
                                                               static_cast<double>(base.objects) - 1.0));
            rssGrowth = std::max(rssGrowth, 100.0 * (samples[i].rss / base.rss - 1.0));
        }
    }
#ifdef ZENTRA_SOAK_ASAN
    // The address sanitizer holds freed memory in quarantine and keeps shadow pages of its own, so the
    // resident size says nothing about the game; here the run is about the sanitizer's verdict.
    const bool rssJudged = false;
#else
    const bool rssJudged = judged;
#endif
    if (!judged) {
        std::printf("soak: only %zu rounds, too few to judge growth after %d warm-up rounds\n", samples.size(),
                    o.warmup);
        status = 1;
    } else {
        if (objectGrowth > o.maxGrowth) {
            std::printf("soak: the live object count grew %.1f%% after the warm-up (limit %.1f%%)\n", objectGrowth,
                        o.maxGrowth);
            status = 1;
        }
        if (rssJudged && rssGrowth > o.maxGrowth) {
            std::printf("soak: the resident size grew %.1f%% after the warm-up (limit %.1f%%)\n", rssGrowth,
                        o.maxGrowth);
            status = 1;
        }
    }
    if (stalled > 0 && !o.allowStalls) {
        std::printf("soak: %d match(es) stalled\n", stalled);
        status = 1;
    }
    if (o.crowd > 0 && judged) {
        // A crowd that never came would judge nothing about crowds.
        size_t most = 0;
        for (const Sample& s : samples) most = std::max(most, s.mostOpponents);
        if (static_cast<int>(most) * 10 < o.crowd * 9) {
            std::printf("soak: at most %zu opponents were on the map, not the %d asked for\n", most, o.crowd);
            status = 1;
        }
    }
    const Sample last = samples.empty() ? Sample{} : samples.back();
    std::printf(
        "{\"game_seconds\":%.0f,\"wall_seconds\":%.1f,\"rounds\":%zu,\"matches\":%d,\"stalled\":%d,\"crowd\":%d,"
        "\"objects\":%zu,\"rss_mib\":%.1f,\"object_growth_pct\":%.2f,\"rss_growth_pct\":%.2f,\"rss_judged\":%s,"
        "\"ok\":%s}\n",
        samples.empty() ? 0.0 : o.minutes * 60, wall, samples.size(), matches, stalled, o.crowd, last.objects, last.rss,
        objectGrowth, rssGrowth, rssJudged ? "true" : "false", status == 0 ? "true" : "false");
    return status;
}
