/*
 * Switches a weapon's attachment objects on where their name equals the one stored under the
 * weapon's name, off otherwise, and then sets its render layer.
 */
#include "game/weapons/attachMan.hpp"

#include "game/profile/ProfileSchema.hpp"
#include "game/weapons/weaponFx.hpp"
#include "game/misc/RenderLayers.hpp"

namespace zen {

void attachMan::awake() {
    setAttachment();
    // Has to follow setAttachment, which would switch the default sight off again if it is also in
    // the list.
    if (!profile::has(profile::keys::Sight, gameObject().name()) && defaultSight) defaultSight->setActive(true);
    setLayer();
}

void attachMan::setAttachment() {
    const std::string& n = gameObject().name();
    const std::string barrel = profile::getString(profile::keys::Barrel, n);
    const std::string sight = profile::getString(profile::keys::Sight, n);
    for (const auto& a : barrelAttachments)
        if (a) a->setActive(a->name() == barrel);
    for (const auto& a : sightAttachments)
        if (a) a->setActive(a->name() == sight);
}

void attachMan::setLayer() { weaponFx::setRendererLayer(gameObject(), kWeaponLayer); }

}  // namespace zen
