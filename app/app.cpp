#include "app/app.hpp"

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>

#include "content/content.hpp"
#include "engine/core/world.hpp"
#include "engine/platform/log.hpp"
#include "engine/prefs/pref_store.hpp"

namespace zen::app {

int run(const Options& options) {
    const std::string profilePath = options.profile.value_or(defaultProfilePath());
    PlayerPrefs::setStore(SqlitePrefStore::open(profilePath));

    World world;
    if (options.seed) world.random().setSeed(*options.seed);
    auto services = std::make_shared<HeadlessServices>();
    services->setScreenSize({options.width, options.height});
    world.setApp(services);
    content::registerScenes(world);

    if (options.scene) {
        if (!world.sceneDef(*options.scene)) {
            std::fprintf(stderr, "zentra: there is no scene named \"%s\"\n", options.scene->c_str());
            return 2;
        }
        world.loadScene(*options.scene);
    } else if (world.sceneDef(0)) {
        world.loadScene(0);
    }

    if (!options.headless) log::info("no window in this build yet; running without one");
    const float frameTime = 1.0f / 60.0f;
    auto last = std::chrono::steady_clock::now();
    for (int64_t frame = 0; !options.frames || frame < *options.frames; ++frame) {
        if (options.headless) {
            world.step(frameTime);
        } else {
            std::this_thread::sleep_until(last + std::chrono::microseconds(16667));
            const auto now = std::chrono::steady_clock::now();
            world.step(std::chrono::duration<float>(now - last).count());
            last = now;
        }
        if (world.app().quitRequested()) break;
    }
    return 0;
}

}  // namespace zen::app
