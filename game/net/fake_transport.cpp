// The in-memory link: two inboxes and the state of the connection.
#include "fake_transport.h"

#include <deque>

namespace zarvo::net {

struct FakeLink {
    struct Packet {
        Channel channel;
        std::vector<uint8_t> bytes;
    };
    std::deque<Packet> inbox[2];
    bool open = true;
    // How each end learns that the link ended, once it has.
    bool closedNoticed[2] = {false, false};
    CloseReason reason[2] = {CloseReason::Lost, CloseReason::Lost};
    // A redialled connection is answered once the host has let its last guest go, as a busy host refuses it.
    bool taken = true;
    bool endedByHost = false;
};

struct FakeSwitch {
    std::shared_ptr<FakeLink> dialled;
    bool muted = false;
};

FakePair MakeFakePair() {
    auto link = std::make_shared<FakeLink>();
    auto wire = std::make_shared<FakeSwitch>();
    return {std::make_unique<FakeTransport>(link, 0, wire), std::make_unique<FakeTransport>(link, 1, wire)};
}

FakeTransport::FakeTransport(std::shared_ptr<FakeLink> link, int end, std::shared_ptr<FakeSwitch> wire)
    : m_link(std::move(link)), m_end(end), m_switch(std::move(wire)) {}

FakeTransport::~FakeTransport() { Close(); }

void FakeTransport::Send(Channel channel, std::span<const uint8_t> bytes) {
    if (!m_link->open) return;
    m_sent += bytes.size();
    if (m_switch->muted) return;
    m_link->inbox[1 - m_end].push_back({channel, std::vector<uint8_t>(bytes.begin(), bytes.end())});
}

void FakeTransport::Service(std::vector<TransportEvent>& events, int) {
    if (m_end == 0 && m_link->endedByHost && m_switch->dialled) {
        m_link = std::move(m_switch->dialled);
        m_link->taken = true;
        m_announced = false;
    }
    if (!m_link->taken) return;
    if (!m_announced && (m_link->open || !m_link->inbox[m_end].empty())) {
        m_announced = true;
        events.push_back({TransportEvent::Kind::Connected, Channel::Reliable, {}, CloseReason::Lost});
    }
    // What was sent before the other side closed still arrives, then the close.
    auto& inbox = m_link->inbox[m_end];
    while (!inbox.empty()) {
        m_received += inbox.front().bytes.size();
        events.push_back(
            {TransportEvent::Kind::Received, inbox.front().channel, std::move(inbox.front().bytes), CloseReason::Lost});
        inbox.pop_front();
    }
    if (!m_link->open && !m_link->closedNoticed[m_end]) {
        m_link->closedNoticed[m_end] = true;
        events.push_back({TransportEvent::Kind::Closed, Channel::Reliable, {}, m_link->reason[m_end]});
    }
}

void FakeTransport::Close() {
    if (m_end == 0) m_link->endedByHost = true;
    if (!m_link->open) return;
    m_link->open = false;
    m_link->closedNoticed[m_end] = true;  // the closing end is told nothing
    m_link->reason[1 - m_end] = CloseReason::Left;
    m_link->inbox[m_end].clear();
}

bool FakeTransport::Connected() const { return m_link->open; }

std::unique_ptr<FakeTransport> FakeTransport::NextGuest() {
    m_link = std::make_shared<FakeLink>();
    m_announced = false;
    return std::make_unique<FakeTransport>(m_link, 1 - m_end, m_switch);
}

void FakeTransport::DropPeer() {
    m_link->endedByHost = true;
    if (!m_link->open) return;
    m_link->open = false;
    m_link->closedNoticed[0] = m_link->closedNoticed[1] = true;
    m_link->inbox[0].clear();
    m_link->inbox[1].clear();
}

bool FakeTransport::Redial() {
    if (m_end == 0) return false;
    // The old connection ends here without a word, as a reset does; the host hears nothing of it.
    m_link->open = false;
    m_link->closedNoticed[0] = m_link->closedNoticed[1] = true;
    m_link = std::make_shared<FakeLink>();
    m_link->taken = false;
    m_announced = false;
    m_switch->dialled = m_link;
    return true;
}

void FakeTransport::SetMuted(bool muted) { m_switch->muted = muted; }

void FakeTransport::Cut() {
    if (!m_link->open) return;
    m_link->open = false;
    m_link->inbox[0].clear();
    m_link->inbox[1].clear();
}

}  // namespace zarvo::net
