#pragma once
// The item records of the catalogue: plain data components placed on objects of the scenes and menus.
// Their defaults are what a freshly added record holds; the authored content overrides them.
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/texture.hpp"

namespace zen {

// One weapon skin. The name of `textureToApply` identifies the skin in the profile.
class skinItem : public Component {
public:
    TextureRef icon;
    TextureRef textureToApply;
    vec2 tileSize{1, 1};
    int cost = 100;

protected:
    unsigned frameHooks() const override { return 0; }
};

// One gun of the catalogue.
class wepItem : public Component {
public:
    TextureRef icon;
    std::string displayName = "Aks-74u";
    // The name of the weapon object in a rig's primaries.
    std::string prefabName = "Aks";
    std::string description = "A cool gun";
    int clipSize = 30;
    int maxDamage = 15;
    // The character class allowed to use the gun; its object name is compared with the profile's class.
    Ref<GameObject> classFor;
    Ref<GameObject> defaultSight;
    std::vector<Ref<GameObject>> sightAttachments;
    std::vector<Ref<GameObject>> barrelAttachments;
    std::vector<Ref<skinItem>> customSkins;
    int cost = 1000;
    int attachmentCost = 250;
    int xpRequired = 100;
    bool showAttachments = false;

protected:
    unsigned frameHooks() const override { return 0; }
};

class rankItem : public Component {
public:
    TextureRef icon;
    TextureRef iconSprite;
    std::string rankName = "Private";
    std::string abbreviation = "PVT";
    int xp = 0;

protected:
    unsigned frameHooks() const override { return 0; }
};

class cosmeticItem : public Component {
public:
    std::string displayName = "Cool Hat";
    // The name of the wearable's template.
    std::string prefabName = "coolHat";
    TextureRef icon;
    std::string description = "A funky hat that will make all of your friends jealous.";
    int cost = 5000;

protected:
    unsigned frameHooks() const override { return 0; }
};

class mapItem : public Component {
public:
    std::string levelToLoad = "demo";
    int scoreLimit = 50;
    std::string size = "Small";
    TextureRef icon;

protected:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
