#include "content/content.hpp"

#include "engine/core/world.hpp"

namespace zen::content {

void registerScenes(World& /*world*/) {
    // Scenes register here as they are authored, in build order.
}

}  // namespace zen::content
