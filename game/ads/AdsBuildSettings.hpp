#pragma once
// The live advertising ids of this build. They are account data, not code: a release build passes its own
// through the compiler (-DZENTRA_ORBIX_ANDROID_APP_ID="..." and so on); everything else builds with the
// development values below, which have the right shape but earn nothing. Test mode never reads them.
namespace zen::ads_build {

#ifndef ZENTRA_ORBIX_ANDROID_APP_ID
#define ZENTRA_ORBIX_ANDROID_APP_ID "orbx-app-pub-5610092837461150~3309182745"
#endif
#ifndef ZENTRA_ORBIX_ANDROID_BANNER
#define ZENTRA_ORBIX_ANDROID_BANNER "orbx-app-pub-5610092837461150/7712049381"
#endif
#ifndef ZENTRA_ORBIX_ANDROID_INTERSTITIAL
#define ZENTRA_ORBIX_ANDROID_INTERSTITIAL "orbx-app-pub-5610092837461150/1285530674"
#endif
#ifndef ZENTRA_ORBIX_ANDROID_REWARDED
#define ZENTRA_ORBIX_ANDROID_REWARDED "orbx-app-pub-5610092837461150/9046613827"
#endif
#ifndef ZENTRA_ORBIX_IOS_APP_ID
#define ZENTRA_ORBIX_IOS_APP_ID "orbx-app-pub-5610092837461150~8841206517"
#endif
#ifndef ZENTRA_ORBIX_IOS_BANNER
#define ZENTRA_ORBIX_IOS_BANNER "orbx-app-pub-5610092837461150/2267310985"
#endif
#ifndef ZENTRA_ORBIX_IOS_INTERSTITIAL
#define ZENTRA_ORBIX_IOS_INTERSTITIAL "orbx-app-pub-5610092837461150/6603927148"
#endif
#ifndef ZENTRA_ORBIX_IOS_REWARDED
#define ZENTRA_ORBIX_IOS_REWARDED "orbx-app-pub-5610092837461150/4478120396"
#endif
#ifndef ZENTRA_VEXEL_GAME_ID
#define ZENTRA_VEXEL_GAME_ID "3319740"
#endif
// The development device that always gets test ads, as the ad network's console registers it.
#ifndef ZENTRA_ORBIX_TEST_DEVICE
#define ZENTRA_ORBIX_TEST_DEVICE "6B3E1F0A9C2D47E88D15A2C4F07B93E1"
#endif

inline constexpr const char* kAndroidAppId = ZENTRA_ORBIX_ANDROID_APP_ID;
inline constexpr const char* kAndroidBanner = ZENTRA_ORBIX_ANDROID_BANNER;
inline constexpr const char* kAndroidInterstitial = ZENTRA_ORBIX_ANDROID_INTERSTITIAL;
inline constexpr const char* kAndroidRewardVideo = ZENTRA_ORBIX_ANDROID_REWARDED;
inline constexpr const char* kIosAppId = ZENTRA_ORBIX_IOS_APP_ID;
inline constexpr const char* kIosBanner = ZENTRA_ORBIX_IOS_BANNER;
inline constexpr const char* kIosInterstitial = ZENTRA_ORBIX_IOS_INTERSTITIAL;
inline constexpr const char* kIosRewardVideo = ZENTRA_ORBIX_IOS_REWARDED;
inline constexpr const char* kVexelGameId = ZENTRA_VEXEL_GAME_ID;
inline constexpr const char* kTestDeviceId = ZENTRA_ORBIX_TEST_DEVICE;

}  // namespace zen::ads_build
