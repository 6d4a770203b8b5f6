// The guest's HOST[:PORT] and the host's listening line.
#include "join_target.h"

#include <algorithm>
#include <charconv>

namespace zarvo::net {

bool LooksLikeIPv6(std::string_view text) {
    return text.starts_with('[') || std::count(text.begin(), text.end(), ':') > 1;
}

std::optional<JoinTarget> ParseJoinTarget(std::string_view text) {
    // Tested before the split, which would otherwise read "::1" as host ":" with port 1.
    if (LooksLikeIPv6(text)) return std::nullopt;
    JoinTarget target;
    const std::size_t colon = text.rfind(':');
    if (colon != std::string_view::npos) {
        const std::string_view port = text.substr(colon + 1);
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(port.data(), port.data() + port.size(), value);
        // from_chars stops at the first non-digit without an error, so the end check is what
        // refuses "80x"; a number too big for unsigned sets ec. The range test keeps the cast
        // below lossless.
        if (port.empty() || ec != std::errc() || end != port.data() + port.size() || value < 1 || value > 65535)
            return std::nullopt;
        target.port = static_cast<uint16_t>(value);
        text = text.substr(0, colon);
    }
    // Tested after the port is cut off, so ":5000" is refused like empty text.
    if (text.empty()) return std::nullopt;
    target.host = std::string(text);
    return target;
}

std::string CannotListenLine(uint16_t port, const std::string& reason) {
    return "zarvo: cannot listen on UDP port " + std::to_string(port) + ": " + reason;
}

}  // namespace zarvo::net
