#pragma once
// Addresses the menus open, fixed per build. The store page of an app is kStoreDetailsUrl followed by
// its package identifier. Keep them https: the platform refuses anything but http and https.
namespace zen::links {

inline constexpr const char* kStoreDetailsUrl = "https://play.google.com/store/apps/details?id=";
inline constexpr const char* kDeveloperPageUrl = "https://play.google.com/store/apps/developer?id=Zentra+Games";
inline constexpr const char* kSocialPageUrl = "https://www.facebook.com/zentragames";

}  // namespace zen::links
