#pragma once
// A named, timed set of pose tracks. Clips are authored once and shared by every player that uses them.
#include <memory>
#include <string>
#include <vector>

#include "engine/math/math.hpp"

namespace zen {

enum class WrapMode {
    Once,  // stops at the end and holds the last pose
    Loop,  // wraps back to the start
};

template <class T>
struct Keyframe {
    float time = 0;
    T value{};
};

// Local position, rotation and (optionally) scale of one transform under the player's object. `path` is
// relative to that object ("Arm/Hand"); an empty path animates the player's own transform. A channel with
// no keys leaves that property alone.
struct PoseTrack {
    std::string path;
    std::vector<Keyframe<vec3>> position;
    std::vector<Keyframe<quat>> rotation;
    std::vector<Keyframe<vec3>> scale;
};

struct AnimationClip {
    std::string name;
    float length = 1.0f;  // seconds at speed 1; gameplay times shots and reloads by it
    WrapMode wrapMode = WrapMode::Once;
    std::vector<PoseTrack> tracks;
};

using AnimationClipRef = std::shared_ptr<const AnimationClip>;

// Builds a shared clip with its keys sorted by time and its length made sane (a negative or non-finite
// length is logged and becomes 0).
AnimationClipRef makeClip(std::string name, float length, WrapMode wrapMode = WrapMode::Once,
                          std::vector<PoseTrack> tracks = {});

// Channel sampling: linear for vectors, spherical for rotations; clamped to the first and last key.
// Keys must be sorted by time (makeClip does it). An empty channel returns `fallback`.
vec3 sampleChannel(const std::vector<Keyframe<vec3>>& keys, float time, const vec3& fallback);
quat sampleChannel(const std::vector<Keyframe<quat>>& keys, float time, const quat& fallback);

}  // namespace zen
