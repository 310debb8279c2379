#pragma once
// The map carousel: a preview object and camera per map, the lock, the price and the buy button of a
// locked map. Maps are bought with cash and stay unlocked; buying does not select.
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

struct GameData;

namespace zen {

class TopBarScript;
class InfoDialoge;

class MapSelection : public Component {
public:
    const GameData* gameData = nullptr;  // null: the shipped game data
    Ref<TopBarScript> topBar;
    std::vector<Ref<GameObject>> maps;
    std::vector<Ref<GameObject>> mapCams;
    Ref<Text> characterPriceText;
    Ref<GameObject> lockImageOfChar;
    Ref<GameObject> selectCharacterButton;    // its Image is switched, not the object
    Ref<GameObject> purchaseCharacterButton;  // likewise
    Ref<AudioSource> buttonAudioSource;
    Ref<GameObject> needCashDialoge;
    Ref<InfoDialoge> infoDialoge;

    static constexpr int kFoggyMap = 2;

    void NextCharacter();
    void PreviousCharacter();
    void SelectCharacterByIndex(int i);
    void CheckForLocks();
    void SelectCharacter();
    void BuyCharacter();
    void GetFreeCoins();
    void YesCharacterSelectionReward();
    void NoCharacterSelectionReward();
    void TakeMyReference(GameObject* reference);
    void GoToPreviousScreen();

    int currentIndex() const { return currentCharacterIndex; }
    int PriceOf(int map) const;

protected:
    void awake() override;
    void onEnable() override;
    void onDisable() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void ShowMap(int index, bool on);
    void ShowIndex(int newIndex, bool setFog);
    void SetPriceText();
    void HideAll();
    const GameData& data() const;

    int currentCharacterIndex = 0;
    Ref<GameObject> previousScreen;
    Ref<GameObject> charSelectionScreen;
};

}  // namespace zen
