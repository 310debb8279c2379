// The desktop keeps the profile's folder on disk: nothing more to do after a commit.
#include "engine/prefs/profile_storage.hpp"

namespace zen::profile_storage {

void changed() {}

std::string problem() { return {}; }

}  // namespace zen::profile_storage
