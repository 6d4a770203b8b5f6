// ENet behind the transport interface: one peer, two channels, small packets, checksummed.
#include "enet_transport.h"

#include <enet/enet.h>

#include <arpa/inet.h>
#include <ifaddrs.h>
#include <linux/filter.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zarvo::net {

namespace {

// The value a disconnect carries, so the other side can tell a close from a refusal.
constexpr enet_uint32 LeftCode = 1;
constexpr enet_uint32 BusyCode = 2;
// Room for a few packets of ours in flight; ENet refuses anything beyond before it buffers it.
constexpr std::size_t MaxWaitingData = 64 * 1024;

// The kernel drops datagrams longer than ENet's buffer before they queue: ENet would only read them to fail.
// Where the filter cannot be had the service loop still passes them over.
void DropOversized(ENetSocket socket) {
    constexpr uint32_t UdpHeader = 8;
    sock_filter code[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_LEN, 0),
        BPF_JUMP(BPF_JMP | BPF_JGT | BPF_K, UdpHeader + ENET_PROTOCOL_MAXIMUM_MTU, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, 0),
        BPF_STMT(BPF_RET | BPF_K, 0xffffffffu),
    };
    sock_fprog program{static_cast<unsigned short>(std::size(code)), code};
    setsockopt(socket, SOL_SOCKET, SO_ATTACH_FILTER, &program, sizeof program);
}

// Whether a datagram waits on the socket, ours or not.
bool DatagramWaiting(ENetSocket socket) {
    uint8_t byte = 0;
    return recv(socket, &byte, 1, MSG_PEEK | MSG_DONTWAIT) >= 0;
}

ENetHost* CreateHost(const ENetAddress* address, std::size_t peers) {
    ENetHost* host = enet_host_create(address, peers, ChannelCount, 0, 0);
    if (!host) return nullptr;
    DropOversized(host->socket);
    host->checksum = enet_crc32;
    host->maximumPacketSize = MaxPacketSize;
    host->maximumWaitingData = MaxWaitingData;
    return host;
}

}  // namespace

EnetTransport::EnetTransport(ENetHost* host, bool listening) : m_host(host), m_listening(listening) {}

EnetTransport::Opened EnetTransport::Listen(uint16_t port) {
    Opened opened;
    if (enet_initialize() != 0) {
        opened.error = "cannot start ENet";
        return opened;
    }
    ENetAddress address{};
    address.host = ENET_HOST_ANY;
    address.port = port;
    // A place for the guest, one for a refused guest still being told why, and one to turn a second
    // guest away with a reason.
    errno = 0;
    ENetHost* host = CreateHost(&address, 3);
    if (!host) {
        // ENet keeps the failed bind's errno: it only closes the socket and frees memory afterwards.
        opened.error = errno != 0 ? std::strerror(errno) : "unknown error";
        enet_deinitialize();
        return opened;
    }
    opened.transport.reset(new EnetTransport(host, true));
    return opened;
}

EnetTransport::Opened EnetTransport::Connect(const JoinTarget& target) {
    Opened opened;
    if (enet_initialize() != 0) {
        opened.error = "cannot start ENet";
        return opened;
    }
    ENetAddress address{};
    address.port = target.port;
    if (enet_address_set_host(&address, target.host.c_str()) != 0) {
        opened.error = "unknown host " + target.host;
        enet_deinitialize();
        return opened;
    }
    errno = 0;
    ENetHost* host = CreateHost(nullptr, 1);
    if (!host) {
        opened.error = errno != 0 ? std::strerror(errno) : "unknown error";
        enet_deinitialize();
        return opened;
    }
    opened.transport.reset(new EnetTransport(host, false));
    ENetPeer* peer = enet_host_connect(host, &address, ChannelCount, 0);
    if (!peer) {
        opened.transport.reset();
        opened.error = "cannot start a connection";
        return opened;
    }
    enet_peer_timeout(peer, 0, ConnectTimeoutMs, ConnectTimeoutMs);
    opened.transport->m_peer = peer;
    opened.transport->m_hostAddress = address.host;
    opened.transport->m_hostPort = address.port;
    return opened;
}

EnetTransport::~EnetTransport() {
    if (m_peer) enet_peer_disconnect_now(m_peer, LeftCode);
    // A close in progress gets a little time to finish, so that what came before it arrives.
    ENetEvent event;
    const enet_uint32 until = enet_time_get() + CloseWaitMs;
    while (m_closing && enet_time_get() < until) {
        if (enet_host_service(m_host, &event, 10) <= 0) continue;
        if (event.type == ENET_EVENT_TYPE_RECEIVE) enet_packet_destroy(event.packet);
        if (event.type == ENET_EVENT_TYPE_DISCONNECT && event.peer == m_closing) m_closing = nullptr;
    }
    if (m_closing) enet_peer_reset(m_closing);
    enet_host_flush(m_host);
    enet_host_destroy(m_host);
    enet_deinitialize();
}

uint16_t EnetTransport::Port() const {
    ENetAddress bound{};
    if (enet_socket_get_address(m_host->socket, &bound) != 0) return 0;
    return bound.port;
}

void EnetTransport::Send(Channel channel, std::span<const uint8_t> bytes) {
    if (!Connected() || bytes.size() > MaxPacketSize) return;
    const enet_uint32 flags = channel == Channel::Reliable ? ENET_PACKET_FLAG_RELIABLE : 0;
    ENetPacket* packet = enet_packet_create(bytes.data(), bytes.size(), flags);
    if (!packet) return;
    if (enet_peer_send(m_peer, static_cast<enet_uint8>(channel), packet) != 0) {
        enet_packet_destroy(packet);
        return;
    }
    m_sent += bytes.size();
    // Out now rather than at the next frame's Service: a frame of waiting would eat the delay's budget.
    enet_host_flush(m_host);
}

void EnetTransport::Handle(const ENetEvent& event, std::vector<TransportEvent>& events) {
    switch (event.type) {
        case ENET_EVENT_TYPE_CONNECT:
            if (m_listening && m_peer) {
                enet_peer_disconnect_now(event.peer, BusyCode);
                return;
            }
            m_peer = event.peer;
            m_connected = true;
            enet_peer_timeout(m_peer, 0, PeerTimeoutMs, PeerTimeoutMs);
            // ENet's throttle drops unreliable packets when the round trip rises, taking it for congestion:
            // for a few small inputs a tick that only makes the other side wait. It stays fully open.
            enet_peer_throttle_configure(m_peer, ENET_PEER_PACKET_THROTTLE_INTERVAL, ENET_PEER_PACKET_THROTTLE_SCALE,
                                         0);
            events.push_back({TransportEvent::Kind::Connected, Channel::Reliable, {}, CloseReason::Lost});
            return;
        case ENET_EVENT_TYPE_RECEIVE: {
            if (event.peer == m_peer && m_connected && event.channelID < ChannelCount) {
                TransportEvent e;
                e.kind = TransportEvent::Kind::Received;
                e.channel = static_cast<Channel>(event.channelID);
                e.bytes.assign(event.packet->data, event.packet->data + event.packet->dataLength);
                m_received += e.bytes.size();
                events.push_back(std::move(e));
            }
            enet_packet_destroy(event.packet);
            return;
        }
        case ENET_EVENT_TYPE_DISCONNECT: {
            if (event.peer == m_closing) m_closing = nullptr;
            if (event.peer != m_peer) return;
            // A turned-away guest may already count itself connected when the refusal comes.
            CloseReason reason = CloseReason::Lost;
            if (event.data == BusyCode) reason = CloseReason::Busy;
            else if (!m_connected) reason = CloseReason::Unreachable;
            else if (event.data == LeftCode) reason = CloseReason::Left;
            m_peer = nullptr;
            m_connected = false;
            events.push_back({TransportEvent::Kind::Closed, Channel::Reliable, {}, reason});
            return;
        }
        case ENET_EVENT_TYPE_NONE: return;
    }
}

void EnetTransport::Service(std::vector<TransportEvent>& events, int waitMs) {
    ENetEvent event;
    int wait = waitMs < 0 ? 0 : waitMs;
    // The first call may wait; the rest take only what has already arrived. One call reads a few hundred
    // datagrams at most, and answers -1 for one it cannot take after reading it: behind either may be ours,
    // so the loop goes on while datagrams wait, bounded, so that a flood cannot hold the frame.
    for (int calls = 0; calls < MaxServiceCalls; ++calls) {
        const int got = enet_host_service(m_host, &event, static_cast<enet_uint32>(wait));
        wait = 0;
        if (got == 0 && !DatagramWaiting(m_host->socket)) break;
        if (got < 0) {
            ++m_unreadable;
            continue;
        }
        Handle(event, events);
    }
}

void EnetTransport::Close() {
    if (!m_peer) return;
    // One close in progress at a time: an older one that is still not confirmed is given up.
    if (m_closing) enet_peer_reset(m_closing);
    // ENet sends the disconnect once everything queued before it is acknowledged; Service and the
    // destructor carry that on.
    enet_peer_disconnect_later(m_peer, LeftCode);
    m_closing = m_peer;
    m_peer = nullptr;
    m_connected = false;
}

// Reset, not disconnected: the peer is gone, and its place is what the host needs.
void EnetTransport::DropPeer() {
    if (!m_peer) return;
    enet_peer_reset(m_peer);
    m_peer = nullptr;
    m_connected = false;
}

bool EnetTransport::Redial() {
    if (m_listening) return false;
    if (m_peer) enet_peer_reset(m_peer);
    m_connected = false;
    ENetAddress address{};
    address.host = m_hostAddress;
    address.port = m_hostPort;
    m_peer = enet_host_connect(m_host, &address, ChannelCount, 0);
    if (!m_peer) return false;
    enet_peer_timeout(m_peer, 0, ConnectTimeoutMs, ConnectTimeoutMs);
    return true;
}

std::vector<std::string> LocalAddresses() {
    std::vector<std::string> found;
    ifaddrs* list = nullptr;
    if (getifaddrs(&list) != 0) return found;
    for (const ifaddrs* a = list; a; a = a->ifa_next) {
        if (!a->ifa_addr || a->ifa_addr->sa_family != AF_INET) continue;
        const auto* in = reinterpret_cast<const sockaddr_in*>(a->ifa_addr);
        if ((ntohl(in->sin_addr.s_addr) >> 24) == 127) continue;
        char text[INET_ADDRSTRLEN];
        if (inet_ntop(AF_INET, &in->sin_addr, text, sizeof text) &&
            std::find(found.begin(), found.end(), text) == found.end())
            found.emplace_back(text);
    }
    freeifaddrs(list);
    return found;
}

int64_t EnetTransport::RoundTripMs() const { return Connected() ? static_cast<int64_t>(m_peer->roundTripTime) : 0; }

}  // namespace zarvo::net
