#include "engine/platform/http_checks.hpp"

#include <fmt/format.h>

#include "engine/platform/services.hpp"

namespace zen::http {

std::string addressRefusal(std::string_view url) {
    if (!AppServices::isWebAddress(url)) return "only http and https addresses without spaces are fetched";
    // libcurl reads "http:///name" as the host "name"; an address without a host is a mistake, not a guess.
    const size_t authority = url.find("://") + 3;
    if (authority >= url.size() || std::string_view("/?#\\").find(url[authority]) != std::string_view::npos)
        return "the address has no host";
    return {};
}

std::string hostRefusal(std::string_view url) {
    const size_t authority = url.find("://") + 3;
    const size_t end = url.find_first_of("/?#\\", authority);
    const std::string_view host = url.substr(authority, end == std::string_view::npos ? url.npos : end - authority);
    if (host.empty()) return "the address has no host";
    // A name or password in the address would be sent to the server; a picture never needs one.
    if (host.find('@') != std::string_view::npos) return "the address carries a user name or password";
    if (host.front() == ':' || host.front() == '.') return "the address has no host";
    return {};
}

std::string tooLarge(size_t maxBytes) { return fmt::format("larger than {} bytes", maxBytes); }

std::string timedOut(double seconds) { return fmt::format("timed out after {:g} s", seconds); }

std::string serverAnswered(long status) { return fmt::format("the server answered HTTP {}", status); }

std::string tooManyRedirects(long maxRedirects) { return fmt::format("more than {} redirects", maxRedirects); }

}  // namespace zen::http
