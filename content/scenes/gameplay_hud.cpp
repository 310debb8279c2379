// The screens in front of every gameplay scene, in the menus' look: the controller's objective screen, the
// in-play HUD with the versus board, the pause menu, the results and their offers, the rate and info
// dialogs, the loading overlay and the touch controls. Layout is in the canvas's 1280x720 units; things
// hang from the corner or edge they belong to, so wide phones only add air in the middle.
#include "content/scenes/gameplay_hud.hpp"

#include <algorithm>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "content/scenes/menu_scenes.hpp"
#include "game/misc/GameSounds.hpp"
#include "engine/ui/touch_controls.hpp"
#include "engine/render/procedural_textures.hpp"
#include "game/gameplay/FocusPause.hpp"
#include "game/gameplay/GameStateManager.hpp"
#include "game/menus/InfoDialoge.hpp"
#include "game/gameplay/KillFeed.hpp"
#include "game/gameplay/LevelObjective.hpp"
#include "game/gameplay/SetPlayerInfo.hpp"
#include "game/menus/RateUs.hpp"
#include "game/menus/SenstivitySettings.hpp"
#include "game/misc/FPSDisplay.hpp"
#include "game/misc/PlayerUIManager.hpp"
#include "game/misc/TextTyper.hpp"
#include "game/misc/TouchLayoutStore.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "game/misc/GameTextures.hpp"
#include "game/misc/GameActions.hpp"

namespace zen::content::hud {
namespace {

using namespace menu_ui;

constexpr Color kBarBack{0.05f, 0.06f, 0.09f, 0.78f};
constexpr Color kVersusBlue{0.30f, 0.65f, 1.0f, 1};
constexpr Color kDanger{0.86f, 0.26f, 0.22f, 1};
// Dialogs that open over another card: opaque, a shade lighter, so the card below does not show through.
constexpr Color kTopCard{0.10f, 0.13f, 0.19f, 1};

constexpr float kRowHeight = 38;
// The ad banner takes the middle of the top edge (640 units wide): what sits at the top stays beside it.
constexpr float kBoardWidth = 290;
constexpr float kBoardHeader = 44;
constexpr int kBoardRowsShown = 5;
// The kill feed, top right: from below the pause button (and the banner's bottom, which on a 4:3 tablet
// reaches this far right) down to above the touch buttons of the right thumb.
constexpr int kFeedRows = 4;
constexpr float kFeedTop = 120;  // the first row's centre
constexpr float kFeedRowHeight = 28;
constexpr float kFeedGap = 3;
// What the ad banner takes at the top of the screen (its stand-in and the SDK's standard size): cards
// and controls stay clear of it.
constexpr vec2 kBannerSize{640, 100};
constexpr float kBannerGap = 10;

// ---- small behaviours of the HUD itself ----

// Arenas have no intro: their cut scene is over as soon as it starts, so the objective screen offers the
// play button at once, through the same notification a story intro sends when it ends.
class NoCutScene : public Component {
public:
    Ref<GameStateManager> controller;

protected:
    void start() override {
        if (controller) controller->CutSceneCompleted();
    }
    unsigned frameHooks() const override { return 0; }
};

// The versus board: the controller orders the rows as the panel's children; this lays them out top down.
// Rows never leave during a match, so only the leaders show, and the player's own row is pinned below them
// when the player is not among them.
class BoardLayout : public Component {
public:
    Ref<UiRect> panel;
    std::string playerName;

protected:
    void start() override { playerName = PlayerPrefsManager::GetPlayerName(); }
    void lateUpdate() override {
        Transform& t = transform();
        int shown = 0;
        float y = kBoardHeader;
        Transform* pinned = nullptr;
        for (int i = 0; i < t.childCount(); ++i) {
            Transform& c = t.child(i);
            SetPlayerInfo* row = c.gameObject().getComponent<SetPlayerInfo>();
            UiRect* r = c.gameObject().getComponent<UiRect>();
            if (!row || !r) continue;
            const bool mine = row->myName == playerName;
            if (Image* back = c.gameObject().getComponent<Image>())
                back->color = mine ? Color{kAccent.r, kAccent.g, kAccent.b, 0.35f} : Color{1, 1, 1, 0.05f};
            if (shown < kBoardRowsShown) {
                place(c, *r, y, true);
                y += kRowHeight;
                ++shown;
            } else if (mine) {
                pinned = &c;
            } else {
                place(c, *r, 0, false);
            }
        }
        if (pinned) {
            y += 8;  // a gap says the pinned row is not the next in rank
            place(*pinned, *pinned->gameObject().getComponent<UiRect>(), y, true);
            y += kRowHeight;
        }
        if (panel) panel->sizeDelta.y = y + 8;
    }
    unsigned frameHooks() const override { return kLateUpdate; }

private:
    static void place(Transform& row, UiRect& r, float y, bool visible) {
        if (row.gameObject().activeSelf() != visible) row.gameObject().setActive(visible);
        r.anchorMin = r.anchorMax = {0, 0};
        r.pivot = {0, 0};
        r.anchoredPosition = {8, y};
        r.sizeDelta = {kBoardWidth - 16, kRowHeight - 4};
    }
};

// The pill behind the state line shows only while there is a message, and fits it up to `maxWidth` (a
// longer message is set smaller). It also tells the kill feed, top right, how wide its plates may grow
// on this screen without reaching the pill.
class TextPill : public Component {
public:
    Ref<Text> text;
    Ref<GameObject> pill;
    Ref<UiRect> frame;     // the safe area both sit in
    Ref<KillFeed> feed;
    float padding = 36;
    float maxWidth = 480;
    float feedMargin = 18;  // the feed's distance from the right edge
    float gap = 14;

protected:
    void start() override {
        if (text) fontSize_ = text->fontSize;
    }
    void lateUpdate() override {
        if (!text || !pill) return;
        const bool on = !text->text.empty();
        if (pill->activeSelf() != on) pill->setActive(on);
        if (on) {
            text->fontSize = fontSize_;
            float width = text->preferredWidth();
            if (width + padding * 2 > maxWidth && width > 0) {
                text->fontSize = std::max(12, static_cast<int>(static_cast<float>(fontSize_) * (maxWidth - padding * 2) / width));
                width = std::min(maxWidth - padding * 2, text->preferredWidth());
            }
            if (UiRect* r = pill->getComponent<UiRect>()) r->sizeDelta.x = width + padding * 2;
        }
        if (feed && frame)
            feed->maxPlateWidth = std::clamp(frame->canvasRect().width * 0.5f - maxWidth * 0.5f - feedMargin - gap, 200.0f, 420.0f);
    }
    unsigned frameHooks() const override { return kLateUpdate; }

private:
    int fontSize_ = 24;
};

// The on-screen stick and buttons take fingers only while the player is actually playing: over the
// objective, pause and results screens they would be drawn on top of the cards and steal nothing useful.
class TouchWhilePlaying : public Component {
public:
    Ref<TouchControls> touch;
    Ref<GameObject> gameplay;
    std::vector<Ref<GameObject>> covers;  // any of these up means play is not going on

protected:
    void lateUpdate() override {
        if (!touch) return;
        bool playing = gameplay && gameplay->activeInHierarchy();
        for (const auto& c : covers)
            if (c && c->activeInHierarchy()) playing = false;
        if (touch->enabled() != playing) touch->setEnabled(playing);
    }
    unsigned frameHooks() const override { return kLateUpdate; }
};

// Keeps its rect (stretched over its parent, the safe area) clear of the ad banner at the top middle of
// the screen: the cards under it are centred in what is left.
class BelowBanner : public Component {
public:
    Ref<UiRect> rect;

protected:
    void lateUpdate() override {
        if (!rect) return;
        const Canvas* canvas = getComponentInParent<Canvas>();
        const float scale = canvas && canvas->scaleFactor() > 0 ? canvas->scaleFactor() : 1.0f;
        const float safeTop = std::max(0.0f, world().app().safeAreaInsets().top) / scale;
        const float top = std::max(0.0f, kBannerSize.y + kBannerGap - safeTop);
        if (rect->anchorMin != vec2{0, 0} || rect->sizeDelta.y != -top) rect->stretch(0, top, 0, 0);
    }
    unsigned frameHooks() const override { return kLateUpdate; }
};

// A read-out at the top of the screen, beside the banner where the screen is wide enough and below it
// where it is not (a 4:3 tablet): judged each frame from its authored place, so it never creeps.
class BesideBanner : public Component {
public:
    Ref<UiRect> rect;
    vec2 authored{0};
    // Where it goes instead when the banner is in the way; without one it moves straight down.
    std::optional<vec2> fallback;

protected:
    void start() override {
        if (rect) authored = rect->anchoredPosition;
    }
    void lateUpdate() override {
        if (!rect) return;
        const Transform* parent = transform().parent();
        const UiRect* frame = parent ? parent->gameObject().getComponent<UiRect>() : nullptr;
        const Canvas* canvas = getComponentInParent<Canvas>();
        if (!frame || !canvas || canvas->scaleFactor() <= 0) return;
        // The authored place, laid out in the parent as the last frame laid it out.
        const vec2 current = rect->anchoredPosition;
        rect->anchoredPosition = authored;
        const ScreenRect r = rect->layoutIn(frame->canvasRect());
        rect->anchoredPosition = current;
        const float screenWidth = static_cast<float>(world().app().screenSize().x) / canvas->scaleFactor();
        const float left = (screenWidth - kBannerSize.x) * 0.5f, right = left + kBannerSize.x;
        const bool under = r.x < right && r.x + r.width > left && r.y < kBannerSize.y + kBannerGap;
        vec2 want = authored;
        if (under) want = fallback ? *fallback : authored + vec2{0, kBannerSize.y + kBannerGap - r.y};
        if (rect->anchoredPosition != want) rect->anchoredPosition = want;
    }
    unsigned frameHooks() const override { return kLateUpdate; }
};

void keepBesideBanner(GameObject& g, std::optional<vec2> fallback = std::nullopt) {
    UiRect* r = g.getComponent<UiRect>();
    if (!r) return;
    BesideBanner& b = g.addComponent<BesideBanner>();
    b.rect = r;
    b.fallback = fallback;
}

// ---- building blocks ----

GameObject& panelNode(GameObject& parent, const std::string& name) {
    GameObject& g = node(parent, name);
    g.addComponent<UiRect>().stretch();
    return g;
}

// A veil over the whole screen with a card in the middle and the accent stripe on top of the card.
GameObject& dialog(GameObject& canvas, const std::string& name, vec2 size, GameObject** cardOut, Color veil = kShade,
                   Color cardColor = kPanel) {
    GameObject& v = fill(canvas, name, veil);
    // The card in the middle of the safe area below the banner.
    GameObject& safe = safeFrame(v, "Safe");
    GameObject& room = node(safe, "BelowBanner");
    UiRect& roomRect = room.addComponent<UiRect>();
    roomRect.stretch(0, kBannerSize.y + kBannerGap, 0, 0);
    room.addComponent<BelowBanner>().rect = roomRect;
    GameObject& card = box(room, "Card", {0.5f, 0.5f}, {0, 0}, size, cardColor);
    box(card, "Accent", {0.5f, 0}, {0, 3}, {size.x, 6}, kAccent);
    *cardOut = &card;
    return v;
}

// A styled slider: dark track, accent fill, round white handle.
Slider& slider(GameObject& parent, const std::string& name, vec2 anchor, vec2 position, vec2 size,
               Slider::Direction direction = Slider::Direction::LeftToRight) {
    GameObject& g = node(parent, name);
    rectAt(g, anchor, position, size);
    g.addComponent<Image>().color = Color{0, 0, 0, 0.001f};  // takes the taps around the thin track
    Slider& s = g.addComponent<Slider>();
    s.direction = direction;
    const bool horizontal = direction == Slider::Direction::LeftToRight || direction == Slider::Direction::RightToLeft;
    const float inset = (horizontal ? size.y : size.x) * 0.36f;
    GameObject& track = node(g, "Track");
    if (horizontal)
        track.addComponent<UiRect>().stretch(10, inset, 10, inset);
    else
        track.addComponent<UiRect>().stretch(inset, 10, inset, 10);
    track.addComponent<Image>().color = Color{0.02f, 0.03f, 0.05f, 0.9f};
    track.getComponent<Image>()->raycastTarget = false;
    GameObject& fillObj = node(track, "Fill");
    UiRect& fillRect = fillObj.addComponent<UiRect>();
    fillRect.sizeDelta = {0, 0};  // the anchors alone size it
    s.fillRect = fillRect;
    fillObj.addComponent<Image>().color = kAccent;
    fillObj.getComponent<Image>()->raycastTarget = false;
    GameObject& area = node(g, "HandleArea");
    if (horizontal)
        area.addComponent<UiRect>().stretch(10, 0, 10, 0);
    else
        area.addComponent<UiRect>().stretch(0, 10, 0, 10);
    GameObject& handle = node(area, "Handle");
    UiRect& hr = handle.addComponent<UiRect>();
    const float knob = (horizontal ? size.y : size.x) * 0.8f;
    hr.sizeDelta = horizontal ? vec2{knob, knob - size.y} : vec2{knob - size.x, knob};
    s.handleRect = hr;
    Image& knobImage = handle.addComponent<Image>();
    knobImage.sprite = textures::circle(128);
    knobImage.raycastTarget = false;
    s.targetGraphic = knobImage;
    s.updateVisuals();
    return s;
}

// A HUD counter: a dark plate with a small caption above a big number.
Text& counter(GameObject& plate, const std::string& caption, Color band) {
    box(plate, "Band", {0, 0.5f}, {4, 0}, {8, 56}, band);
    label(plate, "Caption", caption, 15, {0, 0}, {80, 15}, {120, 20}, TextAnchor::MiddleLeft, kDim, true);
    return label(plate, "Value", "0", 34, {0, 0}, {80, 46}, {120, 40}, TextAnchor::MiddleLeft, kText, true);
}

Text& line(GameObject& card, const std::string& name, const std::string& text, int size, float y, float width,
           Color color = kText, bool bold = false) {
    return label(card, name, text, size, {0.5f, 0}, {0, y}, {width, static_cast<float>(size) + 18},
                 TextAnchor::MiddleCenter, color, bold);
}

// The row template of the versus board: rank, name and kills on a faint strip.
PrefabRef boardRow() {
    return makePrefab("LeaderBoardRow", [](GameObject& root) {
        UiRect& r = root.addComponent<UiRect>();
        r.place({0, 0}, {8, 0}, {kBoardWidth - 16, kRowHeight - 4});
        r.pivot = {0, 0};
        Image& back = root.addComponent<Image>();
        back.color = Color{1, 1, 1, 0.05f};
        back.raycastTarget = false;
        SetPlayerInfo& row = root.addComponent<SetPlayerInfo>();
        const auto cell = [&root](const char* name, float x, float w, TextAnchor align, Color color, bool bold) -> Text& {
            GameObject& g = root.scene().createObject(name, &root.transform());
            UiRect& cr = g.addComponent<UiRect>();
            cr.anchorMin = {0, 0};
            cr.anchorMax = {0, 1};
            cr.pivot = {0, 0.5f};
            cr.anchoredPosition = {x, 0};
            cr.sizeDelta = {w, 0};
            Text& t = g.addComponent<Text>();
            t.fontSize = 20;
            t.alignment = align;
            t.color = color;
            t.bold = bold;
            t.horizontalOverflow = Text::HorizontalOverflow::Overflow;
            return t;
        };
        constexpr float rowWidth = kBoardWidth - 16;
        row.playerIndex = &cell("Index", 8, 44, TextAnchor::MiddleLeft, kAccent, true);
        row.playerIndex->text = "#";
        row.playerName = &cell("Name", 52, rowWidth - 52 - 60, TextAnchor::MiddleLeft, kText, false);
        row.playerScore = &cell("Score", rowWidth - 58, 50, TextAnchor::MiddleRight, kText, true);
    });
}

}  // namespace

Built build(Scene& scene, const Options& options) {
    using P = PlayerPrefsManager;
    const bool story = options.story;
    const int mode = P::GetGameMode();

    // ---- the controller and its sounds ----
    GameObject& root = scene.createObject("GameStateManager");
    AudioSource& resultVoice = root.addComponent<AudioSource>();
    resultVoice.bus = AudioBus::Sfx;
    GameStateManager& gsm = root.addComponent<GameStateManager>();
    const Ref<GameStateManager> g = gsm;
    gsm.winEffect = synth::clip(synth::SoundId::WinJingle);

    GameObject& clickObj = scene.createObject("ButtonClick");
    AudioSource& click = clickObj.addComponent<AudioSource>();
    click.clip = synth::clip(synth::SoundId::UiClick);
    click.volume = 0.8f;
    gsm.buttonAudioSource = click;
    const Ref<AudioSource> clickRef = click;

    GameObject& musicObj = scene.createObject("Music");
    AudioSource& music = musicObj.addComponent<AudioSource>();
    music.clip = synth::clip(synth::SoundId::Music);
    music.loop = true;
    music.playOnAwake = true;
    music.bus = AudioBus::Music;
    music.volume = 0.35f;  // under the guns
    gsm.bgMusicAudioSource = music;

    if (!story) root.addComponent<NoCutScene>().controller = g;
    root.addComponent<FocusPause>();  // a call or another window pauses the match; only the player resumes
    root.addComponent<FPSDisplay>();  // the frame time, small in the top-left corner above the read-outs

    GameObject& canvas = scene.createObject("HudCanvas");
    canvas.addComponent<Canvas>().sortOrder = 1;  // over anything a scene puts on a canvas of its own
    canvas.addComponent<UiRect>();

    // ---- in play: the overlay pictures full size, the read-outs and the pause button on the safe area ----
    GameObject& play = panelNode(canvas, kGameplayScreen);
    gsm.gameplayScreen = play;

    // The overlay pictures the guns switch: sniper scope, screen noise, zoom slider. Under everything else.
    PlayerUIManager& overlay = canvas.addComponent<PlayerUIManager>();
    GameObject& scope = fill(play, "Scope", colors::black);
    scope.getComponent<Image>()->sprite = textures::scopeOverlay(512);
    scope.getComponent<Image>()->raycastTarget = false;
    scope.setActive(false);
    overlay.scope = scope;
    GameObject& noise = fill(play, "Noise", Color{1, 1, 1, 0.16f});
    noise.getComponent<Image>()->sprite = textures::noise(256, 77, {0.5f, 0.5f, 0.5f, 1}, 0.5f);
    noise.getComponent<Image>()->raycastTarget = false;
    noise.setActive(false);
    overlay.noise = noise;
    GameObject& hudSafe = safeFrame(play, "Safe");
    // Left of the middle, between the read-outs at the top and the stick: the right thumb's buttons take
    // the right side.
    Slider& zoom = slider(hudSafe, "ZoomSlider", {0, 0.5f}, {60, -60}, {56, 210}, Slider::Direction::BottomToTop);
    zoom.setMinValue(0);
    zoom.setMaxValue(1);
    zoom.gameObject().setActive(false);
    overlay.slider = zoom;

    // Survival clock and kill counter, top left.
    // 144 wide each, so both fit beside the banner on a 16:9 screen.
    GameObject& timeBar = box(hudSafe, "TimeBar", {0, 0}, {90, 56}, {144, 72}, kBarBack);
    gsm.timeBar = timeBar;
    gsm.timeText = &counter(timeBar, "SECONDS", kAccent);
    GameObject& killBar = box(hudSafe, "KilledBar", {0, 0}, {242, 56}, {144, 72}, kBarBack);
    gsm.survivalKilledBar = killBar;
    keepBesideBanner(timeBar);
    keepBesideBanner(killBar, vec2{90, 56 + 80});  // under the clock
    gsm.killedText = &counter(killBar, "KILLS", kDanger);

    // The versus board, top left where survival has its counters. The rows join the panel's children after
    // its header pieces; only their order among themselves counts.
    GameObject& board = node(hudSafe, "LeaderBoard");
    UiRect& boardRect = board.addComponent<UiRect>();
    boardRect.place({0, 0}, {20, 20}, {kBoardWidth, kBoardHeader});
    boardRect.pivot = {0, 0};
    board.addComponent<Image>().color = kBarBack;
    board.getComponent<Image>()->raycastTarget = false;
    box(board, "Band", {0.5f, 0}, {0, 2}, {kBoardWidth, 4}, kVersusBlue);
    label(board, "Title", "SCOREBOARD", 18, {0, 0}, {106, 24}, {180, 28}, TextAnchor::MiddleLeft, kDim, true);
    label(board, "KillsHead", "KILLS", 16, {1, 0}, {-56, 24}, {80, 28}, TextAnchor::MiddleRight, kDim, true);
    BoardLayout& layout = board.addComponent<BoardLayout>();
    layout.panel = boardRect;
    gsm.leaderBoardPanel = board;
    keepBesideBanner(board);
    gsm.leaderBoardPlayerInfo = boardRow();

    // Kill notices, top centre, on a pill that fits the message.
    GameObject& pill = box(hudSafe, "StatePill", {0.5f, 0}, {0, 136}, {400, 46}, Color{0, 0, 0, 0.55f});
    pill.getComponent<Image>()->raycastTarget = false;
    pill.setActive(false);
    Text& state = label(hudSafe, "StateText", "", 24, {0.5f, 0}, {0, 136}, {1000, 46}, TextAnchor::MiddleCenter, kText, true);
    gsm.stateText = state;
    TextPill& statePill = state.gameObject().addComponent<TextPill>();
    statePill.text = state;
    statePill.pill = pill;
    statePill.frame = hudSafe.getComponent<UiRect>();

    // The last few kills, top right under the pause button and clear of the banner's middle: plates that
    // fit their line, growing leftwards from the edge, the player's own kills marked on the accent.
    GameObject& feedNode = panelNode(hudSafe, "KillFeed");
    KillFeed& feed = feedNode.addComponent<KillFeed>();
    feed.maxLines = kFeedRows;
    statePill.feed = feed;
    for (int i = 0; i < kFeedRows; ++i) {
        const float y = kFeedTop + static_cast<float>(i) * (kFeedRowHeight + kFeedGap);
        GameObject& row = box(feedNode, "KillFeedRow" + std::to_string(i), {1, 0}, {-18, y}, {300, kFeedRowHeight},
                              Color{0, 0, 0, 0.55f});
        UiRect& rowRect = *row.getComponent<UiRect>();
        rowRect.pivot = {1, 0.5f};
        row.getComponent<Image>()->raycastTarget = false;
        Text& text = label(row, "Line", "", 20, {0.5f, 0.5f}, {0, 0}, {300, kFeedRowHeight}, TextAnchor::MiddleCenter, kText,
                           true);
        text.gameObject().getComponent<UiRect>()->stretch(feed.platePadding, 0, feed.platePadding, 0);
        text.horizontalOverflow = Text::HorizontalOverflow::Overflow;
        GameObject& mark = box(row, "Mine", {1, 0.5f}, {-2.5f, 0}, {5, kFeedRowHeight}, kAccent);
        mark.getComponent<Image>()->raycastTarget = false;
        feed.rows.push_back({rowRect, text, mark.getComponent<Image>()});
        row.setActive(false);
    }

    Button& pause = button(hudSafe, kPauseButton, "II", {1, 0}, {-56, 52}, {76, 76}, kBarBack, [g] { if (g) g->PauseGame(); },
                           clickRef, 30);
    gsm.pauseButton = pause.gameObject();

    // ---- objective: letterbox bands over the preview or the intro, a briefing card at the bottom ----
    GameObject& objective = panelNode(canvas, kObjectiveScreen);
    gsm.gameObjectiveScreen = objective;
    // Letterbox bands: backdrop only, running under the safe area's edges; taps go through them.
    for (const auto& [name, anchorY, y] : {std::tuple{"TopBand", 0.0f, 48.0f}, std::tuple{"BottomBand", 1.0f, -48.0f}})
        box(objective, name, {0.5f, anchorY}, {0, y}, {4000, 96}, Color{0, 0, 0, 0.72f}).getComponent<Image>()->raycastTarget = false;
    GameObject& objectiveSafe = safeFrame(objective, "Safe");
    // The mode and the map's name head the card: the top band lies under the ad banner.
    std::string modeTag = story ? "STORY MISSION" : mode == 1 ? "VERSUS" : "SURVIVAL";
    // Opaque, so the letterbox band behind it does not show through as a stripe.
    GameObject& card = box(objectiveSafe, "Card", {0.5f, 1}, {0, -160}, {820, 250}, Color{kPanel.r, kPanel.g, kPanel.b, 1});
    box(card, "Accent", {0, 0.5f}, {4, 0}, {8, 250}, kAccent);
    label(card, "Mode", modeTag, 20, {0, 0}, {280, 22}, {500, 28}, TextAnchor::MiddleLeft, kAccent, true);
    label(card, "Title", options.mapTitle, 34, {0, 0}, {400, 54}, {740, 44}, TextAnchor::MiddleLeft, kText, true);
    GameObject& body = node(card, "Body");
    UiRect& bodyRect = body.addComponent<UiRect>();
    bodyRect.stretch(0, 60, 0, 0);
    Text& heading = label(body, "Heading", story ? "" : "OBJECTIVE", 20, {0, 0}, {280, 34}, {500, 32},
                          TextAnchor::MiddleLeft, kDim, true);
    std::string objectiveLine = options.objective;
    if (objectiveLine.empty() && !story)
        objectiveLine = mode == 1 ? "Top the scoreboard: every kill counts." : "Hold out as long as you can.";
    Text& objectiveText = label(body, "Objective", objectiveLine, 24, {0, 0}, {280, 96}, {500, 72},
                                TextAnchor::UpperLeft, kText);
    if (!story)
        label(body, "Pay", mode == 1 ? "Each kill of yours pays 30 cash." : "Each second pays 1 cash, each kill 20.", 19,
              {0, 1}, {280, -30}, {500, 28}, TextAnchor::MiddleLeft, kGood, true);
    Button& playBtn = button(body, kPlayButton, "PLAY", {1, 0.5f}, {-140, 0}, {220, 96}, kAccent,
                             [g] { if (g) g->OkButton(); }, clickRef, 34);
    playBtn.gameObject().setActive(false);
    gsm.playButton = playBtn.gameObject();
    Button& skipBtn = button(objectiveSafe, kSkipButton, "SKIP  >>", {1, 0}, {-110, 48}, {180, 64}, kButton,
                             [g] { if (g) g->SkipCutScene(); }, clickRef, 24);
    skipBtn.gameObject().setActive(false);
    gsm.skipButton = skipBtn.gameObject();

    if (story) {
        // The briefing of the chosen level from the game data: number, objective typed out, figures.
        LevelObjective& brief = card.addComponent<LevelObjective>();
        brief.missionCounterText = heading;
        if (options.objective.empty()) {
            TextTyper& typer = objectiveText.gameObject().addComponent<TextTyper>();
            typer.textt = objectiveText;
            typer.letterPause = 0.03f;
            brief.objectiveText = typer;
        }
        brief.expText = &label(body, "Exp", "", 18, {1, 0}, {-140, 22}, {220, 24}, TextAnchor::MiddleCenter, kDim, true);
        brief.levelCashText =
            &label(body, "Reward", "", 18, {1, 1}, {-140, -22}, {220, 24}, TextAnchor::MiddleCenter, kGood, true);
        const int line = P::GetMap();
        const int number = line == 2 ? P::GetCurrentLevelOfStoryTwo() : P::GetCurrentLevelOfStoryOne();
        brief.SetObjectiveIndex(std::max(0, number - 1));
    }

    // ---- pause menu: the settings on the left, the ways on on the right, low enough for a 21:9 phone ----
    GameObject* pauseCard = nullptr;
    GameObject& pauseScreen = dialog(canvas, kPauseScreen, {980, story ? 470.0f : 410.0f}, &pauseCard);
    gsm.gamePauseScreen = pauseScreen;
    line(*pauseCard, "Title", "PAUSED", 40, 50, 600, kText, true);
    Toggle& sound = toggle(*pauseCard, "SoundToggle", "SOUND", {0, 0}, {115, 140}, 155);
    Toggle& musicToggle = toggle(*pauseCard, "MusicToggle", "MUSIC", {0, 0}, {275, 140}, 155);
    Toggle& colour = toggle(*pauseCard, "ColourToggle", "VIVID", {0, 0}, {435, 140}, 155);
    sound.onValueChanged.addListener([g](bool) { if (g) g->Set_AmbientSound(); });
    musicToggle.onValueChanged.addListener([g](bool) { if (g) g->Set_AmbientMusic(); });
    colour.onValueChanged.addListener([g](bool) { if (g) g->Set_AmplifyColor(); });
    gsm.ambientSound = sound;
    gsm.ambientMusic = musicToggle;
    gsm.amplifyColor = colour;
    label(*pauseCard, "SensHead", "LOOK SENSITIVITY", 20, {0, 0}, {198, 214}, {320, 30}, TextAnchor::MiddleLeft, kAccent, true);
    Slider& sensSlider = slider(*pauseCard, "Sensitivity", {0, 0}, {240, 262}, {410, 48});
    sensSlider.setMinValue(1);
    sensSlider.setMaxValue(10);
    SenstivitySettings& sens = sensSlider.gameObject().addComponent<SenstivitySettings>();
    sens.slider = sensSlider;
    sens.source = click;
    sens.settingText = &label(*pauseCard, "SensValue", "", 30, {0, 0}, {485, 262}, {60, 44}, TextAnchor::MiddleCenter, kText, true);
    const Ref<SenstivitySettings> sensRef = sens;
    sensSlider.onValueChanged.addListener([sensRef](float) { if (sensRef) sensRef->Test(); });
    gsm.sensitivity = sens;
    box(*pauseCard, "Divider", {0, 0}, {527, 245}, {3, 250}, Color{1, 1, 1, 0.10f});
    button(*pauseCard, kResumeButton, "RESUME", {0, 0}, {750, 142}, {390, 84}, kAccent, [g] { if (g) g->ResumeGame(); },
           clickRef, 32);
    button(*pauseCard, "HudPauseRetryButton", "RETRY", {0, 0}, {750, 240}, {390, 66}, kButton,
           [g] { if (g) g->RetryButton(); }, clickRef);
    button(*pauseCard, kPauseMenuButton, "MAIN MENU", {0, 0}, {750, 322}, {390, 66}, kButton,
           [g] { if (g) g->MainMenuButton(); }, clickRef);

    // ---- results of an arena match (or a story death) ----
    GameObject* survCard = nullptr;
    GameObject& survival = dialog(canvas, kSurvivalResultScreen, {760, 450}, &survCard, Color{0.02f, 0.02f, 0.04f, 0.8f});
    gsm.survivalResultScreen = survival;
    line(*survCard, "Title", mode == 1 ? "MATCH OVER" : "YOU WERE TAKEN DOWN", 40, 54, 700, kText, true);
    GameObject& stats = box(*survCard, "Stats", {0.5f, 0}, {0, 172}, {660, 150}, kCard);
    if (mode == 1) {
        // Versus has no clock: the controller writes its verdict into the two value lines and hides the
        // captions, so they stack as a headline and a prompt.
        gsm.survivalKillText = &label(stats, "Kills", "", 50, {0.5f, 0}, {0, 54}, {620, 66}, TextAnchor::MiddleCenter, kText, true);
        gsm.surviedText = &label(stats, "Survived", "", 26, {0.5f, 0}, {0, 110}, {620, 36}, TextAnchor::MiddleCenter, kAccent, true);
        gsm.survivalKillTextInfo = &label(stats, "KillsInfo", "KILLS", 18, {0.5f, 0}, {0, 14}, {300, 24},
                                          TextAnchor::MiddleCenter, kDim, true);
        gsm.surviedTextInfo = &label(stats, "SurvivedInfo", "", 18, {0.5f, 0}, {0, 14}, {300, 24},
                                     TextAnchor::MiddleCenter, kDim, true);
    } else {
        gsm.surviedTextInfo = &label(stats, "SurvivedInfo", "SECONDS SURVIVED", 18, {0.25f, 0}, {0, 34}, {300, 28},
                                     TextAnchor::MiddleCenter, kDim, true);
        gsm.surviedText = &label(stats, "Survived", "0", 52, {0.25f, 0}, {0, 92}, {320, 70}, TextAnchor::MiddleCenter, kText, true);
        gsm.survivalKillTextInfo = &label(stats, "KillsInfo", "KILLS", 18, {0.75f, 0}, {0, 34}, {300, 28},
                                          TextAnchor::MiddleCenter, kDim, true);
        gsm.survivalKillText = &label(stats, "Kills", "0", 52, {0.75f, 0}, {0, 92}, {320, 70}, TextAnchor::MiddleCenter, kText, true);
        box(stats, "Divider", {0.5f, 0.5f}, {0, 0}, {3, 110}, Color{1, 1, 1, 0.12f});
    }
    gsm.cashEarned = &line(*survCard, "CashEarned", "", 32, 284, 660, kGood, true);
    button(*survCard, kResultsRetryButton, "PLAY AGAIN", {0.5f, 1}, {-170, -62}, {310, 80}, kAccent,
           [g] { if (g) g->RetryButton(); }, clickRef, 28);
    button(*survCard, kResultsMenuButton, "MAIN MENU", {0.5f, 1}, {170, -62}, {310, 80}, kButton,
           [g] { if (g) g->MainMenuButton(); }, clickRef, 28);

    // ---- level completed, with the double-reward offer ----
    GameObject* doneCard = nullptr;
    GameObject& done = dialog(canvas, kLevelCompletedScreen, {780, 470}, &doneCard, Color{0.02f, 0.02f, 0.04f, 0.8f});
    gsm.levelCompletedScreen = done;
    line(*doneCard, "Title", "MISSION COMPLETE", 40, 50, 720, kText, true);
    line(*doneCard, "Sub", "Area secured. Good work, soldier.", 22, 94, 720, kDim);
    gsm.currentEarnedCash = &line(*doneCard, "CashEarned", "", 34, 144, 700, kGood, true);
    GameObject& offer = box(*doneCard, "DoubleRewardOffer", {0.5f, 0}, {0, 240}, {660, 100}, kCard);
    gsm.doubleReward = offer;
    label(offer, "Pitch", "Watch a short video\nto double your cash", 22, {0, 0.5f}, {190, 0}, {340, 80},
          TextAnchor::MiddleLeft, kText);
    Button& doubleBtn = button(offer, kDoubleRewardButton, "x2 CASH", {1, 0.5f}, {-130, 0}, {220, 76}, kGood,
                               [g] { if (g) g->DoubleRewardVideo(); }, clickRef, 28);
    gsm.doubleRewardBtn = doubleBtn.gameObject();
    Button& next = button(*doneCard, kLevelNextButton, "NEXT", {0.5f, 1}, {0, -130}, {660, 72}, kAccent,
                          [g] { if (g) g->NextButton(); }, clickRef, 30);
    Button& levels = button(*doneCard, kLevelsButton, "LEVELS", {0.5f, 1}, {-170, -50}, {320, 64}, kButton,
                            [g] { if (g) g->LevelsButton(); }, clickRef);
    if (!story) {
        // An arena completes only through a scripted survival end: there is no next level to go to, and
        // the next button would move the stored story progress on. Play again instead.
        next.gameObject().setActive(false);
        levels.gameObject().setActive(false);
        button(*doneCard, "HudLevelRetryButton", "PLAY AGAIN", {0.5f, 1}, {-170, -50}, {320, 64}, kAccent,
               [g] { if (g) g->RetryButton(); }, clickRef);
    }
    button(*doneCard, kLevelMenuButton, "MAIN MENU", {0.5f, 1}, {170, -50}, {320, 64}, kButton,
           [g] { if (g) g->MainMenuButton(); }, clickRef);

    // ---- the skip-level offer: from the pause menu of a story level ----
    GameObject* skipCard = nullptr;
    GameObject& skipOffer = dialog(canvas, "HudSkipLevelOffer", {680, 330}, &skipCard, kShade, kTopCard);
    gsm.skipLevel = skipOffer;
    line(*skipCard, "Title", "STUCK ON THIS ONE?", 34, 60, 620, kText, true);
    line(*skipCard, "Body", "Watch a video to skip the level: it counts\nas completed and pays its reward.", 22, 140, 620, kDim);
    const Ref<GameObject> skipRef = skipOffer;
    button(*skipCard, kSkipLevelButton, "SKIP LEVEL", {0.5f, 1}, {-150, -62}, {270, 76}, kAccent,
           [g] { if (g) g->SkipLevelVideo(); }, clickRef);
    button(*skipCard, "HudSkipLevelCancel", "KEEP TRYING", {0.5f, 1}, {150, -62}, {270, 76}, kButton,
           [skipRef] { GameStateManager::SetFalse(skipRef.get()); }, clickRef);
    if (story)
        button(*pauseCard, "HudPauseSkipLevel", "SKIP THIS LEVEL", {0.5f, 1}, {0, -40}, {900, 52}, kCard,
               [skipRef] { GameStateManager::SetTrue(skipRef.get()); }, clickRef, 22);

    // ---- rate request, over the results ----
    GameObject* rateCard = nullptr;
    GameObject& rate = dialog(canvas, kRateScreen, {680, 330}, &rateCard, kShade, kTopCard);
    gsm.gameRateScreen = rate;
    RateUs& rateUs = rate.addComponent<RateUs>();
    const Ref<RateUs> rateRef = rateUs;
    const Ref<GameObject> rateObj = rate;
    line(*rateCard, "Title", "ENJOYING ZENTRA?", 36, 62, 620, kText, true);
    line(*rateCard, "Body", "A rating on the store helps us a lot.", 22, 130, 620, kDim);
    button(*rateCard, "HudRateButton", "RATE NOW", {0.5f, 1}, {-150, -62}, {270, 76}, kAccent,
           [rateRef] { if (rateRef) rateRef->RateUsButton(); }, clickRef);
    // Later is no answer: the request comes back at a later completion.
    button(*rateCard, kRateLaterButton, "LATER", {0.5f, 1}, {150, -62}, {270, 76}, kButton,
           [rateObj] { GameStateManager::SetFalse(rateObj.get()); }, clickRef);

    // ---- info dialog ----
    GameObject* infoCard = nullptr;
    GameObject& infoScreen = dialog(canvas, kInfoScreen, {660, 280}, &infoCard, kShade, kTopCard);
    GameObject& infoObj = scene.createObject("InfoDialoge");
    InfoDialoge& info = infoObj.addComponent<InfoDialoge>();
    info.infoDialogeMenu = infoScreen;
    info.infoText = &label(*infoCard, "Message", "", 28, {0.5f, 0}, {0, 100}, {600, 120});
    const Ref<InfoDialoge> infoRef = info;
    button(*infoCard, kInfoOkButton, "OK", {0.5f, 1}, {0, -56}, {240, 76}, kAccent,
           [infoRef] { if (infoRef) infoRef->HideDialoges(); }, clickRef);
    gsm.infoDialoge = info;

    // ---- loading overlay ----
    GameObject& loading = fill(canvas, kLoadingScreen, Color{0.03f, 0.04f, 0.06f, 1});
    gsm.loading = loading;
    label(loading, "Title", "ZENTRA", 80, {0.5f, 0.5f}, {0, -120}, {700, 110}, TextAnchor::MiddleCenter, kText, true);
    GameObject& bar = box(loading, "Bar", {0.5f, 0.5f}, {0, 20}, {520, 14}, Color{1, 1, 1, 0.12f});
    GameObject& barFill = fill(bar, "Fill", kAccent);
    barFill.getComponent<UiRect>()->stretch(0, 0, 200, 0);
    label(loading, "Status", "LOADING...", 24, {0.5f, 0.5f}, {0, 70}, {400, 40}, TextAnchor::MiddleCenter, kDim, true);

    // ---- the touch controls, where the player put them: the HUD has its own pause button, so the stick
    // layout leaves its own out and lends the HUD's button its place and size when the player moved it ----
    TouchControls& touch = canvas.addComponent<TouchControls>();
    touch.layout = TouchLayoutStore::load();
    const TouchButtonLayout standardPause = *TouchLayout::standard().button(GameAction::Pause);
    if (const TouchButtonLayout* own = touch.layout.button(GameAction::Pause);
        own && (own->center != standardPause.center || own->radius != standardPause.radius || own->anchor != standardPause.anchor))
        // Hung from the same edge of the safe area as the control, at the same distance.
        rectAt(pause.gameObject(), own->anchor, own->center - own->anchor * touch.layout.referenceResolution,
               vec2{76 * own->radius / standardPause.radius});
    std::erase_if(touch.layout.buttons, [](const TouchButtonLayout& b) { return b.action == GameAction::Pause; });
    TouchWhilePlaying& gate = canvas.addComponent<TouchWhilePlaying>();
    gate.touch = touch;
    gate.gameplay = play;
    gate.covers = {objective, pauseScreen, survival, done, skipOffer, rate, infoScreen, loading};

    // Switched off until their flows show them; the info dialog and the loading overlay draw over the rest.
    for (GameObject* s : {&objective, &pauseScreen, &survival, &done, &skipOffer, &rate, &infoScreen, &loading})
        s->setActive(false);
    infoScreen.transform().setAsLastSibling();
    loading.transform().setAsLastSibling();

    return Built{&gsm, &canvas};
}

}  // namespace zen::content::hud
