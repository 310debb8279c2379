#pragma once
// The gun carousel: one model and info panel at a time, three stat bars, and while the gun is locked its
// lock, price and buy button. Guns are bought with cash and stay unlocked; buying does not select.
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

struct GameData;

namespace zen {

class TopBarScript;
class InfoDialoge;

class GearSelection : public Component {
public:
    std::vector<Ref<GameObject>> guns;
    std::vector<Ref<GameObject>> gunsInfo;
    const GameData* gameData = nullptr;  // null: the shipped game data
    Ref<GameObject> lockImageOfChar;
    Ref<GameObject> selectCharacterButton;
    Ref<GameObject> purchaseCharacterButton;
    Ref<Image> damageImg, accuracyImg, fireRateImg;
    Ref<TopBarScript> topBar;
    Ref<Text> gunPriceText;
    Ref<AudioSource> buttonAudioSource;
    Ref<GameObject> needCashDialoge;
    Ref<InfoDialoge> infoDialoge;

    void NextCharacter();
    void PreviousCharacter();
    void SelectCharacterByIndex(int i);
    void SetCharacterStats(int gunID);
    void CheckForLocks();
    void SelectCharacter();
    void SelectSkin(int j);
    void BuyCharacter();
    void GetFreeCoins();
    void YesGunSelectionReward();
    void NoGunSelectionReward();
    void TakeMyReference(GameObject* reference);
    void GoToPreviousScreen();

    int currentIndex() const { return currentGunIndex; }
    // The price of a gun; a gun the table does not cover is logged and costs nothing.
    int PriceOf(int gun) const;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void ShowGun(int index, bool on);
    void ShowIndex(int newIndex);
    void SetPriceText();
    void HideAll();
    const GameData& data() const;

    int currentGunIndex = 0;
    Ref<GameObject> previousScreen;
    Ref<GameObject> gunSelectionScreen;
};

}  // namespace zen
