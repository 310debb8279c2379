#pragma once
// Types a text into a label letter by letter with a tick per letter, and switches itself off a second
// after the text is complete. The name dialog and the mission briefing use it.
#include <optional>
#include <string>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

class TextTyper : public zen::Component {
public:
    zen::Ref<zen::Text> textt;
    float letterPause = 0.2f;
    zen::Ref<zen::AudioSource> audioSource;
    zen::AudioClipRef typingSound;

    // Starts typing `s` 0.5 s from now. A typing already under way is not stopped: both then append
    // letters to the label in turn.
    void StartTexting(const std::string& s);
    // Stops any typing, clears the label and starts typing `s` after `startDelay` seconds.
    void StartTexting(const std::string& s, float startDelay);
    // Stops typing; the label keeps what was typed so far.
    void Stop();

    const std::optional<std::string>& text() const { return myText; }

protected:
    void update() override;

private:
    void Method();
    zen::Routine typeText(std::string full);
    zen::Routine closeSoon();
    void clearLabel();

    // Empty until a text is given: a label that is still empty is not a finished text.
    std::optional<std::string> myText;
};
