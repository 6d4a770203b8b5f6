// Two transports joined in memory: whatever one sends the other receives at its next Service, in order.
// With LinkShaper around each end the link gets a delay and a loss rate.
#pragma once

#include "transport.h"

#include <memory>

namespace zarvo::net {

struct FakeLink;

class FakeTransport final : public Transport {
public:
    FakeTransport(std::shared_ptr<FakeLink> link, int end) : m_link(std::move(link)), m_end(end) {}
    ~FakeTransport() override;

    void Send(Channel channel, std::span<const uint8_t> bytes) override;
    void Service(std::vector<TransportEvent>& events, int waitMs) override;
    void Close() override;
    bool Connected() const override;
    int64_t RoundTripMs() const override { return 0; }
    uint64_t BytesSent() const override { return m_sent; }
    uint64_t BytesReceived() const override { return m_received; }

    // The link goes dead: each end hears Lost at its next Service.
    void Cut();
    // A listening end whose guest is gone takes the next one: the end returned is the new guest's.
    std::unique_ptr<FakeTransport> NextGuest();

private:
    std::shared_ptr<FakeLink> m_link;
    int m_end;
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
