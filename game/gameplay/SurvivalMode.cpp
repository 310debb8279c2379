#include "game/gameplay/SurvivalMode.hpp"

namespace zen {

Ref<SurvivalMode> SurvivalMode::instance;

}  // namespace zen
