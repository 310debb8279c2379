#pragma once
// What every downloader agrees on, whatever carries the bytes (libcurl on a desktop, the browser's fetch
// in the page): which addresses are fetched at all, and the words a failed transfer is reported with, so
// the log reads the same on every platform.
#include <cstddef>
#include <string>
#include <string_view>

namespace zen::http {

// Why `url` is refused before any transfer, or empty when it passes: an http or https address without
// spaces or control bytes, whose host part does not start empty.
std::string addressRefusal(std::string_view url);
// For an address that passed addressRefusal, why its host part is refused: empty, starting with a port or
// a dot, or carrying a user name or password. (The desktop's libcurl reads the host itself.)
std::string hostRefusal(std::string_view url);

// The error texts of a transfer that started.
std::string tooLarge(size_t maxBytes);          // "larger than N bytes"
std::string timedOut(double seconds);           // "timed out after N s"
std::string serverAnswered(long status);        // "the server answered HTTP N"
std::string tooManyRedirects(long maxRedirects);
inline constexpr const char* kRedirectedAway = "redirected to an address that is not http or https";

}  // namespace zen::http
