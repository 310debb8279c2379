#pragma once
// The main panel of the menu scene: a moving backdrop, the name check, the arena modes on the selected
// map, the outside links and the free-coins video.
#include <memory>
#include <string>
#include <vector>

#include "engine/audio/audio.hpp"
#include "engine/core/engine.hpp"
#include "engine/sdk/path_follower.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class TopBarScript;
class Settings;
class InfoDialoge;

// Switches on one backdrop environment at random and, for the first two, sends the camera along one of
// their paths. Shared by both main-menu variants.
struct MenuBackdrop {
    Ref<PathFollower> cam;
    std::vector<Ref<GameObject>> environments;
    std::vector<Ref<WaypointPath>> pathsEnvironment_1;
    std::vector<Ref<WaypointPath>> pathsEnvironment_2;

    void SetUp(World& world);
};

class MainMenu : public Component {
public:
    Ref<AudioSource> buttonAudioSource;
    Ref<TopBarScript> topBar;
    Ref<Settings> settings;
    Ref<PathFollower> cam;
    std::vector<Ref<GameObject>> environments;
    std::vector<Ref<WaypointPath>> pathsEnvironment_1;
    std::vector<Ref<WaypointPath>> pathsEnvironment_2;
    Ref<GameObject> nameDialouge;
    Ref<GameObject> exitButton;
    std::string sceneName_One = "Arena";
    std::string sceneName_Two = "Crossmaze";
    std::string sceneName_Three = "Zombie Land";
    std::string sceneName_Four = "Desert";
    std::string sceneName_Five = "Dirt";
    Ref<GameObject> Loading;
    Ref<Image> loadingRadial;
    Ref<Text> loadingText;
    Ref<InfoDialoge> infoDialoge;

    void InitializeName();
    void ShowAchievements() {}
    void ShowLeaderboard() {}
    void GetFreeCoins();
    void YesMainMenuReward();
    void NoMainMenuReward();
    void Exit();
    void RateUs();
    void Promotion(const std::string& s);
    void MoreGames();
    void FaceBook();
    void ToggleObject(GameObject* target);
    void OpenURL(const std::string& val);
    void LoadSurvivalLevel();
    void LoadVSMode();

    // The scene of a map index, or null outside 0 to 4.
    const std::string* SceneOfMap(int map) const;

protected:
    void onEnable() override;
    void update() override;
    unsigned frameHooks() const override { return kUpdate; }

private:
    void LoadMode(int mode);
    void SetUpBackdrop();
    Routine LoadLevel(std::string sceneName);

    std::shared_ptr<AsyncOperation> ao;
};

// The reduced main menu: only the backdrop, set up once.
class MainMenu2 : public Component {
public:
    Ref<PathFollower> cam;
    std::vector<Ref<GameObject>> environments;
    std::vector<Ref<WaypointPath>> pathsEnvironment_1;
    std::vector<Ref<WaypointPath>> pathsEnvironment_2;

protected:
    void awake() override;
    unsigned frameHooks() const override { return 0; }
};

}  // namespace zen
