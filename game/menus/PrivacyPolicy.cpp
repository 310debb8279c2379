/*
 * Copies the component's string into its linked label at enable time.
 */
#include "game/menus/PrivacyPolicy.hpp"

namespace zen {

void PrivacyPolicy::onEnable() {
    if (m_Text_privacyPolicy) m_Text_privacyPolicy->text = AgrementText;
}

}  // namespace zen
