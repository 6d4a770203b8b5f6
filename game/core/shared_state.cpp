// The image of the shared fields, walked in the order of the field table.
#include "shared_state.h"

#include "state_fields.h"

#include <bit>
#include <stdexcept>

namespace zarvo {

namespace {

// Turns the shared fields of a program state into a byte image and back by walking the field
// table. The image holds no names or offsets, so CaptureShared and RestoreShared must visit the
// same fields in the same order and take each width from here. Reordering the table or changing a
// kind therefore changes the meaning of existing images. Text has width 0: such a field is neither
// stored nor restored. The hash runs over the finished bytes.
constexpr std::size_t ImageSize(FieldKind kind) {
    switch (kind) {
        case FieldKind::Flag:
        case FieldKind::Timer:
        case FieldKind::Screen: return 1;
        case FieldKind::Int16: return 2;
        case FieldKind::Int32:
        case FieldKind::Outcome:
        case FieldKind::Single: return 4;
        case FieldKind::Real: return 8;
        case FieldKind::Text: return 0;
    }
    return 0;
}

// Appends values at a running position, lowest byte first whatever the machine's own byte order:
// 0x1234 in two bytes is written as 34 12. Writing past the image throws from at() instead of
// overrunning the array.
class Writer {
public:
    explicit Writer(SharedState& s) : m_s(s) {}
    void Put(uint64_t v, std::size_t size) {
        for (std::size_t i = 0; i < size; ++i) m_s.bytes.at(m_at++) = static_cast<uint8_t>(v >> (8 * i));
    }
    std::size_t Written() const { return m_at; }

private:
    SharedState& m_s;
    std::size_t m_at = 0;
};

class Reader {
public:
    explicit Reader(const SharedState& s) : m_s(s) {}
    uint64_t Take(std::size_t size) {
        uint64_t v = 0;
        // Each byte is widened to 64 bits before the shift, since a shift by up to 56 would be
        // undefined on an int.
        for (std::size_t i = 0; i < size; ++i) v |= static_cast<uint64_t>(m_s.bytes.at(m_at++)) << (8 * i);
        return v;
    }

private:
    const SharedState& m_s;
    std::size_t m_at = 0;
};

}  // namespace

SharedState CaptureShared(const ProgramState& state) {
    SharedState shared;
    Writer w(shared);
    for (const StateField& f : StateFields()) {
        if (f.scope != FieldScope::Shared) continue;
        const std::size_t size = ImageSize(f.kind);
        switch (f.kind) {
            case FieldKind::Flag: w.Put(FieldValue<bool>(f, state) ? 1 : 0, size); break;
            // Of a timer only its on or off state is kept, not how far its current beat has run.
            case FieldKind::Timer: w.Put(FieldValue<Timer>(f, state).Enabled() ? 1 : 0, size); break;
            case FieldKind::Screen: w.Put(FieldValue<GameScreen>(f, state) == GameScreen::StatePlaying, size); break;
            // Negative numbers are stored as two's complement, so -1 becomes FF FF, and the cast
            // back to int16_t in RestoreShared gives -1 again.
            case FieldKind::Int16: w.Put(static_cast<uint16_t>(FieldValue<int16_t>(f, state)), size); break;
            case FieldKind::Int32: w.Put(static_cast<uint32_t>(FieldValue<int32_t>(f, state)), size); break;
            case FieldKind::Outcome:
                w.Put(static_cast<uint32_t>(static_cast<int32_t>(FieldValue<MatchOutcome>(f, state))), size);
                break;
            case FieldKind::Single: w.Put(std::bit_cast<uint32_t>(FieldValue<float>(f, state)), size); break;
            case FieldKind::Real: w.Put(std::bit_cast<uint64_t>(FieldValue<double>(f, state)), size); break;
            case FieldKind::Text: break;
        }
    }
    // A table larger than the image already throws in the writer; this catches one that is smaller
    // and would leave trailing bytes unused.
    if (w.Written() != SharedStateSize) throw std::logic_error("the shared state's size is not the table's");
    return shared;
}

void RestoreShared(ProgramState& state, const SharedState& shared) {
    Reader r(shared);
    for (const StateField& f : StateFields()) {
        if (f.scope != FieldScope::Shared) continue;
        // The address comes without a type, so the casts below are right only while each table
        // entry's kind matches the real type of its field.
        void* target = f.locate(state);
        const uint64_t v = r.Take(ImageSize(f.kind));
        switch (f.kind) {
            case FieldKind::Flag: *static_cast<bool*>(target) = v != 0; break;
            case FieldKind::Timer: {
                Timer& timer = *static_cast<Timer*>(target);
                // Set only on a change, so a timer that is already in the captured state is left
                // untouched.
                if (timer.Enabled() != (v != 0)) timer.SetEnabled(v != 0);
                break;
            }
            case FieldKind::Screen: {
                auto& screen = *static_cast<GameScreen*>(target);
                if (v != 0) screen = GameScreen::StatePlaying;
                else if (screen == GameScreen::StatePlaying) screen = GameScreen::StateMenu;
                break;
            }
            case FieldKind::Int16: *static_cast<int16_t*>(target) = static_cast<int16_t>(v); break;
            case FieldKind::Int32: *static_cast<int32_t*>(target) = static_cast<int32_t>(v); break;
            case FieldKind::Outcome:
                *static_cast<MatchOutcome*>(target) = static_cast<MatchOutcome>(static_cast<int32_t>(v));
                break;
            case FieldKind::Single:
                *static_cast<float*>(target) = std::bit_cast<float>(static_cast<uint32_t>(v));
                break;
            case FieldKind::Real: *static_cast<double*>(target) = std::bit_cast<double>(v); break;
            case FieldKind::Text: break;
        }
    }
}

uint64_t SharedStateHash(const SharedState& shared) {
    uint64_t h = 0xcbf29ce484222325ull;
    // The xor comes before the multiplication, as FNV-1a requires, and the product wraps modulo
    // 2^64. Since reals are stored by their bits, 0.0 and -0.0 give different images and so
    // different input here.
    for (const uint8_t b : shared.bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

}  // namespace zarvo
