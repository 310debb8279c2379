#include "game/weapons/attachMan.hpp"

#include "engine/prefs/pref_store.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/weapons/weaponFx.hpp"
#include "game/misc/RenderLayers.hpp"

namespace zen {

void attachMan::awake() {
    setAttachment();
    const std::string sightKey = gameObject().name() + PlayerPrefsManager::SightSuffix;
    if (!PlayerPrefs::hasKey(sightKey) && defaultSight) defaultSight->setActive(true);
    setLayer();
}

void attachMan::setAttachment() {
    const std::string& n = gameObject().name();
    const std::string barrel = PlayerPrefs::getString(n + PlayerPrefsManager::BarrelSuffix);
    const std::string sight = PlayerPrefs::getString(n + PlayerPrefsManager::SightSuffix);
    for (const auto& a : barrelAttachments)
        if (a) a->setActive(a->name() == barrel);
    for (const auto& a : sightAttachments)
        if (a) a->setActive(a->name() == sight);
}

void attachMan::setLayer() { weaponFx::setRendererLayer(gameObject(), kWeaponLayer); }

}  // namespace zen
