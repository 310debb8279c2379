#include "app/profile_commands.hpp"

#include <cstdio>
#include <string>

#include "engine/prefs/profile_backup.hpp"

namespace zen::app {

bool wantsProfileCommand(const Options& options) {
    return options.exportProfile.has_value() || options.importProfile.has_value();
}

int runProfileCommand(const Options& options) {
    const std::string profilePath = options.profile.value_or(defaultProfilePath());
    const ProfileBackupResult result = options.exportProfile ? exportProfile(profilePath, *options.exportProfile)
                                                             : importProfile(*options.importProfile, profilePath);
    switch (result.status) {
        case ProfileBackupResult::Status::Done:
            std::printf("%s\n", result.message.c_str());
            return 0;
        case ProfileBackupResult::Status::Refused:
            std::fprintf(stderr, "zentra: %s\n", result.message.c_str());
            return 2;
        case ProfileBackupResult::Status::Failed:
            break;
    }
    std::fprintf(stderr, "zentra: %s\n", result.message.c_str());
    return 1;
}

}  // namespace zen::app
