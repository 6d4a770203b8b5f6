// The session's link to the other machine: one peer, a reliable channel and an unreliable sequenced
// one. The ENet implementation carries it over UDP; the in-memory fake carries it in tests.
#pragma once

#include "wire.h"

#include <cstdint>
#include <span>
#include <vector>

namespace zarvo::net {

inline constexpr uint16_t DefaultPort = 26015;

enum class CloseReason : uint8_t {
    Left,         // the other side closed in order
    Lost,         // nothing heard from it for too long
    Busy,         // the host already has its guest
    Unreachable,  // the connection never came up
};

struct TransportEvent {
    enum class Kind : uint8_t { Connected, Received, Closed };
    Kind kind = Kind::Connected;
    Channel channel = Channel::Reliable;     // Received
    std::vector<uint8_t> bytes;              // Received: untrusted, for DecodePacket
    CloseReason reason = CloseReason::Lost;  // Closed
};

class Transport {
public:
    virtual ~Transport() = default;
    // To the other side; dropped when there is none.
    virtual void Send(Channel channel, std::span<const uint8_t> bytes) = 0;
    // Does the link's work, waiting up to `waitMs` for something to happen, and appends what did.
    virtual void Service(std::vector<TransportEvent>& events, int waitMs) = 0;
    // Ends the link in order: what was sent goes out first, and the other side sees Left.
    virtual void Close() = 0;
    virtual bool Connected() const = 0;
    // The host lets a silent guest go without a word, so that its place is free when it comes back.
    virtual void DropPeer() { Close(); }
    // The guest connects again to the same host; Service then reports Connected, or Closed as at the start.
    // False where the link cannot.
    virtual bool Redial() { return false; }
    // The round trip as the link measures it, 0 before it is connected.
    virtual int64_t RoundTripMs() const = 0;
    // Payload bytes handed to Send and delivered by Service.
    virtual uint64_t BytesSent() const = 0;
    virtual uint64_t BytesReceived() const = 0;
};

}  // namespace zarvo::net
