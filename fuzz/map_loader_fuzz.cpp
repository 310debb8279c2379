// Map files are written by hand and read strictly: whatever the bytes, the loader either returns a map
// that holds up to its own rules or names what it refused, and never crashes on the way.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

#include "content/scenes/arena_map.hpp"
#include "engine/platform/log.hpp"

namespace {

bool finite(const zen::vec3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// A broken promise of the code under test: say which, then crash so that libFuzzer keeps the input.
#define check(condition)                                                                    \
    do {                                                                                    \
        if (!(condition)) {                                                                 \
            std::fprintf(stderr, "%s:%d: failed: %s\n", __FILE__, __LINE__, #condition);     \
            std::abort();                                                                   \
        }                                                                                   \
    } while (false)

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    zen::log::setEcho(false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    // Both the rules of an arena and the looser ones of a scripted scene.
    for (const zen::content::MapRules& rules : {zen::content::MapRules{}, zen::content::MapRules{0, 0, 0}}) {
        const zen::content::MapLoadResult result = zen::content::parseMap(text, rules);
        if (!result) {
            check(!result.error.empty());
            continue;
        }
        const zen::content::MapData& map = *result.map;
        check(static_cast<int>(map.playerSpawns.size()) >= rules.minPlayerSpawns);
        check(static_cast<int>(map.survivalSpawns.size()) >= rules.minOpponentSpawns);
        check(static_cast<int>(map.cameras.size()) >= rules.minCameras);
        for (const zen::content::MapShape& shape : map.shapes) {
            check(shape.material >= 0 && shape.material < static_cast<int>(map.materials.size()));
            check(finite(shape.position) && finite(shape.size) && finite(shape.rotation));
        }
        check(finite(map.sun.direction));
    }
    return 0;
}
