#pragma once
// The dialog that asks for the player's name: a typed prompt, then the field and the OK button.
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

class TextTyper;

namespace zen {

class NameManager : public Component {
public:
    Ref<GameObject> namePanel;
    Ref<::TextTyper> nameText;
    Ref<GameObject> nameInput;        // carries the InputField
    Ref<GameObject> okButton;
    Ref<GameObject> placeholderText;  // carries a Text with the stored name
    Ref<GameObject> required;
    Ref<AudioSource> buttonAudioSource;

    // The longest name the field takes, in characters: fits the top bar and a kill line at phone size.
    static constexpr int kNameLimit = 16;
    static constexpr const char* kPrompt = "Enter your name......!";
    static constexpr double kPromptDelay = 0.1;
    static constexpr double kFieldDelay = 2.0;

    void Initialization();
    void SetName();

    const std::string& lastName() const { return name; }

protected:
    void onEnable() override { Initialization(); }
    unsigned frameHooks() const override { return 0; }

private:
    InputField* field() const;
    std::string name;
};

}  // namespace zen
