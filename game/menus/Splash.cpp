#include "game/menus/Splash.hpp"

#include "engine/render/render_system.hpp"
#include "game/menus/MenuCommon.hpp"
#include "game/profile/PlayerPrefsManager.hpp"

namespace zen {

void Splash::awake() {
    World& w = world();
    w.time().timeScale = 1.0f;
    if (deleteAllWhenStart) PlayerPrefsManager::DeleteAllData();
    w.app().setSleepTimeout(-1);  // never dim while the game runs

    // Any non-zero value means the profile was set up, not only 3. A profile without the marker that
    // holds anything else was not made by a first run that never happened: its marker was lost (an edit,
    // a damaged row, an old tool). Erasing it on that guess would cost the player everything, so a copy
    // is kept beside it, it keeps every value and only gets the first-run values it lacks.
    if (PlayerPrefsManager::GetFirstRun() == 0) {
        const auto applyQuality = [&w] { RenderSystem::of(w).quality().setQualityLevel(0, false); };
        if (PlayerPrefsManager::HoldsProgress()) {
            const std::string copy = profile::keepCopy("before-first-run");
            log::warn("Splash: the profile has no first-run marker but holds {} keys; keeping them{} and adding only "
                      "the first-run values it lacks",
                      profile::keyCount(), copy.empty() ? std::string() : " (a copy is kept as " + copy + ")");
            PlayerPrefsManager::CompleteFirstRunValues(startingScore, w.clock().nowTicks(), applyQuality);
        } else {
            PlayerPrefsManager::WriteFirstRunValues(startingScore, w.clock().nowTicks(), applyQuality);
        }
    }

    if (PlayerPrefsManager::IsFlagSet(PlayerPrefsManager::GetIsGDPRSet())) {
        GDPRDone();
    } else {
        menus::setActive(gdprPanel, true);
        menus::setActive(loadingScreen, false);
    }
    PlayerPrefsManager::SetNext(0);
}

void Splash::onEnable() {
    // Awake runs before the component is live, when no routine can start yet.
    if (methodPending_) {
        methodPending_ = false;
        startRoutine(Method());
    }
}

void Splash::SeeReleventAds() {
    PlayerPrefsManager::SetGDPRValue(0);
    PlayerPrefsManager::SetIsGDPRSet(PlayerPrefsManager::FlagYes);
    GDPRDone();
}

void Splash::SeeLessReleventAds() {
    PlayerPrefsManager::SetGDPRValue(1);
    PlayerPrefsManager::SetIsGDPRSet(PlayerPrefsManager::FlagYes);
    GDPRDone();
}

void Splash::GDPRDone() {
    // A second tap (both buttons, or one twice) must not make a second ad manager or a second load.
    if (consentDone_) return;
    consentDone_ = true;
    menus::setActive(gdprPanel, false);
    if (adsManager) {
        GameObject& made = world().instantiate(*adsManager);
        if (&made.scene() != &world().persistentScene() && !made.destroyPending()) world().dontDestroyOnLoad(made);
    } else {
        log::info("Splash: no ad manager template in this scene; the game runs without ads");
    }
    menus::setActive(loadingScreen, true);
    if (isActiveAndEnabled())
        startRoutine(Method());
    else
        methodPending_ = true;
}

Routine Splash::Method() {
    if (loadingRadial) loadingRadial->setFillAmount(0);
    if (loadingText) loadingText->text.clear();
    menus::setActive(loadingScreen, true);
    co_await seconds(startDelay);
    startRoutine(LoadTheLevel(gameObject().scene().buildIndex() + 1));
}

Routine Splash::LoadTheLevel(int a) {
    ao = world().loadSceneAsync(a);
    if (!ao) {
        log::error("Splash: there is no scene with build index {} to load", a);
        co_return;
    }
    startRoutine(menus::loadingRoutine(ao, loadingRadial, loadingText, true));
}

}  // namespace zen
