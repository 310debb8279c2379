#pragma once
// A line on the menus that says when the player's progress is not being saved (the profile is read-only,
// the disk is full, another copy of the game is using it), and goes away once it is saved again. The
// log says it too, but a player does not read the log.
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class ProfileSaveNotice : public Component {
public:
    Ref<Text> text;  // cleared while everything is saved

    // What the line says for a store's problem; empty for none.
    static std::string message(const std::string& problem);

protected:
    void onEnable() override { refresh(); }
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void refresh();
    double nextCheck_ = 0;
};

}  // namespace zen
