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
    // The sky a Skybox camera paints over its gradient: the sun's disc and glow (towards the light),
    // a haze band at the horizon, and a layer of clouds. Zero of each draws the plain gradient.
    float sunSize = 0;          // the disc's angular radius in degrees
    float sunGlow = 0;          // 0..1, how bright the glow round it is
    float haze = 0;             // 0..1
    Color hazeColor{0.85f, 0.85f, 0.85f, 1};
    float cloudCover = 0;       // 0..1 of the sky
    Color cloudColor{1, 1, 1, 1};
    float cloudScale = 1;       // the clouds' size; larger is bigger
    // Exposure for the tone-mapping levels (1: as authored).
    float exposure = 1;
};

struct QualityLevel {
    std::string name;
    int shadowMapSize = 0;       // 0: no shadows
    float shadowDistance = 0;    // metres from the camera that shadows cover
    int antiAliasing = 1;        // MSAA samples: 1 off, 2 or 4
    float renderScale = 1;       // 3D resolution relative to the screen
    bool detail = true;          // normal maps, highlights and point lights
    bool postEffects = false;    // tone mapping and bloom over the finished 3D picture
    bool softShadows = true;     // four filtered shadow taps per pixel, or two
    bool trilinear = true;       // textures blend between their mip levels, or take the nearest level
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

// Keeps frames near a rate on a GPU too slow for the chosen quality. It is fed the time between frames;
// while a stretch of frames is slow it first steps down through the quality levels under the player's (a
// smaller shadow map, less anti-aliasing, then no shadows), then draws the 3D picture at a lower
// resolution. Quick stretches undo it in the opposite order, never above the player's level. The HUD and
// the menus are drawn at the screen's resolution whatever it does, so text stays sharp.
class FrameRateScaler {
public:
    struct Tuning {
        double slowMs = 1000.0 / 33;   // a stretch whose typical frame is slower than this steps down
        double quickMs = 1000.0 / 50;  // ...and one quicker than this steps back up
        float lowest = 0.5f;           // the resolution factor never goes under this
        float raise = 1.08f;           // one step up; a step down follows how slow the stretch was
        int stretch = 24;              // frames judged together (their median, so one hitch does not count)
        double stretchMs = 800;        // ...or fewer when they take this long, at least three
        double stallMs = 1000;         // a gap this long is a load or a hidden page, not the drawing
        int holdAfterDrop = 8;         // quick stretches to wait out after a step down before going up
        int longestHold = 64;          // the hold doubles each time a step up has to be taken back at once
    };

    FrameRateScaler() = default;
    explicit FrameRateScaler(const Tuning& tuning) : tuning_(tuning) {}

    // The time since the previous frame in milliseconds, and how many quality levels lie under the
    // player's. Returns true when what should be drawn changed.
    bool frameTook(double ms, int levelsBelow);
    // Quality levels to draw under the player's, and the share of that level's resolution to draw at.
    int levelsDown() const { return down_; }
    float factor() const { return factor_; }
    void reset();

private:
    Tuning tuning_;
    int down_ = 0;
    float factor_ = 1;
    int hold_ = 0;
    int nextHold_ = 0;
    bool justRaised_ = false;
    double stretchTime_ = 0;
    std::vector<double> stretch_;
};

}  // namespace zen
