// Feeds arbitrary bytes to the session as received packets: once as one packet, then cut into a run of
// packets that go through the lockstep inputs and the hash exchange of a host, as the other side's would.
// Nothing may crash or misbehave, and whatever decodes must encode back to the same message.
#include "net/lockstep_inputs.h"
#include "net/state_hash.h"
#include "net/wire.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

namespace {

void CheckRoundTrip(const zarvo::net::Decoded& d) {
    if (!d.ok) return;
    const std::vector<uint8_t> again = zarvo::net::EncodePacket(d.message);
    const zarvo::net::Decoded back = zarvo::net::DecodePacket(again);
    if (!back.ok || !(back.message == d.message)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zarvo::net;
    const std::span<const uint8_t> bytes(data, size);
    CheckRoundTrip(DecodePacket(bytes));
    if (size < 1) return 0;

    // First byte: which side receives and with what delay; then packets, each after a length byte.
    const Side side = (data[0] & 0x80) ? Side::Guest : Side::Host;
    LockstepInputs inputs(side, MinDelay + data[0] % MaxDelay);
    HashExchange hashes;
    RejectCounts rejected;
    std::size_t pos = 1;
    while (pos < size) {
        const std::size_t len = std::min<std::size_t>(data[pos], size - pos - 1);
        const Decoded d = DecodePacket(bytes.subspan(pos + 1, len));
        pos += 1 + len;
        CheckRoundTrip(d);
        if (!d.ok) {
            rejected.Add(d.reason);
            continue;
        }
        std::optional<Reject> r;
        if (const auto* run = std::get_if<InputRun>(&d.message)) r = inputs.Receive(*run);
        else if (const auto* c = std::get_if<Command>(&d.message)) r = inputs.Receive(*c);
        else if (const auto* h = std::get_if<StateHash>(&d.message)) r = hashes.Receive(*h, inputs.NextTick());
        if (r) rejected.Add(*r);
        // Run what may run, as the session would between packets, and answer as it would.
        for (int i = 0; i < 4 && inputs.MayRun(); ++i) {
            const TickInputs in = inputs.Inputs();
            inputs.Advance(static_cast<KeyBits>(in.keys[0] ^ in.keys[1]));
            if (i == 0 && (in.keys[0] & Key::Up)) (void)inputs.Issue(CommandKind::CloseMatch);
        }
        if (const auto out = inputs.Outgoing()) CheckRoundTrip(DecodePacket(EncodePacket(*out)));
    }
    return 0;
}
