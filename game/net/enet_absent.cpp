// The ENet transport of a rules-only build made without libenet: every link refuses to open, so no object
// of the class ever exists and the members below it are never reached.
#include "enet_transport.h"

namespace zarvo::net {

namespace {
constexpr const char* NoNetwork = "this build has no network play (made without libenet)";
}

EnetTransport::EnetTransport(ENetHost* host, bool listening) : m_host(host), m_listening(listening) {}

EnetTransport::Opened EnetTransport::Listen(uint16_t) { return {nullptr, NoNetwork}; }

EnetTransport::Opened EnetTransport::Connect(const JoinTarget&) { return {nullptr, NoNetwork}; }

EnetTransport::~EnetTransport() = default;

uint16_t EnetTransport::Port() const { return 0; }

void EnetTransport::Send(Channel, std::span<const uint8_t>) {}

void EnetTransport::Handle(const ENetEvent&, std::vector<TransportEvent>&) {}

void EnetTransport::Service(std::vector<TransportEvent>&, int) {}

void EnetTransport::Close() {}
void EnetTransport::DropPeer() {}
bool EnetTransport::Redial() { return false; }

int64_t EnetTransport::RoundTripMs() const { return 0; }

}  // namespace zarvo::net
