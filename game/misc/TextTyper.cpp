/*
 * Reveals a text in two stages: StartTexting() stores it and schedules Method(), which starts the
 * typing routine. Meanwhile update() compares the label with the stored text and, on a match,
 * starts the delayed switch-off.
 */
#include "game/misc/TextTyper.hpp"

namespace {
// Length of the UTF-8 sequence that starts with this byte, so a letter is never cut in half.
size_t sequenceLength(unsigned char lead) {
    if (lead < 0x80) return 1;
    // For example, 0xC3 shifted right by 5 is 6, so it leads two bytes.
    if ((lead >> 5) == 0x6) return 2;
    if ((lead >> 4) == 0xE) return 3;
    if ((lead >> 3) == 0x1E) return 4;
    // A stray byte counts as one, so typing still moves forward.
    return 1;
}
}  // namespace

void TextTyper::clearLabel() {
    if (textt) textt->text.clear();
}

void TextTyper::StartTexting(const std::string& s) {
    myText = s;
    clearLabel();
    invoke("Method", [this] { Method(); }, 0.5);
}

void TextTyper::StartTexting(const std::string& s, float startDelay) {
    // Typing stops before the label is cleared, so the old routine cannot add letters to the new
    // text.
    stopAllRoutines();
    clearLabel();
    myText = s;
    invoke("Method", [this] { Method(); }, startDelay);
}

void TextTyper::Stop() { stopAllRoutines(); }

void TextTyper::Method() {
    if (!myText) return;
    if (!isActiveAndEnabled()) return;  // a typer switched off meanwhile types nothing
    startRoutine(typeText(*myText));
}

zen::Routine TextTyper::typeText(std::string full) {
    for (size_t i = 0; i < full.size();) {
        // A sequence cut short at the end of the text is limited to the bytes left.
        const size_t n = std::min(sequenceLength(static_cast<unsigned char>(full[i])), full.size() - i);
        if (textt) textt->text += full.substr(i, n);
        if (audioSource && typingSound) audioSource->playOneShot(typingSound);
        i += n;
        co_await zen::seconds(letterPause);
    }
}

zen::Routine TextTyper::closeSoon() {
    co_await zen::seconds(1.0);
    setEnabled(false);
}

void TextTyper::update() {
    if (textt && myText && textt->text == *myText) startRoutine(closeSoon());
}
