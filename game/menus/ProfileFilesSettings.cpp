/*
 * Offers profile export and import where the app provides a profile files service, and polls that
 * service each frame for its latest outcome. The button handlers only start the work; showOutcome
 * picks up the result by comparing serial numbers.
 */
#include "game/menus/ProfileFilesSettings.hpp"

#include "engine/platform/services.hpp"
#include "game/menus/MenuCommon.hpp"

namespace zen {

namespace {
const Color kOutcomeGood{0.55f, 0.9f, 0.6f, 1};
const Color kOutcomeBad{1, 0.45f, 0.4f, 1};
}  // namespace

void ProfileFilesSettings::onEnable() {
    const bool offered = world().app().profileFiles() != nullptr;
    menus::setActive(exportButton, offered);
    menus::setActive(importButton, offered);
    if (outcomeText) outcomeText->gameObject().setActive(offered);
    // Zero makes the next showOutcome fill the label even when the serial has not moved since the
    // panel was last open.
    shownSerial_ = 0;
    showOutcome();
}

void ProfileFilesSettings::update() { showOutcome(); }

void ProfileFilesSettings::showOutcome() {
    const ProfileFiles* files = world().app().profileFiles();
    if (!files || !outcomeText) return;
    const ProfileFiles::Outcome outcome = files->lastOutcome();
    // A serial of 3 after 3 returns early; 0 after 0 does not, so the label is still written
    // before any newer outcome.
    if (outcome.serial == shownSerial_ && shownSerial_ != 0) return;
    shownSerial_ = outcome.serial;
    outcomeText->text = outcome.text;
    outcomeText->color = outcome.ok ? kOutcomeGood : kOutcomeBad;
}

void ProfileFilesSettings::Export() {
    menus::playClick(buttonAudioSource);
    if (ProfileFiles* files = world().app().profileFiles()) files->exportProfile();
}

void ProfileFilesSettings::Import() {
    menus::playClick(buttonAudioSource);
    if (ProfileFiles* files = world().app().profileFiles()) files->importProfile();
}

}  // namespace zen
