// Where a guest connects and what a host says when it cannot listen: plain text, no network library.
#pragma once

#include "transport.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zarvo::net {

// HOST or HOST:PORT, with DefaultPort when no port is given; nothing for an empty host, a port that is
// not a whole number from 1 to 65535, or an IPv6 address (ENet 1.3 speaks IPv4 only).
struct JoinTarget {
    std::string host;
    uint16_t port = DefaultPort;
};
std::optional<JoinTarget> ParseJoinTarget(std::string_view text);
// "[v6]:port" or more than one colon.
bool LooksLikeIPv6(std::string_view text);
inline constexpr const char* NoIPv6Line = "IPv6 is not supported";

// "zarvo: cannot listen on UDP port N: REASON", the line a host prints when its port cannot be bound.
std::string CannotListenLine(uint16_t port, const std::string& reason);

}  // namespace zarvo::net
