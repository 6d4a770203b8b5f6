// The ENet transport over loopback: connect, both channels, an orderly close, a busy host, a taken port.
// Every wait is bounded, so a broken link fails the test instead of hanging it.
#include "net/enet_transport.h"

#include <enet/enet.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <thread>

namespace zarvo::net {
namespace {

using namespace std::chrono_literals;

using Events = std::vector<TransportEvent>;

// Services both ends until `done` holds or five seconds have passed.
bool ServiceUntil(Transport& a, Events& ea, Transport& b, Events& eb, const std::function<bool()>& done) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        a.Service(ea, 5);
        b.Service(eb, 5);
    }
    return true;
}

bool Has(const Events& events, TransportEvent::Kind kind) {
    for (const auto& e : events)
        if (e.kind == kind) return true;
    return false;
}

const TransportEvent* Closed(const Events& events) {
    for (const auto& e : events)
        if (e.kind == TransportEvent::Kind::Closed) return &e;
    return nullptr;
}

struct Loopback : ::testing::Test {
    std::unique_ptr<EnetTransport> host, guest;
    Events hostEvents, guestEvents;

    void SetUp() override {
        auto listening = EnetTransport::Listen(0);
        ASSERT_TRUE(listening.transport) << listening.error;
        host = std::move(listening.transport);
        ASSERT_NE(host->Port(), 0);
        auto joining = EnetTransport::Connect({"127.0.0.1", host->Port()});
        ASSERT_TRUE(joining.transport) << joining.error;
        guest = std::move(joining.transport);
        ASSERT_TRUE(ServiceUntil(*host, hostEvents, *guest, guestEvents, [&] {
            return Has(hostEvents, TransportEvent::Kind::Connected) &&
                   Has(guestEvents, TransportEvent::Kind::Connected);
        }));
        hostEvents.clear();
        guestEvents.clear();
    }
};

TEST_F(Loopback, CarriesBothChannelsBothWaysAndAnOrderlyClose) {
    EXPECT_TRUE(host->Connected());
    EXPECT_TRUE(guest->Connected());
    const std::vector<uint8_t> hello = {'Z', 'V', 1, 2, 3};
    const std::vector<uint8_t> keys = {'Z', 'V', 4};
    guest->Send(Channel::Reliable, hello);
    host->Send(Channel::Inputs, keys);
    ASSERT_TRUE(ServiceUntil(*host, hostEvents, *guest, guestEvents, [&] {
        return Has(hostEvents, TransportEvent::Kind::Received) && Has(guestEvents, TransportEvent::Kind::Received);
    }));
    ASSERT_EQ(hostEvents.size(), 1u);
    EXPECT_EQ(hostEvents[0].channel, Channel::Reliable);
    EXPECT_EQ(hostEvents[0].bytes, hello);
    ASSERT_EQ(guestEvents.size(), 1u);
    EXPECT_EQ(guestEvents[0].channel, Channel::Inputs);
    EXPECT_EQ(guestEvents[0].bytes, keys);
    EXPECT_EQ(guest->BytesSent(), hello.size());
    EXPECT_EQ(guest->BytesReceived(), keys.size());

    // The last word before closing still arrives, then the close.
    hostEvents.clear();
    guest->Send(Channel::Reliable, keys);
    guest->Close();
    ASSERT_TRUE(ServiceUntil(*host, hostEvents, *guest, guestEvents, [&] { return Closed(hostEvents) != nullptr; }));
    ASSERT_GE(hostEvents.size(), 2u);
    EXPECT_EQ(hostEvents[0].bytes, keys);
    EXPECT_EQ(Closed(hostEvents)->reason, CloseReason::Left);
    EXPECT_FALSE(host->Connected());
}

TEST_F(Loopback, TurnsASecondGuestAwayAsBusy) {
    auto second = EnetTransport::Connect({"127.0.0.1", host->Port()});
    ASSERT_TRUE(second.transport) << second.error;
    Events secondEvents;
    ASSERT_TRUE(ServiceUntil(*host, hostEvents, *second.transport, secondEvents,
                             [&] { return Closed(secondEvents) != nullptr; }));
    EXPECT_EQ(Closed(secondEvents)->reason, CloseReason::Busy);
    EXPECT_FALSE(Has(hostEvents, TransportEvent::Kind::Connected));
    EXPECT_TRUE(host->Connected()) << "the first guest stays";
}

// Datagrams of strangers at the host's port, as fast as one socket sends them: longer than ENet's buffer
// (which it reads only to fail), cut short, and random. The guest's packet sent after them arrives in the
// same Service, and the link stays up.
TEST_F(Loopback, JunkAtThePortNeitherHoldsBackNorEndsTheLink) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in to{};
    to.sin_family = AF_INET;
    to.sin_port = htons(host->Port());
    to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::vector<uint8_t> junk(4200);
    uint32_t seed = 1;
    // More than one pass of ENet reads (256), and few enough for the socket's buffer to keep them all.
    for (int i = 0; i < 400; ++i) {
        for (auto& b : junk) b = static_cast<uint8_t>((seed = seed * 1103515245u + 12345u) >> 24);
        const std::size_t size = i % 4 == 0 ? junk.size() : i % 4 == 1 ? 3 : 1 + seed % 64;
        sendto(fd, junk.data(), size, 0, reinterpret_cast<const sockaddr*>(&to), sizeof to);
    }
    close(fd);
    const std::vector<uint8_t> keys = {'Z', 'V', 4, 1};
    guest->Send(Channel::Inputs, keys);
    std::this_thread::sleep_for(50ms);
    host->Service(hostEvents, 0);
    ASSERT_EQ(hostEvents.size(), 1u);
    EXPECT_EQ(hostEvents[0].bytes, keys);
    EXPECT_TRUE(host->Connected());
}

TEST(EnetTransport, AGuestThatVanishesWithoutAWordIsNotGivenUpBeforeTheSessionsSilence) {
    auto listening = EnetTransport::Listen(0);
    ASSERT_TRUE(listening.transport) << listening.error;
    EnetTransport& host = *listening.transport;
    ASSERT_EQ(enet_initialize(), 0);
    ENetHost* raw = enet_host_create(nullptr, 1, ChannelCount, 0, 0);
    ASSERT_NE(raw, nullptr);
    raw->checksum = enet_crc32;
    ENetAddress address{};
    enet_address_set_host(&address, "127.0.0.1");
    address.port = host.Port();
    ENetPeer* peer = enet_host_connect(raw, &address, ChannelCount, 0);
    ASSERT_NE(peer, nullptr);
    Events events;
    const auto start = std::chrono::steady_clock::now();
    ENetEvent e;
    while (!Has(events, TransportEvent::Kind::Connected) && std::chrono::steady_clock::now() - start < 5s) {
        host.Service(events, 5);
        while (enet_host_service(raw, &e, 5) > 0) {}
    }
    ASSERT_TRUE(Has(events, TransportEvent::Kind::Connected));
    // Gone without a disconnect: the host hears nothing more and must give up by itself.
    enet_peer_reset(peer);
    enet_host_destroy(raw);
    enet_deinitialize();
    // At heavy loss a reliable packet's resends can go unanswered for longer than five seconds while the
    // inputs still come: the link leaves the decision to the session's own five silent seconds.
    const auto gone = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - gone < 6s) {
        host.Send(Channel::Reliable, std::vector<uint8_t>{'Z', 'V', 6});
        host.Service(events, 20);
    }
    EXPECT_EQ(Closed(events), nullptr);
    EXPECT_TRUE(host.Connected());
}

TEST(EnetTransport, APortInUseIsRefusedWithTheSystemsReason) {
    const int fd = socket(AF_INET, SOCK_DGRAM, 0);
    ASSERT_GE(fd, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_ANY);
    ASSERT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
    socklen_t len = sizeof addr;
    ASSERT_EQ(getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len), 0);
    const uint16_t port = ntohs(addr.sin_port);
    const auto opened = EnetTransport::Listen(port);
    close(fd);
    EXPECT_FALSE(opened.transport);
    EXPECT_EQ(CannotListenLine(port, opened.error),
              "zarvo: cannot listen on UDP port " + std::to_string(port) + ": Address already in use");
}

TEST(EnetTransport, JoinTargets) {
    const auto target = ParseJoinTarget("127.0.0.1");
    ASSERT_TRUE(target);
    EXPECT_EQ(target->host, "127.0.0.1");
    EXPECT_EQ(target->port, DefaultPort);
    const auto withPort = ParseJoinTarget("example.org:65535");
    ASSERT_TRUE(withPort);
    EXPECT_EQ(withPort->host, "example.org");
    EXPECT_EQ(withPort->port, 65535);
    for (const char* bad : {"", ":80", "host:", "host:0", "host:65536", "host:12a", "host:-1", "host: 80"}) {
        EXPECT_FALSE(ParseJoinTarget(bad)) << bad;
        EXPECT_FALSE(LooksLikeIPv6(bad)) << bad;
    }
    for (const char* v6 : {"[::1]:26015", "[fe80::1]", "::1", "fe80::1:26015"}) {
        EXPECT_FALSE(ParseJoinTarget(v6)) << v6;
        EXPECT_TRUE(LooksLikeIPv6(v6)) << v6;
    }
    const auto unknown = EnetTransport::Connect({"no-such-host.invalid", DefaultPort});
    EXPECT_FALSE(unknown.transport);
    EXPECT_EQ(unknown.error, "unknown host no-such-host.invalid");
}

}  // namespace
}  // namespace zarvo::net
