#pragma once
// The one-line message dialog every screen uses. A show call may hand over panels that the dialog's
// close button hides together with the dialog.
#include <memory>
#include <string>
#include <vector>

#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

using ObjectList = std::vector<Ref<GameObject>>;

class InfoDialoge : public Component {
public:
    Ref<Text> infoText;
    Ref<GameObject> infoDialogeMenu;
    Ref<GameObject> extraDialogeToHide;
    // Shared with the caller: closing the dialog empties the caller's list, not a copy of it.
    std::shared_ptr<ObjectList> extraDialogesToHide = std::make_shared<ObjectList>();

    void ShowInformation(const std::string& msg);
    void ShowInformation(const std::string& msg, GameObject* extraObj);
    void ShowInformation(const std::string& msg, std::shared_ptr<ObjectList> extraObjs);
    // Closes the dialog and the panels handed over; on the splash screen it then finishes the consent step.
    void HideDialoges();

protected:
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
