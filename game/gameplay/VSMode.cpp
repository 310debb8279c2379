#include "game/gameplay/VSMode.hpp"

namespace zen {

Ref<VSMode> VSMode::instance;

}  // namespace zen
