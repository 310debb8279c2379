// Level selection, the gun carousel and the map carousel.
#include <gtest/gtest.h>

#include "engine/render/render_system.hpp"
#include "game/menus/GearSelection.hpp"
#include "game/menus/LevelSelect.hpp"
#include "game/menus/MapSelection.hpp"
#include "game/menus/TopBarScript.hpp"
#include "game/profile/GameData.hpp"
#include "game/profile/PlayerPrefsManager.hpp"
#include "unit/menus_fixture.hpp"

using namespace zen;
using P = PlayerPrefsManager;

namespace {

// ---- level selection ----

class MenusLevels : public ::testing::Test {
protected:
    // Declared first, so it is built before the references below and destroyed after them.
    test::MenusWorld m;
    Ref<LevelSelect> levels;
    Ref<GameObject> modePage, pageOne, pageTwo, picker;
    std::vector<Ref<GameObject>> one, two;
    Ref<Toggle> hard, easy;
    Ref<Text> labelOne, labelTwo;

    // Gives every button a "Lock" object as its first child, because open() finds the lock through
    // child(0). Anything added to a button ahead of it would break that lookup.
    std::vector<Ref<GameObject>> page(GameObject& parent, int count) {
        std::vector<Ref<GameObject>> out;
        for (int i = 0; i < count; ++i) {
            GameObject& b = test::object(m.world, parent.name() + std::to_string(i), &parent);
            test::object(m.world, "Lock", &b);
            b.addComponent<Image>();
            b.addComponent<Button>();
            out.push_back(&b);
        }
        return out;
    }
    // Called by each test instead of a SetUp, so that preferences the screen reads when it starts
    // can be stored beforehand.
    void build() {
        World::ConstructionScope scope(m.world);
        GameObject& screen = test::object(m.world, "LevelSelection");
        LevelSelect& ls = screen.addComponent<LevelSelect>();
        ls.modeSelection = modePage = &test::object(m.world, "ModePage", &screen);
        ls.storyOne = pageOne = &test::object(m.world, "StoryOne", &screen);
        ls.storyTwo = pageTwo = &test::object(m.world, "StoryTwo", &screen);
        ls.levelsOfStoryOne = one = page(*pageOne, 5);
        ls.levelsOfStoryTwo = two = page(*pageTwo, 3);
        ls.gameDifficultyScreen = picker = &test::object(m.world, "Picker", &screen);
        ls.easyToggle = easy = &test::object(m.world, "Easy", picker.get()).addComponent<Toggle>();
        ls.mediumToggle = &test::object(m.world, "Medium", picker.get()).addComponent<Toggle>();
        ls.HardToggle = hard = &test::object(m.world, "Hard", picker.get()).addComponent<Toggle>();
        ls.ImpossibleToggle = &test::object(m.world, "Impossible", picker.get()).addComponent<Toggle>();
        ls.difficultyText_One = labelOne = &test::textObject(m.world, "LabelOne", pageOne.get());
        ls.difficultyText_Two = labelTwo = &test::textObject(m.world, "LabelTwo", pageTwo.get());
        // A marker text: a label that reads anything else afterwards was written by the screen.
        labelOne->text = labelTwo->text = "unset";
        levels = ls;
    }
    // Reads a button's state from three places, the lock object, the button and its image, and
    // expects them to agree: an open level has its lock hidden, takes taps and shows its image.
    // The expectations do not stop the loop, so the result has one entry per button even when they
    // disagree.
    static std::vector<bool> open(const std::vector<Ref<GameObject>>& buttons) {
        std::vector<bool> out;
        for (const auto& b : buttons) {
            const bool locked = b->transform().child(0).gameObject().activeSelf();
            const bool taps = b->getComponent<Button>()->interactable;
            const bool shown = b->getComponent<Image>()->enabled();
            EXPECT_EQ(!locked, taps);
            EXPECT_EQ(taps, shown);
            out.push_back(taps);
        }
        return out;
    }
};

TEST_F(MenusLevels, LevelsOpenInOrderUpToTheStoredCount) {
    struct Case {
        int countOne, countTwo;
        std::vector<bool> one, two;
    };
    // The counts are how many levels are open from the start of each line. With 3 and 0, the first
    // three of line one open and none of line two. A count of 9 is more than the five buttons
    // there are and simply opens them all.
    for (const Case& c : {Case{1, 1, {1, 0, 0, 0, 0}, {1, 0, 0}}, Case{3, 0, {1, 1, 1, 0, 0}, {0, 0, 0}},
                          Case{9, 3, {1, 1, 1, 1, 1}, {1, 1, 1}}}) {
        SCOPED_TRACE(c.countOne);
        P::SetLevelsOfStory_One(c.countOne);
        P::SetLevelsOfStory_Two(c.countTwo);
        // Only the first case builds the screen. The later ones reuse it, so CheckLocks must close
        // levels as well as open them: line two goes from one open level to none and then to
        // three.
        if (!levels) build();
        levels->CheckLocks();
        EXPECT_EQ(open(one), c.one);
        EXPECT_EQ(open(two), c.two);
    }
}

TEST_F(MenusLevels, OpensOnTheModePageUntilALineIsChosenThenOnThatLine) {
    // Stored before the screen is built, since the label is expected to show it without any
    // further call.
    P::SetGameDifficulty(2);
    build();
    EXPECT_TRUE(modePage->activeSelf());
    EXPECT_FALSE(pageOne->activeSelf());
    EXPECT_FALSE(pageTwo->activeSelf());
    EXPECT_EQ(labelOne->text, "Hard Mode");
    levels->SetMap(2);
    EXPECT_TRUE(pageTwo->activeSelf());
    EXPECT_FALSE(pageOne->activeSelf());
    EXPECT_FALSE(picker->activeSelf());
    // Switching the screen off and on runs its opening again. This time a line has been chosen, so
    // it must come up on page two and not on the mode page.
    levels->gameObject().setActive(false);
    levels->gameObject().setActive(true);
    EXPECT_TRUE(pageTwo->activeSelf());
    EXPECT_FALSE(pageOne->activeSelf());
}

TEST_F(MenusLevels, DifficultyShowsAtOnceAndClosesThePickerAfterAThirdOfASecondWithTogglesLocked) {
    build();
    levels->SetMap(1);
    // Id 2 has a label and 7 has none. Both are stored, but 7 must leave the labels as they were.
    for (int id : {2, 7}) {
        SCOPED_TRACE(id);
        picker->setActive(true);
        // Reset on each pass, otherwise "Hard Mode" from the first pass would still be there when
        // id 7 is checked.
        labelOne->text = labelTwo->text = "before";
        levels->SetGameDifficulty(id);
        EXPECT_EQ(P::GetGameDifficulty(), id);
        const std::string label = id == 2 ? "Hard Mode" : "before";
        EXPECT_EQ(labelOne->text, label);
        EXPECT_EQ(labelTwo->text, label);
        EXPECT_FALSE(hard->interactable);
        EXPECT_FALSE(easy->interactable);
        EXPECT_FALSE(hard->acceptsPointer());  // a tap while closing does nothing
        // The two waits bracket the closing delay: after 0.25 s the picker is still open, after
        // 0.35 s in total it is gone.
        m.seconds(0.25);
        EXPECT_TRUE(picker->activeSelf());
        m.seconds(0.1);
        EXPECT_FALSE(picker->activeSelf());
        EXPECT_TRUE(pageOne->activeSelf());
        // The toggles must be usable again once the picker has closed, or it could not be used a
        // second time.
        EXPECT_TRUE(hard->interactable);
    }
}

TEST_F(MenusLevels, LoadLevelStoresTheNumberAndLoadsTheLineOrNothingWithoutALine) {
    m.standIn("Menus", 1);
    m.standIn("StoryTwo_Levels", 8);
    m.world.loadScene("Menus");
    m.frames(1);
    build();
    levels->LoadLevel(3);  // no line chosen
    // The same four frames that are enough for the real load below, so still being in "Menus"
    // shows that no load was started.
    m.frames(4);
    EXPECT_TRUE(m.sceneIs("Menus"));
    EXPECT_EQ(P::GetCurrentLevelOfStoryTwo(), 0);
    // The line is put straight into the preferences, without SetMap: LoadLevel takes it from
    // there.
    P::SetSMap(2);
    levels->LoadLevel(3);
    EXPECT_EQ(P::GetCurrentLevelOfStoryTwo(), 3);
    EXPECT_EQ(P::GetCurrentLevelOfStoryOne(), 0);
    m.frames(4);
    EXPECT_TRUE(m.sceneIs("StoryTwo_Levels"));
}

// ---- the two carousels ----

GameData pricedData() {
    // Only the two price tables are replaced, so the prices the tests expect do not depend on the
    // built-in ones. The position in a table is the gun or map number.
    GameData d = GameData::builtIn();
    d.gunPrice = {0, 200, 450, 800, 1500};
    d.characterPrices = {0, 300, 600, 900, 1200};
    return d;
}

// The parts both carousels have in common. The extras are the info panels for guns and the cameras
// for maps; both are expected to follow the shown item.
struct CarouselRig {
    Ref<GameObject> lock, select, buy, priceTag, needCash;
    Ref<Text> price, cash;
    std::vector<Ref<GameObject>> items, extras;
};

CarouselRig carouselParts(World& w, GameObject& screen, int count, const char* item) {
    CarouselRig r;
    r.lock = &test::object(w, "Lock", &screen);
    r.select = &test::object(w, "Select", &screen);
    r.select->addComponent<Image>();
    r.select->addComponent<Button>();
    r.buy = &test::object(w, "Buy", &screen);
    r.buy->addComponent<Image>();
    r.buy->addComponent<Button>();
    r.priceTag = &test::object(w, "PriceTag", &screen);
    r.price = &test::textObject(w, "Price", r.priceTag.get());
    r.needCash = &test::object(w, "NeedCash", &screen);
    // Starts hidden, so that seeing it later means a purchase was refused.
    r.needCash->setActive(false);
    GameObject& bar = test::object(w, "TopBar");
    bar.addComponent<TopBarScript>().cashText = r.cash = &test::textObject(w, "Cash", &bar);
    for (int i = 0; i < count; ++i) {
        // Items and extras are made without a parent, so hiding the screen does not hide them. The
        // screen has to do that itself when it is left.
        r.items.push_back(&test::object(w, std::string(item) + std::to_string(i)));
        r.extras.push_back(&test::object(w, std::string(item) + "Extra" + std::to_string(i)));
    }
    return r;
}

// Gives the index only if exactly one item is active. Otherwise it returns -100 minus the number
// of active ones, -100 for none and -102 for two, which cannot be mistaken for an index and tells
// in a failure message what was shown.
int shownIndex(const std::vector<Ref<GameObject>>& items) {
    int shown = -1, count = 0;
    for (size_t i = 0; i < items.size(); ++i)
        if (items[i]->activeSelf()) {
            shown = static_cast<int>(i);
            ++count;
        }
    return count == 1 ? shown : -100 - count;
}

class MenusGuns : public ::testing::Test {
protected:
    test::MenusWorld m;
    // The screen is handed the address of this member, so a test can change the tables after SetUp
    // and the screen works with the changed ones.
    GameData data = pricedData();
    Ref<GearSelection> gear;
    CarouselRig r;
    Ref<Image> dmg, acc, rate;

    void SetUp() override {
        // Must come before the screen is built, which shows the profile's state as soon as it
        // starts. The 100 is the starting cash that the purchase tests count on.
        P::WriteFirstRunValues(100, test::kLaunchTicks);
        World::ConstructionScope scope(m.world);
        GameObject& screen = test::object(m.world, "GunSelection");
        GearSelection& g = screen.addComponent<GearSelection>();
        r = carouselParts(m.world, screen, 5, "Gun");
        g.guns = r.items;
        g.gunsInfo = r.extras;
        g.gameData = &data;
        g.lockImageOfChar = r.lock;
        g.selectCharacterButton = r.select;
        g.purchaseCharacterButton = r.buy;
        g.gunPriceText = r.price;
        g.needCashDialoge = r.needCash;
        // The rig keeps only the cash text, so the bar is reached as that text's parent. This
        // relies on the text being a direct child of the bar.
        g.topBar = r.cash->gameObject().transform().parent()->gameObject().getComponent<TopBarScript>();
        g.damageImg = dmg = &test::imageObject(m.world, "Damage", &screen);
        g.accuracyImg = acc = &test::imageObject(m.world, "Accuracy", &screen);
        g.fireRateImg = rate = &test::imageObject(m.world, "FireRate", &screen);
        gear = g;
    }
    // Expects all signs of a locked gun to agree before answering. Here the buy button's whole
    // object goes on and off, while the select button only stops taking taps.
    bool locked() const {
        const bool l = r.lock->activeSelf();
        EXPECT_EQ(r.buy->activeSelf(), l);
        EXPECT_EQ(r.priceTag->activeSelf(), l);
        EXPECT_EQ(r.select->getComponent<Button>()->interactable, !l);
        return l;
    }
};

TEST_F(MenusGuns, FreshProfileShowsGunZeroUnlockedAndTheRestLockedWithPrices) {
    EXPECT_EQ(shownIndex(r.items), 0);
    EXPECT_EQ(shownIndex(r.extras), 0);
    EXPECT_FALSE(locked());
    EXPECT_FLOAT_EQ(dmg->fillAmount(), 0.7f);
    EXPECT_FLOAT_EQ(acc->fillAmount(), 0.5f);
    gear->NextCharacter();
    EXPECT_EQ(shownIndex(r.items), 1);
    EXPECT_TRUE(locked());
    EXPECT_EQ(r.price->text, "200");
    EXPECT_FLOAT_EQ(acc->fillAmount(), 0.65f);
    EXPECT_FLOAT_EQ(rate->fillAmount(), 0.8f);
}

TEST_F(MenusGuns, CarouselStopsAtBothEnds) {
    gear->PreviousCharacter();
    EXPECT_EQ(gear->currentIndex(), 0);
    // Four steps reach the last gun and the other three must do nothing. A carousel that wrapped
    // round would end on gun 2.
    for (int i = 0; i < 7; ++i) gear->NextCharacter();
    EXPECT_EQ(gear->currentIndex(), 4);
    EXPECT_EQ(shownIndex(r.items), 4);
    EXPECT_EQ(r.price->text, "1500");
    EXPECT_FLOAT_EQ(rate->fillAmount(), 0.3f);
    gear->SelectCharacterByIndex(9);  // no such gun: nothing changes
    EXPECT_EQ(gear->currentIndex(), 4);
    gear->SetCharacterStats(7);  // no stats for it: the bars keep the last gun's
    EXPECT_FLOAT_EQ(rate->fillAmount(), 0.3f);
}

TEST_F(MenusGuns, BuyingWithExactCashUnlocksLeavesZeroAndDoesNotSelect) {
    // SetCash adds to the balance, so the difference is passed: 350 on top of the starting 100
    // makes 450, exactly the price of gun 2.
    P::SetCash(450 - P::GetCash());
    gear->SelectCharacterByIndex(2);
    gear->BuyCharacter();
    EXPECT_EQ(P::GetCash(), 0);
    // An unlocked gun is stored as 3, a locked one as 0.
    EXPECT_EQ(P::GetUnlockGun(2), 3);
    // Buying leaves the selection on gun 0; it takes the separate SelectCharacter call below to
    // change it.
    EXPECT_EQ(P::GetCurrentlySelectedGun(), 0);
    EXPECT_FALSE(locked());
    EXPECT_EQ(r.cash->text, "0");
    gear->SelectCharacter();
    EXPECT_EQ(P::GetCurrentlySelectedGun(), 2);
}

TEST_F(MenusGuns, BuyingWithoutEnoughCashShowsTheDialogVibratesAndWritesNothing) {
    gear->SelectCharacterByIndex(1);
    // Counted after the gun has been picked, so that only writes made by the refused purchase
    // would show up.
    const size_t writes = m.store->writes.size();
    gear->BuyCharacter();
    EXPECT_TRUE(r.needCash->activeSelf());
    EXPECT_EQ(m.app->vibrations(), 1);
    EXPECT_EQ(m.store->writes.size(), writes);
    EXPECT_TRUE(locked());
    gear->NoGunSelectionReward();
    EXPECT_FALSE(r.needCash->activeSelf());
}

TEST_F(MenusGuns, APriceTableTooShortIsLoggedAndNothingIsSold) {
    // Gun 3 now lies past the end of the table. Its price reads 0, which the 100 in cash would
    // cover, so the sale has to be refused because of the missing entry and not for lack of money.
    data.gunPrice = {0, 200};
    // Created before the calls, so that a message logged by either of them is caught.
    log::Capture capture;
    gear->SelectCharacterByIndex(3);
    EXPECT_EQ(r.price->text, "0");
    gear->BuyCharacter();
    EXPECT_EQ(P::GetUnlockGun(3), 0);
    EXPECT_TRUE(capture.contains("gunPrice"));
}

TEST_F(MenusGuns, ReturnsToTheScreenThatOpenedIt) {
    GameObject& from = test::object(m.world, "From");
    // Switched off first, so that only GoToPreviousScreen can have turned it on again.
    from.setActive(false);
    gear->TakeMyReference(&from);
    gear->GoToPreviousScreen();
    EXPECT_TRUE(from.activeSelf());
    EXPECT_FALSE(gear->gameObject().activeSelf());
    EXPECT_EQ(shownIndex(r.items), -100);  // leaving hides every model
}

class MenusMaps : public ::testing::Test {
protected:
    test::MenusWorld m;
    GameData data = pricedData();
    Ref<MapSelection> maps;
    CarouselRig r;

    void SetUp() override {
        P::WriteFirstRunValues(100, test::kLaunchTicks);
        World::ConstructionScope scope(m.world);
        GameObject& screen = test::object(m.world, "MapSelection");
        MapSelection& s = screen.addComponent<MapSelection>();
        r = carouselParts(m.world, screen, 5, "Map");
        s.maps = r.items;
        s.mapCams = r.extras;
        s.gameData = &data;
        s.lockImageOfChar = r.lock;
        s.selectCharacterButton = r.select;
        s.purchaseCharacterButton = r.buy;
        s.characterPriceText = r.price;
        s.needCashDialoge = r.needCash;
        s.topBar = r.cash->gameObject().transform().parent()->gameObject().getComponent<TopBarScript>();
        maps = s;
    }
    // The counterpart of the check for guns, but here the buy and select buttons are shown and
    // hidden through their images, so activeSelf on them would tell nothing.
    bool locked() const {
        const bool l = r.lock->activeSelf();
        EXPECT_EQ(r.buy->getComponent<Image>()->enabled(), l);
        EXPECT_EQ(r.priceTag->activeSelf(), l);
        EXPECT_EQ(r.select->getComponent<Image>()->enabled(), !l);
        return l;
    }
    // Reads the world's render settings directly, as fog belongs to the scene and not to the
    // screen.
    bool fog() { return RenderSystem::of(m.world).settings().fog; }
};

TEST_F(MenusMaps, FogFollowsPickingByIndexOnlyAndTheCarouselStopsAtItsEnds) {
    EXPECT_EQ(shownIndex(r.items), 0);
    EXPECT_EQ(shownIndex(r.extras), 0);
    EXPECT_FALSE(locked());
    maps->SelectCharacterByIndex(2);
    EXPECT_TRUE(fog());
    EXPECT_TRUE(locked());
    EXPECT_EQ(r.price->text, "600");
    // Stepping on to map 3 leaves the fog from map 2 in place. Picking the same map 3 by index,
    // below, is what turns it off.
    maps->NextCharacter();
    EXPECT_TRUE(fog());
    EXPECT_EQ(shownIndex(r.extras), 3);
    maps->SelectCharacterByIndex(3);
    EXPECT_FALSE(fog());
    maps->NextCharacter();
    maps->NextCharacter();
    EXPECT_EQ(maps->currentIndex(), 4);
    // From map 4 it takes four steps to reach 0; the remaining two must be ignored.
    for (int i = 0; i < 6; ++i) maps->PreviousCharacter();
    EXPECT_EQ(maps->currentIndex(), 0);
}

TEST_F(MenusMaps, BuyingWithExactCashOrTooLittle) {
    maps->SelectCharacterByIndex(1);
    maps->BuyCharacter();  // 100 of 300
    EXPECT_TRUE(r.needCash->activeSelf());
    EXPECT_EQ(m.app->vibrations(), 1);
    EXPECT_EQ(P::GetUnlockMap(1), 0);
    // Added to the 100 already there, which makes exactly the 300 that map 1 costs.
    P::SetCash(200);
    maps->BuyCharacter();
    EXPECT_EQ(P::GetCash(), 0);
    EXPECT_EQ(P::GetUnlockMap(1), 3);
    EXPECT_EQ(P::GetCurrentlySelectedMap(), 0);
    EXPECT_FALSE(locked());
    maps->SelectCharacter();
    EXPECT_EQ(P::GetCurrentlySelectedMap(), 1);
}

}  // namespace
