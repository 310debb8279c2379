#pragma once
// Scene-wide look (ambient light and fog) and the quality levels that trade looks for speed.
#include <string>
#include <vector>

#include "engine/math/math.hpp"

namespace zen {

struct RenderSettings {
    Color ambientLight{0.42f, 0.45f, 0.52f, 1};
    bool fog = false;
    Color fogColor{0.62f, 0.68f, 0.75f, 1};
    // Exponential squared fog: visibility = exp(-(density * distance)^2).
    float fogDensity = 0.01f;
};

struct QualityLevel {
    std::string name;
    int shadowMapSize = 0;       // 0: no shadows
    float shadowDistance = 0;    // metres from the camera that shadows cover
    int antiAliasing = 1;        // MSAA samples: 1 off, 2 or 4
    float renderScale = 1;       // 3D resolution relative to the screen
};

// Levels 0..5, "Very Low" to "Ultra". Changing the level takes effect on the next frame; anti-aliasing needs
// new render targets, which is an expensive change that can be put off until the targets are rebuilt anyway
// (a resize) or the next expensive change.
class QualitySettings {
public:
    static const std::vector<QualityLevel>& levels();
    static std::vector<std::string> names();
    static constexpr int kDefaultLevel = 4;

    int qualityLevel() const { return level_; }
    // Out-of-range levels are clamped, with a log line.
    void setQualityLevel(int level, bool applyExpensiveChanges = true);
    const QualityLevel& current() const { return levels()[static_cast<size_t>(level_)]; }
    // The anti-aliasing the render targets should have now.
    int antiAliasing() const { return antiAliasing_; }
    // Called when render targets are rebuilt for another reason; picks up a put-off anti-aliasing change.
    void targetsRebuilt() { antiAliasing_ = current().antiAliasing; }
    // Scales the level's render scale down (a battery saver), leaving the chosen level as it is. 0..1.
    void setRenderScaleFactor(float factor);
    float renderScaleFactor() const { return renderScaleFactor_; }

private:
    int level_ = kDefaultLevel;
    int antiAliasing_ = levels()[kDefaultLevel].antiAliasing;
    float renderScaleFactor_ = 1;
};

}  // namespace zen
