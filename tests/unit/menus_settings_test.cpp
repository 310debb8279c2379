// Settings, the sliders, the name dialog, the rating dialog and the small texts.
#include <gtest/gtest.h>

#include "game/misc/GameSounds.hpp"
#include "engine/render/render_system.hpp"
#include "game/menus/NameManager.hpp"
#include "game/menus/SenstivitySettings.hpp"
#include "game/menus/PrivacyPolicy.hpp"
#include "game/menus/ProfileFilesSettings.hpp"
#include "game/menus/RateUs.hpp"
#include "game/menus/Settings.hpp"
#include "game/menus/SliderSettings.hpp"
#include "game/menus/Tips.hpp"
#include "game/menus/TopBarScript.hpp"
#include "game/misc/TextTyper.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "unit/menus_fixture.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

class MenusSettings : public ::testing::Test {
protected:
    test::MenusWorld m;
    Ref<Settings> settings;
    Ref<AudioSource> click, music;
    // Keyed by the names listed in build(). Looking up a name that is not there adds an empty
    // reference instead of failing, so the spelling in a test has to match.
    std::map<std::string, Ref<Toggle>> t;

    void build() {
        World::ConstructionScope scope(m.world);
        GameObject& panel = test::object(m.world, "Settings");
        Settings& s = panel.addComponent<Settings>();
        for (const char* name : {"sound", "music", "color", "lowQ", "midQ", "highQ", "lowR", "medR", "highR"})
            t[name] = &test::object(m.world, name, &panel).addComponent<Toggle>();
        s.AmbientSound = t["sound"];
        s.AmbientMusic = t["music"];
        s.amplifyColor = t["color"];
        s.lowQualityToggle = t["lowQ"];
        s.midQualityToggle = t["midQ"];
        s.highQualityToggle = t["highQ"];
        s.lowResToggle = t["lowR"];
        s.medResToggle = t["medR"];
        s.highResToggle = t["highR"];
        click = &test::object(m.world, "Click").addComponent<AudioSource>();
        // Of the two sources only this one gets a clip, because it is the one whose playing is
        // checked.
        click->clip = synth::clip(synth::SoundId::UiClick);
        music = &test::object(m.world, "Music").addComponent<AudioSource>();
        s.buttonAudioSource = click;
        s.bgMusicAudioSource = music;
        settings = s;
    }
};

TEST_F(MenusSettings, InitializationShowsTheProfileAndSwitchesTheSources) {
    P::SetAmbientSound(3);
    P::SetAmbientMusic(1);  // only 3 is on
    P::SetAmbientColor(3);
    P::SetResolution(720);
    // Levels 1 to 3 are not the only ones that can be stored, so all three quality toggles must be
    // off here instead of one being picked as the nearest.
    P::SetQuality(4);       // no toggle of its own
    build();
    settings->Initialization();
    EXPECT_TRUE(t["sound"]->isOn());
    EXPECT_FALSE(t["music"]->isOn());
    EXPECT_TRUE(t["color"]->isOn());
    EXPECT_TRUE(t["medR"]->isOn());
    EXPECT_FALSE(t["lowQ"]->isOn() || t["midQ"]->isOn() || t["highQ"]->isOn());
    // A source is silenced by switching off its whole object, so that is what is checked.
    EXPECT_TRUE(click->gameObject().activeSelf());
    EXPECT_FALSE(music->gameObject().activeSelf());
}

TEST_F(MenusSettings, SwitchingSoundOffSilencesItsOwnClickAndOnAgainClicks) {
    P::SetAmbientSound(3);
    build();
    settings->Initialization();
    // Moves the toggle without telling its listeners, so the explicit call on the next line is the
    // only thing that acts on it.
    t["sound"]->setIsOnWithoutNotify(false);
    settings->Set_AmbientSound();
    EXPECT_EQ(P::GetAmbientSound(), 0);
    EXPECT_FALSE(click->gameObject().activeSelf());
    EXPECT_FALSE(click->isPlaying());
    t["sound"]->setIsOnWithoutNotify(true);
    settings->Set_AmbientSound();
    EXPECT_EQ(P::GetAmbientSound(), 3);
    // The click comes from the very source that was switched off above, so its object must be
    // active again by the time it plays.
    EXPECT_TRUE(click->isPlaying());
}

TEST_F(MenusSettings, QualityAppliesAtOnceAndResolutionIsOnlyStored) {
    build();
    // The level goes to two places, the profile and the renderer, and both are checked.
    settings->SetQualityLevel(3);
    EXPECT_EQ(P::GetQuality(), 3);
    EXPECT_EQ(RenderSystem::of(m.world).quality().qualityLevel(), 3);
    settings->SetResolution(1080);
    EXPECT_EQ(P::GetResolution(), 1080);
    // Set first, because Set_AmplifyColor takes no argument and goes by the state of the toggle.
    // On is stored as 3, as for sound.
    t["color"]->setIsOnWithoutNotify(true);
    settings->Set_AmplifyColor();
    EXPECT_EQ(P::GetAmbientColor(), 3);
}

TEST_F(MenusSettings, SensitivityRoundsHalvesToEven) {
    GameObject& obj = test::object(m.world, "Sensitivity");
    Slider& slider = test::object(m.world, "Slider", &obj).addComponent<Slider>();
    slider.setMaxValue(10);
    SenstivitySettings& s = obj.addComponent<SenstivitySettings>();
    s.slider = &slider;
    s.settingText = &test::textObject(m.world, "Value", &obj);
    // The two halves go to the even neighbour: 4.5 gives 4, where plain rounding up would give 5,
    // and 5.5 gives 6. The other two values show ordinary rounding down and up.
    for (auto [moved, stored] : {std::pair{4.5f, 4}, {5.5f, 6}, {4.4f, 4}, {6.6f, 7}}) {
        SCOPED_TRACE(moved);
        slider.setValueWithoutNotify(moved);
        // Reads the slider, stores the rounded number and writes it to the text. The slider was
        // moved silently, so nothing else does this.
        s.Test();
        EXPECT_EQ(P::GetSensitivity(), stored);
        EXPECT_EQ(s.settingText->text, std::to_string(stored));
    }
}

TEST_F(MenusSettings, ZoomSliderMinimumFollowsTheSelectedGun) {
    // Guns 0 to 3 each bring a minimum of their own. For gun 5 the expected 0.5 is simply the one
    // the slider is given below, so it has to be left alone.
    for (auto [gun, minimum] : {std::pair{0, 6.0f}, {1, 2.0f}, {2, 8.0f}, {3, 1.0f}, {5, 0.5f}}) {
        SCOPED_TRACE(gun);
        // Has to be stored before the objects are built, since the minimum is expected to be in
        // place without any further call.
        P::SetCurrentlySelectedGun(gun);
        // Kept on the heap so that it can be ended halfway through the loop body, after the fields
        // are filled in and before the first check, while the local references stay usable.
        World::ConstructionScope* scope = new World::ConstructionScope(m.world);
        GameObject& obj = test::object(m.world, "Zoom");
        Slider& slider = obj.addComponent<Slider>();
        slider.setMaxValue(12);
        slider.setMinValue(0.5f);
        SliderSettings& zoom = obj.addComponent<SliderSettings>();
        zoom.slider = &slider;
        delete scope;
        EXPECT_FLOAT_EQ(slider.minValue(), minimum);
        // Zero is below every minimum in the list, so the slider must clamp it up to the gun's
        // own.
        slider.setValue(0);
        EXPECT_FLOAT_EQ(slider.value(), minimum);
        zoom.OnChangeFunction();
        EXPECT_TRUE(zoom.shouldZoom);
        obj.setActive(false);  // Reset on disable
        // Reset puts the slider at its maximum, the 12 set above, and not back at the minimum.
        EXPECT_FLOAT_EQ(slider.value(), 12);
        EXPECT_FALSE(zoom.shouldZoom);
        m.world.destroy(obj);
        m.frames(1);
    }
}

class MenusName : public ::testing::Test {
protected:
    test::MenusWorld m;
    Ref<NameManager> names;
    Ref<GameObject> dialog, input, ok, required;
    Ref<Text> prompt, placeholder, barName;
    Ref<InputField> field;

    void SetUp() override {
        // Stored before the dialog is built, because its placeholder shows the current name from
        // the start.
        P::SetPlayerName("Agent");
        World::ConstructionScope scope(m.world);
        GameObject& bar = test::object(m.world, "TopBar");
        bar.addComponent<TopBarScript>().nameText = barName = &test::textObject(m.world, "Name", &bar);
        dialog = &test::object(m.world, "NameDialog");
        NameManager& nm = dialog->addComponent<NameManager>();
        // The panel is the object that carries the NameManager, so closing the panel also switches
        // the manager off.
        nm.namePanel = dialog;
        GameObject& typerObj = test::object(m.world, "Prompt", dialog.get());
        TextTyper& typer = typerObj.addComponent<TextTyper>();
        typer.textt = prompt = &typerObj.addComponent<Text>();
        // A short pause between letters, so that the whole prompt is typed within the three
        // seconds or so that the first test waits.
        typer.letterPause = 0.01f;
        nm.nameText = &typer;
        input = &test::object(m.world, "Input", dialog.get());
        field = &input->addComponent<InputField>();
        nm.nameInput = input;
        nm.okButton = ok = &test::object(m.world, "OK", dialog.get());
        GameObject& ph = test::object(m.world, "Placeholder", input.get());
        placeholder = &ph.addComponent<Text>();
        nm.placeholderText = &ph;
        nm.required = required = &test::object(m.world, "Required", dialog.get());
        names = nm;
    }
};

TEST_F(MenusName, PromptIsTypedAndTheFieldAppearsTwoSecondsLater) {
    EXPECT_EQ(placeholder->text, "Agent");
    EXPECT_FALSE(input->activeSelf());
    EXPECT_FALSE(ok->activeSelf());
    EXPECT_FALSE(required->activeSelf());
    EXPECT_EQ(field->characterLimit, NameManager::kNameLimit);
    // The two waits bracket the delay: at 1.9 s the field is still hidden, at 2.05 s it is there.
    // The prompt is already being typed meanwhile and need not be finished by then.
    m.seconds(1.9);
    EXPECT_FALSE(input->activeSelf());
    EXPECT_FALSE(prompt->text.empty());
    m.seconds(0.15);
    EXPECT_TRUE(input->activeSelf());
    EXPECT_TRUE(ok->activeSelf());
    m.seconds(1.0);
    EXPECT_EQ(prompt->text, NameManager::kPrompt);
}

TEST_F(MenusName, EmptyNameVibratesAndShowsTheNoticeAndANameShowsOnTheBarAtOnce) {
    m.seconds(2.1);
    // The placeholder still reads "Agent", but it does not count as input: the field itself is
    // empty, so the name is refused and the dialog stays open.
    names->SetName();
    EXPECT_EQ(m.app->vibrations(), 1);
    EXPECT_TRUE(required->activeSelf());
    EXPECT_EQ(P::GetIsPlayerNameSet(), 0);
    EXPECT_TRUE(dialog->activeSelf());

    field->setText("<b>Kai</b> ");  // kept as typed and shown as plain text
    names->SetName();
    EXPECT_EQ(P::GetPlayerName(), "<b>Kai</b> ");
    EXPECT_EQ(P::GetIsPlayerNameSet(), 3);
    EXPECT_EQ(barName->text, "<b>Kai</b> ");
    EXPECT_FALSE(dialog->activeSelf());
    // A name that is accepted also takes away the notice left by the refused attempt.
    EXPECT_FALSE(required->activeSelf());
}

TEST_F(MenusName, TheFieldCutsANameAtTheLimit) {
    // All 26 letters go in and the first 16, A to P, are kept. The name is confirmed without
    // waiting for the field to appear, which SetName does not mind.
    field->setText("ABCDEFGHIJKLMNOPQRSTUVWXYZ");
    names->SetName();
    EXPECT_EQ(P::GetPlayerName(), "ABCDEFGHIJKLMNOP");
}

TEST(MenusSmallScreens, RatingPrivacyAndTips) {
    test::MenusWorld m;
    World::ConstructionScope* scope = new World::ConstructionScope(m.world);
    GameObject& dlg = test::object(m.world, "Rate");
    RateUs& rate = dlg.addComponent<RateUs>();
    rate.likeScreen = &test::object(m.world, "Like", &dlg);
    rate.rateScreen = &test::object(m.world, "RateStep", &dlg);
    GameObject& policy = test::object(m.world, "Policy");
    PrivacyPolicy& pp = policy.addComponent<PrivacyPolicy>();
    pp.AgrementText = "We keep your profile on this device.";
    pp.m_Text_privacyPolicy = &policy.addComponent<Text>();
    GameObject& tip = test::object(m.world, "Tip");
    tip.addComponent<Text>().text = "old";
    tip.addComponent<Tips>().tips = {"Aim for the head"};
    delete scope;

    // The dialog opens on the question whether the player likes the game; the step that asks for a
    // rating stays hidden.
    EXPECT_TRUE(rate.likeScreen->activeSelf());
    EXPECT_FALSE(rate.rateScreen->activeSelf());
    EXPECT_EQ(pp.m_Text_privacyPolicy->text, "We keep your profile on this device.");
    // On starting, the old text is replaced by a single blank and not yet by the tip from the
    // list.
    EXPECT_EQ(tip.getComponent<Text>()->text, " ");
    rate.SetRatePref();
    EXPECT_EQ(P::GetRateGame(), 3);
    // Cleared again, so that the 3 checked after RateUsButton must come from the button and not
    // from SetRatePref.
    P::SetRateGame(0);
    // Given a known value, so that it can be looked for in the address the button opens.
    m.app->setAppIdentifier("com.zentra.shooter");
    rate.RateUsButton();
    EXPECT_EQ(P::GetRateGame(), 3);
    // An ASSERT, because the next line reads the first entry and must not run on an empty list.
    ASSERT_EQ(m.app->openedUrls().size(), 1u);
    EXPECT_NE(m.app->openedUrls()[0].find("com.zentra.shooter"), std::string::npos);
    EXPECT_FALSE(dlg.activeSelf());
}

// The profile's EXPORT and IMPORT: hidden where the platform offers no profile files (the desktop), and
// where it does, the buttons reach it and the line under them follows each outcome, also one that comes
// frames later (an upload).
class FakeProfileFiles final : public ProfileFiles {
public:
    int exports = 0, imports = 0;
    Outcome outcome;
    // Only counts the call and leaves the outcome alone. A test decides through finish() when a
    // result arrives, which stands for work that ends frames later.
    void exportProfile() override { ++exports; }
    void importProfile() override { ++imports; }
    Outcome lastOutcome() const override { return outcome; }
    void finish(bool ok, std::string text) {
        // The serial goes up with every result, so a reader can tell a new outcome from the last
        // one even if the text is the same.
        ++outcome.serial;
        outcome.ok = ok;
        outcome.text = std::move(text);
    }
};

TEST(MenusProfileFiles, ShownOnlyWhereOfferedAndFollowTheOutcome) {
    for (const bool offered : {false, true}) {
        SCOPED_TRACE(offered ? "offered" : "not offered");
        // A new world for each pass, so the app of the second pass starts without anything from
        // the first.
        test::MenusWorld m;
        auto files = std::make_shared<FakeProfileFiles>();
        if (offered) m.app->setProfileFiles(files);
        World::ConstructionScope* scope = new World::ConstructionScope(m.world);
        GameObject& screen = test::object(m.world, "SettingsScreen");
        // Built switched off and opened only after the scope has ended, so the buttons are shown
        // or hidden by the screen's own opening.
        screen.setActive(false);
        ProfileFilesSettings& p = screen.addComponent<ProfileFilesSettings>();
        p.exportButton = &test::object(m.world, "Export", &screen);
        p.importButton = &test::object(m.world, "Import", &screen);
        p.outcomeText = &test::textObject(m.world, "Outcome", &screen);
        delete scope;

        screen.setActive(true);
        m.frames(1);
        EXPECT_EQ(p.exportButton->activeSelf(), offered);
        EXPECT_EQ(p.importButton->activeSelf(), offered);
        EXPECT_EQ(p.outcomeText->gameObject().activeSelf(), offered);
        // Called in both passes: where no profile files are offered, the two calls must simply do
        // nothing.
        p.Export();
        p.Import();
        if (!offered) continue;
        EXPECT_EQ(files->exports, 1);
        EXPECT_EQ(files->imports, 1);
        // Both requests have been made but neither has finished, so the line is still empty.
        EXPECT_EQ(p.outcomeText->text, "");

        files->finish(false, "NOT A ZENTRA PROFILE: NOTHING CHANGED");
        m.frames(1);
        EXPECT_EQ(p.outcomeText->text, "NOT A ZENTRA PROFILE: NOTHING CHANGED");
        // The colour is remembered and compared with that of a success, so the test asks only that
        // the two differ and does not fix either one.
        const Color refused = p.outcomeText->color;
        files->finish(true, "PROFILE SAVED AS zentra-profile-2022-03-01.db");
        m.frames(1);
        EXPECT_EQ(p.outcomeText->text, "PROFILE SAVED AS zentra-profile-2022-03-01.db");
        EXPECT_NE(p.outcomeText->color, refused);
    }
}

}  // namespace
