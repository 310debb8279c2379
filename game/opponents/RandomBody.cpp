/*
 * Each time the body is enabled, hides every hair and face, then shows one random entry of each
 * list that is not empty.
 */
#include "game/opponents/RandomBody.hpp"

namespace zen {

namespace {
void hideAll(const std::vector<Ref<GameObject>>& objects) {
    for (const auto& g : objects)
        if (g) g->setActive(false);
}

int showOne(World& world, const std::vector<Ref<GameObject>>& objects) {
    const int index = world.random().range(0, static_cast<int>(objects.size()));
    // A null entry can be drawn too: then nothing is shown, but its index is still returned.
    if (GameObject* g = objects[static_cast<size_t>(index)].get()) g->setActive(true);
    return index;
}
}  // namespace

void RandomBody::HideHairs() { hideAll(hairs); }
void RandomBody::HideFaces() { hideAll(faces); }

void RandomBody::onEnable() {
    if (!hairs.empty()) {
        HideHairs();
        hairsIndex = showOne(world(), hairs);
    }
    if (!faces.empty()) {
        HideFaces();
        faceIndex = showOne(world(), faces);
    }
}

}  // namespace zen
