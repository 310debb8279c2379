/*
 * Builds animation clips whose keys are in time order and reads a channel's value at a given time.
 * makeClip sorts each channel before the clip is shared as const, and the sampleChannel overloads
 * depend on that order because they find the key pair by binary search. Both overloads run through
 * one template and differ only in how they blend two values.
 */
#include "engine/anim/animation_clip.hpp"

#include <algorithm>

#include "engine/platform/log.hpp"

namespace zen {
namespace {

template <class T>
void sortKeys(std::vector<Keyframe<T>>& keys) {
    // A stable sort keeps the given order of keys with equal times, so the last of them is the one
    // blended onward from.
    std::stable_sort(keys.begin(), keys.end(),
                     [](const Keyframe<T>& a, const Keyframe<T>& b) { return a.time < b.time; });
}

// Index of the last key at or before `time`; keys.size() > 1 and time inside the keyed range.
template <class T>
size_t segmentStart(const std::vector<Keyframe<T>>& keys, float time) {
    const auto it = std::upper_bound(keys.begin(), keys.end(), time,
                                     [](float t, const Keyframe<T>& k) { return t < k.time; });
    return static_cast<size_t>(it - keys.begin()) - 1;
}

template <class T, class Mix>
T sample(const std::vector<Keyframe<T>>& keys, float time, const T& fallback, Mix mix) {
    if (keys.empty()) return fallback;
    if (keys.size() == 1 || time <= keys.front().time) return keys.front().value;
    if (time >= keys.back().time) return keys.back().value;
    // Here time lies strictly between the first and last key, so i + 1 is a valid index. With keys
    // at 0, 1 and 3 and time 2, i is 1 and t is (2 - 1) / 2 = 0.5.
    const size_t i = segmentStart(keys, time);
    const Keyframe<T>& a = keys[i];
    const Keyframe<T>& b = keys[i + 1];
    const float span = b.time - a.time;
    const float t = span > 0 ? (time - a.time) / span : 1.0f;
    return mix(a.value, b.value, t);
}

}  // namespace

AnimationClipRef makeClip(std::string name, float length, WrapMode wrapMode, std::vector<PoseTrack> tracks) {
    if (!std::isfinite(length) || length < 0) {
        log::warn("Animation clip '{}': length {} is not a valid duration, using 0", name, length);
        length = 0;
    }
    for (PoseTrack& track : tracks) {
        sortKeys(track.position);
        sortKeys(track.rotation);
        sortKeys(track.scale);
    }
    auto clip = std::make_shared<AnimationClip>();
    clip->name = std::move(name);
    clip->length = length;
    clip->wrapMode = wrapMode;
    clip->tracks = std::move(tracks);
    return clip;
}

vec3 sampleChannel(const std::vector<Keyframe<vec3>>& keys, float time, const vec3& fallback) {
    return sample(keys, time, fallback, [](const vec3& a, const vec3& b, float t) { return a + (b - a) * t; });
}

quat sampleChannel(const std::vector<Keyframe<quat>>& keys, float time, const quat& fallback) {
    return sample(keys, time, fallback, [](const quat& a, const quat& b, float t) { return math::slerp(a, b, t); });
}

}  // namespace zen
