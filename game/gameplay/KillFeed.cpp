/*
 * Collects kill messages and shows the latest of them in a fixed set of rows. A message is added
 * at the back with age 0, update ages all lines equally and lateUpdate copies them into the rows.
 * The front line is therefore the oldest, which is why both the length limit and the expiry take
 * lines from the front.
 */
#include "game/gameplay/KillFeed.hpp"

#include <algorithm>

#include "game/combat/CombatEvents.hpp"

namespace zen {

void KillFeed::awake() {
    instance = this;
    onKill_ = world().events().subscribe<OpponentKilled>([this](const OpponentKilled& kill) { Add(kill.line, kill.byPlayer); });
}

void KillFeed::onDestroy() {
    if (instance.get() == this) instance = nullptr;
}

void KillFeed::Add(std::string line, bool byPlayer) {
    lines_.push_back({std::move(line), byPlayer, 0});
    // A negative limit counts as 0, and then even the line just added is dropped.
    const auto keep = static_cast<size_t>(std::max(0, maxLines));
    while (lines_.size() > keep) lines_.pop_front();
}

// With 4 seconds of showing and 2 of fading, a line aged 5 is at 0.5. Without a fade time it
// vanishes at once, which also avoids dividing by zero.
float KillFeed::opacity(const Line& line) const {
    if (line.age <= showSeconds) return 1;
    if (fadeSeconds <= 0) return 0;
    return math::clamp01(1.0f - (line.age - showSeconds) / fadeSeconds);
}

void KillFeed::update() {
    // Game time: a paused match keeps its feed as it was.
    const float dt = world().time().deltaTime();
    for (Line& l : lines_) l.age += dt;
    const float gone = showSeconds + std::max(0.0f, fadeSeconds);
    while (!lines_.empty() && lines_.front().age >= gone) lines_.pop_front();
}

void KillFeed::lateUpdate() {
    // The rows' own colours and font sizes are remembered before the first overwrite. Fading
    // always multiplies these originals; using the current colour would compound the fade frame
    // after frame.
    if (textColors_.size() != rows.size()) {
        textColors_.assign(rows.size(), colors::white);
        fontSizes_.assign(rows.size(), 0);
        for (size_t i = 0; i < rows.size(); ++i)
            if (rows[i].text) fontSizes_[i] = rows[i].text->fontSize;
        plateColors_.assign(rows.size(), colors::white);
        accentColors_.assign(rows.size(), colors::white);
        for (size_t i = 0; i < rows.size(); ++i) {
            if (rows[i].text) textColors_[i] = rows[i].text->color;
            if (rows[i].plate)
                if (const Image* back = rows[i].plate->gameObject().getComponent<Image>())
                    plateColors_[i] = back->color;
            if (rows[i].accent) accentColors_[i] = rows[i].accent->color;
        }
    }
    // With more lines than rows, the newest ones show.
    const size_t first = lines_.size() > rows.size() ? lines_.size() - rows.size() : 0;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        if (!row.plate) continue;
        GameObject& plate = row.plate->gameObject();
        const size_t index = first + i;
        const bool on = index < lines_.size();
        if (plate.activeSelf() != on) plate.setActive(on);
        if (!on) continue;
        const Line& line = lines_[index];
        const float a = opacity(line);
        if (row.text) {
            row.text->text = line.text;
            row.text->color = textColors_[i] * Color{1, 1, 1, a};
            // The full size is restored before measuring, or a row shrunk for an earlier long line
            // would stay small.
            row.text->fontSize = fontSizes_[i];
            float width = row.text->preferredWidth();
            if (maxPlateWidth > platePadding * 2 && width + platePadding * 2 > maxPlateWidth && width > 0) {
                const float room = maxPlateWidth - platePadding * 2;
                // Font 20, text width 240, plate limit 200 and padding 10 leave room for 180,
                // giving size 15. Size 10 is the floor, so text may still be too wide; the width
                // is then capped.
                row.text->fontSize = std::max(10, static_cast<int>(static_cast<float>(fontSizes_[i]) * room / width));
                width = std::min(room, row.text->preferredWidth());
            }
            row.plate->sizeDelta.x = width + platePadding * 2;
        }
        if (Image* back = plate.getComponent<Image>()) back->color = plateColors_[i] * Color{1, 1, 1, a};
        if (row.accent) {
            GameObject& mark = row.accent->gameObject();
            if (mark.activeSelf() != line.byPlayer) mark.setActive(line.byPlayer);
            row.accent->color = accentColors_[i] * Color{1, 1, 1, a};
        }
    }
}

}  // namespace zen
