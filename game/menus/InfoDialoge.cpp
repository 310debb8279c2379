/*
 * Shows a message dialog and remembers other panels that should close along with it. Each overload
 * shows the message first, and HideDialoges closes everything and forgets the panels.
 */
#include "game/menus/InfoDialoge.hpp"

#include "game/menus/Splash.hpp"

namespace zen {

void InfoDialoge::ShowInformation(const std::string& msg) {
    if (infoText) infoText->text = msg;
    if (infoDialogeMenu) infoDialogeMenu->setActive(true);
}

// Passing null drops any panel remembered earlier.
void InfoDialoge::ShowInformation(const std::string& msg, GameObject* extraObj) {
    ShowInformation(msg);
    extraDialogeToHide = extraObj;
}

void InfoDialoge::ShowInformation(const std::string& msg, std::shared_ptr<ObjectList> extraObjs) {
    ShowInformation(msg);
    // The old list is kept because HideDialoges dereferences it unchecked.
    if (!extraObjs) {
        log::warn("InfoDialoge: ShowInformation was handed no panel list; keeping the current one");
        return;
    }
    extraDialogesToHide = std::move(extraObjs);
}

void InfoDialoge::HideDialoges() {
    if (infoDialogeMenu) infoDialogeMenu->setActive(false);
    if (extraDialogeToHide) extraDialogeToHide->setActive(false);
    // Held locally: a panel's disable hook may show the dialog again and hand over a new list.
    const std::shared_ptr<ObjectList> panels = extraDialogesToHide;
    for (const auto& panel : *panels)
        if (panel) panel->setActive(false);
    extraDialogeToHide.reset();
    // The list is shared with whoever supplied it, so clearing empties theirs too.
    panels->clear();
    if (Splash* splash = world().findObjectOfType<Splash>()) splash->GDPRDone();
}

}  // namespace zen
