/*
 * Runs the name dialog in timed steps and stores the accepted name. Initialization resets the
 * dialog and schedules the prompt and then the input field; SetName refuses an empty entry, or
 * writes the name and its flag to the profile, closes the panel and refreshes the top bars.
 */
#include "game/menus/NameManager.hpp"

#include "game/menus/MenuCommon.hpp"
#include "game/menus/TopBarScript.hpp"
#include "game/misc/TextTyper.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

// The profile reads a stored name back as the field would have let the player type it.
static_assert(NameManager::kNameLimit == PlayerPrefsManager::PlayerNameLimit);

InputField* NameManager::field() const { return nameInput ? nameInput->getComponent<InputField>() : nullptr; }

void NameManager::Initialization() {
    if (TextTyper* typer = nameText.get()) {
        typer->gameObject().setActive(true);
        typer->setEnabled(true);  // it switched itself off after the last prompt
        if (typer->textt) typer->textt->text.clear();
    }
    if (placeholderText)
        if (Text* t = placeholderText->getComponent<Text>()) t->text = PlayerPrefsManager::GetPlayerName();
    // A limit of 0 or less, or one above 16, becomes 16; a stricter one such as 12 is kept.
    if (InputField* f = field(); f && (f->characterLimit <= 0 || f->characterLimit > kNameLimit))
        f->characterLimit = kNameLimit;
    menus::setActive(nameInput, false);
    menus::setActive(okButton, false);
    menus::setActive(required, false);

    // Drops steps still waiting from an earlier opening, so reopening within two seconds does not
    // show the field early.
    cancelInvoke();
    // The prompt starts after 0.1 seconds and the field follows at 2.0, both counted from this
    // call. nameText is tested again when the step fires.
    invoke("TypePrompt", [this] {
        if (nameText) nameText->StartTexting(kPrompt);
    }, kPromptDelay);
    invoke("ShowField", [this] {
        menus::setActive(nameInput, true);
        menus::setActive(okButton, true);
    }, kFieldDelay);
}

void NameManager::SetName() {
    menus::playClick(buttonAudioSource);
    InputField* f = field();
    // A missing field counts as an empty entry and is refused in the same way.
    const std::string typed = f ? f->text() : std::string();
    if (typed.empty()) {
        world().app().vibrate();
        menus::setActive(required, true);
        return;
    }
    name = typed;
    PlayerPrefsManager::SetPlayerName(typed);
    PlayerPrefsManager::SetIsPlayerNameSet(PlayerPrefsManager::FlagYes);
    menus::setActive(namePanel, false);
    menus::setActive(required, false);
    // Comes after the name is stored, so that bars set up again here can show the new one.
    for (TopBarScript* bar : world().findObjectsOfType<TopBarScript>()) bar->Initialization();
}

}  // namespace zen
