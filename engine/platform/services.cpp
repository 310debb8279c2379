/*
 * Filters addresses before a backend opens them, and reduces repeated focus reports to real
 * changes, which are logged. openUrl checks first, so through it openWebAddress gets only what
 * isWebAddress accepted.
 */
#include "engine/platform/services.hpp"

#include <cctype>

#include "engine/platform/log.hpp"

namespace zen {

bool AppServices::isWebAddress(std::string_view url) {
    auto startsWithNoCase = [&](std::string_view prefix) {
        if (url.size() <= prefix.size()) return false;
        // Only the address is lowered, so prefixes must be given in lower case.
        for (size_t i = 0; i < prefix.size(); ++i)
            if (std::tolower(static_cast<unsigned char>(url[i])) != prefix[i]) return false;
        return true;
    };
    if (!startsWithNoCase("http://") && !startsWithNoCase("https://")) return false;
    for (char c : url)
        if (static_cast<unsigned char>(c) <= 0x20 || c == 0x7f) return false;  // no spaces or control bytes
    return true;
}

bool AppServices::openUrl(std::string_view url) {
    if (!isWebAddress(url)) {
        log::warn("refused to open \"{}\": only http and https addresses are opened", url);
        return false;
    }
    return openWebAddress(std::string(url));
}

void AppServices::noteFocus(bool focused) {
    if (focused == focused_) return;  // platforms repeat themselves (focus and foreground both arrive)
    focused_ = focused;
    if (!focused) ++focusLosses_;
    log::info("app: {}", focused ? "focus regained" : "focus lost");
}

}  // namespace zen
