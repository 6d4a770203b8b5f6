// The transport over ENet (UDP, IPv4): the host listens for one guest, the guest connects to it.
#pragma once

#include "join_target.h"
#include "transport.h"

#include <memory>
#include <string>
#include <vector>

typedef struct _ENetHost ENetHost;
typedef struct _ENetPeer ENetPeer;
typedef struct _ENetEvent ENetEvent;

namespace zarvo::net {

// This machine's IPv4 addresses other than loopback, for the host's waiting line.
std::vector<std::string> LocalAddresses();

class EnetTransport final : public Transport {
public:
    // A transport, or the reason there is none ("Address already in use", "unknown host NAME").
    struct Opened {
        std::unique_ptr<EnetTransport> transport;
        std::string error;
    };
    // Listens on every IPv4 address at `port`, 0 for a free one; a second guest is turned away as Busy.
    static Opened Listen(uint16_t port);
    // Starts connecting; Service reports Connected, or Closed with Unreachable when no host answers.
    static Opened Connect(const JoinTarget& target);

    ~EnetTransport() override;
    EnetTransport(const EnetTransport&) = delete;
    EnetTransport& operator=(const EnetTransport&) = delete;

    // The UDP port this side is bound to.
    uint16_t Port() const;

    void Send(Channel channel, std::span<const uint8_t> bytes) override;
    void Service(std::vector<TransportEvent>& events, int waitMs) override;
    void Close() override;
    void DropPeer() override;
    bool Redial() override;
    bool Connected() const override { return m_peer != nullptr && m_connected; }
    int64_t RoundTripMs() const override;
    uint64_t BytesSent() const override { return m_sent; }
    uint64_t BytesReceived() const override { return m_received; }

    // Time without an acknowledgement after which ENet gives the peer up: well beyond the session's own
    // 5 s of silence, since at heavy loss one reliable packet's resends can take longer than that while
    // the inputs still arrive. And the wait for a first answer while connecting.
    static constexpr uint32_t PeerTimeoutMs = 60000;
    static constexpr uint32_t ConnectTimeoutMs = 10000;
    // Datagrams ENet could not take, passed over.
    uint64_t Unreadable() const { return m_unreadable; }
    // The most passes of ENet's service in one Service: a flood's datagrams wait for the next frame.
    static constexpr int MaxServiceCalls = 64;
    // How long the destructor lets a close in progress go on.
    static constexpr int CloseWaitMs = 500;

private:
    EnetTransport(ENetHost* host, bool listening);
    void Handle(const ENetEvent& event, std::vector<TransportEvent>& events);

    ENetHost* m_host;
    bool m_listening;
    // The guest's host, for Redial.
    uint32_t m_hostAddress = 0;
    uint16_t m_hostPort = 0;
    ENetPeer* m_peer = nullptr;
    ENetPeer* m_closing = nullptr;  // closed here, its disconnect not yet confirmed
    bool m_connected = false;
    uint64_t m_sent = 0;
    uint64_t m_received = 0;
    uint64_t m_unreadable = 0;
};

}  // namespace zarvo::net
