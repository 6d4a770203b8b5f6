// Two transports joined in memory: whatever one sends the other receives at its next Service, in order.
// With LinkShaper around each end the link gets a delay and a loss rate.
#pragma once

#include "transport.h"

#include <memory>

namespace zarvo::net {

struct FakeLink;
// What the ends of one host share: the connection a guest has dialled and the host not yet taken, and
// whether the wire between them is dead.
struct FakeSwitch;

class FakeTransport final : public Transport {
public:
    FakeTransport(std::shared_ptr<FakeLink> link, int end, std::shared_ptr<FakeSwitch> wire);
    ~FakeTransport() override;

    void Send(Channel channel, std::span<const uint8_t> bytes) override;
    void Service(std::vector<TransportEvent>& events, int waitMs) override;
    void Close() override;
    bool Connected() const override;
    // The host's end: the guest's link goes dead here and nothing is said; the next guest to dial is taken.
    void DropPeer() override;
    // The guest's end: a new connection to the host, taken once the host's has ended.
    bool Redial() override;
    int64_t RoundTripMs() const override { return 0; }
    uint64_t BytesSent() const override { return m_sent; }
    uint64_t BytesReceived() const override { return m_received; }

    // The link goes dead: each end hears Lost at its next Service.
    void Cut();
    // A listening end whose guest is gone takes the next one: the end returned is the new guest's.
    std::unique_ptr<FakeTransport> NextGuest();
    // While muted, everything sent either way between the host and its guests is lost, and nobody is told.
    void SetMuted(bool muted);

private:
    std::shared_ptr<FakeLink> m_link;
    int m_end;
    std::shared_ptr<FakeSwitch> m_switch;
    bool m_announced = false;
    uint64_t m_sent = 0;
    uint64_t m_received = 0;
};

struct FakePair {
    std::unique_ptr<FakeTransport> host;
    std::unique_ptr<FakeTransport> guest;
};

FakePair MakeFakePair();

}  // namespace zarvo::net
