#pragma once
// The first scene's controller: puts the engine in a known state, initialises the profile on the first
// launch, asks for the advertising consent once per install, creates the ad manager and loads the scene
// that follows the splash in the build order behind the loading overlay.
#include <memory>

#include "engine/core/engine.hpp"
#include "engine/ui/controls.hpp"

namespace zen {

class Splash : public Component {
public:
    bool deleteAllWhenStart = false;
    int startDelay = 3;        // seconds
    int startingScore = 100;   // cash of a new profile
    PrefabRef adsManager;
    Ref<GameObject> gdprPanel;
    Ref<GameObject> loadingScreen;
    Ref<Image> loadingRadial;
    Ref<Text> loadingText;

    void SeeReleventAds();
    void SeeLessReleventAds();
    void GDPRDone();

protected:
    void awake() override;
    void onEnable() override;
    unsigned frameHooks() const override { return 0; }

private:
    Routine Method();
    Routine LoadTheLevel(int a);

    std::shared_ptr<AsyncOperation> ao;
    bool consentDone_ = false;
    bool methodPending_ = false;
};

}  // namespace zen
