#pragma once
// The gun-skin choice by index: a row of skinned gun models of the showcase, and the material of the
// chosen skin on a gun model.
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/render/material.hpp"

namespace zen {

// A row of gun models, one per skin; the shown one is the selected skin.
class GunSkins : public Component {
public:
    std::vector<Ref<GameObject>> guns;
    int counter = 0;

    void ActiveGun(int index);
    void HideAll();

protected:
    void onEnable() override;
    unsigned frameHooks() const override { return 0; }
};

// Gives its object's renderer the material of the selected skin.
class ApplyGunTexture : public Component {
public:
    std::vector<MaterialRef> mats;

protected:
    void onEnable() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
