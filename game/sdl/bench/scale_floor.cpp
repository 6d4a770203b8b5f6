// The cost of the scaled copy alone, for the whole-process benchmark's table: one field-sized frame scaled
// linearly into its letterbox on a 1920 x 1080 screen surface by a plain SSE2 bilinear loop (the floor any
// library's scaling is held against), by pixman as the display does it, and by SDL_SoftStretchLinear.
// Usage: zarvo_scale_floor [FIELD_WIDTH FIELD_HEIGHT [FRAMES]]; prints one line of CPU microseconds a frame.
#include "letterbox.h"
#include "surface_presenter.h"

#include <SDL.h>

#include <emmintrin.h>

#include <time.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <vector>

namespace {

// CPU time of the calling thread only: time spent asleep or taken by other processes is left out,
// and so is work done on any other thread.
double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
}

// One blend along one axis: samples `first` and `first + 1`, with 256 - weight for the first.
struct Tap {
    int first = 0;
    uint16_t weight = 0;  // of the second sample, out of 256
};

// Sample positions of pixel centres, edges repeated.
std::vector<Tap> Taps(int from, int to) {
    std::vector<Tap> taps(static_cast<size_t>(to));
    for (int i = 0; i < to; ++i) {
        // From 800 samples to 1440, i = 1 gives u = 1.5 * 800 / 1440 - 0.5 = 0.333, so first 0 and
        // weight 85. At i = 0 the position is -0.22 and at i = 1439 it is 799.22; the clamp pulls
        // them to 0 and 799.
        const double u = std::clamp((i + 0.5) * from / to - 0.5, 0.0, static_cast<double>(from - 1));
        int first = static_cast<int>(u);
        double frac = u - first;
        // A position on the last sample steps back one and gives the second sample full weight, so
        // `first + 1` stays inside the source. For 800 samples, 799 becomes first 798 with weight
        // 256, which is also why the weight does not fit in a byte.
        if (first == from - 1 && from > 1) {
            first = from - 2;
            frac = 1.0;
        }
        taps[static_cast<size_t>(i)] = Tap{first, static_cast<uint16_t>(std::lround(frac * 256))};
    }
    return taps;
}

// Vertical mix of two rows into one, four pixels at a time, then two screen pixels a step from the mixed row.
// Per screen column, the weights of its two samples, four lanes each, as the multiply takes them.
struct alignas(16) LaneWeights {
    // Lanes 0 to 3 weigh the left pixel's channels, lanes 4 to 7 the right one's. The alignment is
    // what the aligned load in Load requires.
    int16_t lane[8];
};

std::vector<LaneWeights> Weights(const std::vector<Tap>& xs) {
    std::vector<LaneWeights> w(xs.size());
    // Weight 85 becomes 171 in the low four lanes and 85 in the high four.
    for (size_t i = 0; i < xs.size(); ++i)
        for (int l = 0; l < 8; ++l) w[i].lane[l] = static_cast<int16_t>(l < 4 ? 256 - xs[i].weight : xs[i].weight);
    return w;
}

__m128i Load(const LaneWeights& w) { return _mm_load_si128(reinterpret_cast<const __m128i*>(w.lane)); }

// Both surfaces must have 32-bit pixels. `xs` and `xw` need an entry per box column, `ys` one per
// box row, and `row` at least one entry more than the field's width. The vertical mix is redone
// for each screen row, even when neighbouring rows share the same two field rows.
void Sse2Bilinear(const SDL_Surface* src, SDL_Surface* dst, const zarvo::sdl::Letterbox& box,
                  const std::vector<Tap>& xs, const std::vector<LaneWeights>& xw, const std::vector<Tap>& ys,
                  std::vector<uint32_t>& row) {
    const __m128i zero = _mm_setzero_si128();
    const int w = src->w;
    for (int y = 0; y < box.h; ++y) {
        const Tap ty = ys[static_cast<size_t>(y)];
        const auto* r0 = reinterpret_cast<const uint8_t*>(src->pixels) + ty.first * src->pitch;
        // A source with a single row has no next one, so that row is mixed with itself.
        const auto* r1 = ty.first + 1 < src->h ? r0 + src->pitch : r0;
        const __m128i wy1 = _mm_set1_epi16(static_cast<short>(ty.weight));
        const __m128i wy0 = _mm_set1_epi16(static_cast<short>(256 - ty.weight));
        int x = 0;
        for (; x + 4 <= w; x += 4) {
            const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r0 + 4 * x));
            const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(r1 + 4 * x));
            // The products need all 16 bits unsigned: 100 and 200 at weight 85 give 100 * 171 +
            // 200 * 85 = 34100, and 34100 >> 8 = 133. The two weights add up to 256, so the sum
            // peaks at 255 * 256 = 65280 and cannot wrap. The shift has to be the logical one, as
            // an arithmetic shift would take 34100 for a negative number.
            const __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(a, zero), wy0),
                                                            _mm_mullo_epi16(_mm_unpacklo_epi8(b, zero), wy1)),
                                              8);
            const __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(a, zero), wy0),
                                                            _mm_mullo_epi16(_mm_unpackhi_epi8(b, zero), wy1)),
                                              8);
            _mm_storeu_si128(reinterpret_cast<__m128i*>(row.data() + x), _mm_packus_epi16(lo, hi));
        }
        // The one to three pixels left over when the width is no multiple of four, with the same
        // truncating arithmetic a channel at a time.
        for (; x < w; ++x) {
            uint32_t p = 0;
            for (int c = 0; c < 32; c += 8) {
                const uint32_t c0 = (reinterpret_cast<const uint32_t*>(r0)[x] >> c) & 0xFF;
                const uint32_t c1 = (reinterpret_cast<const uint32_t*>(r1)[x] >> c) & 0xFF;
                p |= ((c0 * (256u - ty.weight) + c1 * ty.weight) >> 8) << c;
            }
            row[static_cast<size_t>(x)] = p;
        }
        // The horizontal step loads two neighbouring pixels at once. This copy gives the last
        // pixel a right neighbour equal to itself, so a load starting there repeats the edge.
        row[static_cast<size_t>(w)] = row[static_cast<size_t>(w - 1)];
        // The pitch counts bytes, so the row is found on a byte pointer; box.x counts pixels and
        // is added after the cast.
        auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(dst->pixels) + (box.y + y) * dst->pitch) + box.x;
        for (int i = 0; i + 2 <= box.w; i += 2) {
            const Tap ta = xs[static_cast<size_t>(i)], tb = xs[static_cast<size_t>(i + 1)];
            const auto* ra = reinterpret_cast<const __m128i*>(&row[static_cast<size_t>(ta.first)]);
            const auto* rb = reinterpret_cast<const __m128i*>(&row[static_cast<size_t>(tb.first)]);
            // Widened to 16 bits, the left pixel fills lanes 0 to 3 and the right one lanes 4 to
            // 7, the order LaneWeights keeps.
            const __m128i pa = _mm_unpacklo_epi8(_mm_loadl_epi64(ra), zero);
            const __m128i pb = _mm_unpacklo_epi8(_mm_loadl_epi64(rb), zero);
            const __m128i ma = _mm_mullo_epi16(pa, Load(xw[static_cast<size_t>(i)]));
            const __m128i mb = _mm_mullo_epi16(pb, Load(xw[static_cast<size_t>(i + 1)]));
            // Shifting by 8 bytes lays the right pixel's products over the left's, so the low four
            // lanes hold the blended pixel. The high lanes are leftovers that the unpack below
            // drops.
            const __m128i sa = _mm_add_epi16(ma, _mm_srli_si128(ma, 8));
            const __m128i sb = _mm_add_epi16(mb, _mm_srli_si128(mb, 8));
            const __m128i both = _mm_srli_epi16(_mm_unpacklo_epi64(sa, sb), 8);
            // Stores exactly 8 bytes, the two finished pixels.
            _mm_storel_epi64(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(both, zero));
        }
    }
}

// The first call is not timed, so one-off costs such as first touching the memory stay out of the
// mean. `frames` must be at least 1, as it divides the total.
double PerFrameUs(int frames, const std::function<void()>& scale) {
    scale();
    const double start = CpuSeconds();
    for (int i = 0; i < frames; ++i) scale();
    return (CpuSeconds() - start) / frames * 1e6;
}

}  // namespace

int main(int argc, char** argv) {
    // The field size is taken only when both numbers are given; a lone width is ignored.
    const int fieldW = argc > 2 ? std::atoi(argv[1]) : 800;
    const int fieldH = argc > 2 ? std::atoi(argv[2]) : 600;
    const int frames = argc > 3 ? std::atoi(argv[3]) : 300;
    // Each tap blends two neighbouring samples, hence at least 2 each way. atoi gives 0 for text
    // that is no number, so that ends here too.
    if (fieldW < 2 || fieldH < 2 || frames < 1) {
        std::fprintf(stderr, "usage: zarvo_scale_floor [FIELD_WIDTH FIELD_HEIGHT [FRAMES]]\n");
        return 2;
    }
    SDL_Surface* field = SDL_CreateRGBSurfaceWithFormat(0, fieldW, fieldH, 32, SDL_PIXELFORMAT_XRGB8888);
    SDL_Surface* screen = SDL_CreateRGBSurfaceWithFormat(0, 1920, 1080, 32, SDL_PIXELFORMAT_XRGB8888);
    if (!field || !screen) {
        std::fprintf(stderr, "zarvo_scale_floor: %s\n", SDL_GetError());
        return 1;
    }
    // A fixed pattern, so every scaler and every run works on the same pixels; the mask keeps the
    // unused top byte zero.
    for (int y = 0; y < fieldH; ++y)
        for (int x = 0; x < fieldW; ++x)
            reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(field->pixels) + y * field->pitch)[x] =
                static_cast<uint32_t>((x * 7) ^ (y * 13) ^ ((x + y) << 9) ^ (x * y << 16)) & 0xFFFFFF;
    const zarvo::sdl::Letterbox box = zarvo::sdl::FitField(screen->w, screen->h, fieldW, fieldH);
    // The tables are built before the timing starts, so the SSE2 figure holds the pixel loop
    // alone.
    const std::vector<Tap> xs = Taps(fieldW, box.w), ys = Taps(fieldH, box.h);
    const std::vector<LaneWeights> xw = Weights(xs);
    std::vector<uint32_t> row(static_cast<size_t>(fieldW) + 4);
    const double sse2 = PerFrameUs(frames, [&] { Sse2Bilinear(field, screen, box, xs, xw, ys, row); });
    const double pixman = PerFrameUs(frames, [&] { zarvo::sdl::ScaleIntoBox(field, screen, box, false); });
    SDL_Rect to{box.x, box.y, box.w, box.h};
    const double sdl = PerFrameUs(frames, [&] { SDL_SoftStretchLinear(field, nullptr, screen, &to); });
    std::printf("field %dx%d into %dx%d: sse2 floor %.1f us, pixman %.1f us, SDL_SoftStretchLinear %.1f us\n", fieldW,
                fieldH, box.w, box.h, sse2, pixman, sdl);
    SDL_FreeSurface(screen);
    SDL_FreeSurface(field);
    return 0;
}
