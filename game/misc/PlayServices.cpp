/*
 * Keeps the first instance alive across scene loads, while a later duplicate destroys its own
 * object.
 */
#include "game/misc/PlayServices.hpp"

namespace zen {

void PlayServices::awake() {
    if (PlayServices* existing = instance.get(); existing && existing != this) {
        world().destroy(gameObject());
        return;
    }
    instance = this;
    world().dontDestroyOnLoad(transform().root().gameObject());
}

}  // namespace zen
