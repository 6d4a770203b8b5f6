// Feeds arbitrary bytes to the replay reader, as a file someone sent would: once as the whole file, then as
// a start state and steps wrapped in a well-formed file of this build, so that the steps are run. Nothing
// may crash or hang; a replay that is read must encode back to the same bytes, and a well-formed one whose
// end was computed by running it must be accepted.
#include "net/build_identity.h"
#include "replay/replay_file.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace zarvo;
    using namespace zarvo::replay;
    static const net::BuildIdentity ours = net::ThisBuild();
    const std::span<const uint8_t> bytes(data, size);

    const ReplayRead read = CheckReplay(bytes, ours);
    if (read.replay) {
        const std::vector<uint8_t> again = EncodeReplay(*read.replay);
        if (again.size() != size || !std::equal(again.begin(), again.end(), bytes.begin())) std::abort();
    } else if (read.reason.empty()) {
        std::abort();
    }

    Replay r;
    r.build = ours;
    const std::size_t image = std::min(size, SharedStateSize);
    std::copy(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(image), r.start.bytes.begin());
    const auto steps = bytes.subspan(image);
    std::size_t at = 0;
    Step step;
    while (ReadStep(steps, at, step)) r.moveTicks += step.kind == StepKind::Move;
    r.steps.assign(steps.begin(), steps.begin() + static_cast<std::ptrdiff_t>(at));
    // Settings that would make the run too long are refused before it; only the others are run.
    if (!DecodeReplay(EncodeReplay(r), ours).replay) return 0;
    VirtualClock clock;
    ProgramState state(clock);
    RunWhole(r, state);
    r.final = CaptureShared(state);
    if (!CheckReplay(EncodeReplay(r), ours).replay) std::abort();
    return 0;
}
