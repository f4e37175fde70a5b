#include "host/common/output/picture_crc.h"

#include <array>
#include <cstring>

#include "host/common/output/crc32_sliced.h"
#include "platform/screens.h"

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace host {

namespace {

using game::column_blocks;
using game::PictureBlocks;
using game::picture_block_bytes;
constexpr int columns = platform::top_width;
constexpr size_t column_bytes = column_blocks * picture_block_bytes;
constexpr uint32_t polynomial = 0xEDB88320u;

// Polynomials modulo the CRC's, bit-reflected as the CRC's register holds
// them: the high bit is x^0.
constexpr uint32_t x_to_0 = 0x80000000u;

constexpr uint32_t times_x_to_8n(uint32_t p, size_t n) {
    for (size_t i = 0; i < 8 * n; i++) {
        p = (p & 1u) ? (p >> 1) ^ polynomial : p >> 1;
    }
    return p;
}

constexpr uint32_t multiply(uint32_t a, uint32_t b) {
    uint32_t product = 0;
    for (uint32_t m = x_to_0; m != 0; m >>= 1) {
        if (a & m) {
            product ^= b;
        }
        b = (b & 1u) ? (b >> 1) ^ polynomial : b >> 1;
    }
    return product;
}

// The powers of x that carry a block's difference to the end of its
// column (j blocks on) and a column's to the end of the picture (m columns
// on): x^(128 j) and x^(5760 m) for the tables; for the carry-less
// multiplication, the pair x^(D + 32), x^(D - 32) for a distance of D bits,
// shifted left by one for the reflected product.
struct Carry {
    uint32_t power;
    alignas(16) uint64_t fold[2];
};

template <size_t count>
constexpr std::array<Carry, count> carries(size_t step_bytes) {
    const uint32_t x_to_32 = times_x_to_8n(x_to_0, 4);
    const uint32_t step = times_x_to_8n(x_to_0, step_bytes);
    const uint32_t step_less_32 = times_x_to_8n(x_to_0, step_bytes - 4);
    std::array<Carry, count> table{};
    uint32_t power = x_to_0;
    table[0] = {power, {0, 0}};
    for (size_t j = 1; j < count; j++) {
        const uint32_t less_32 = multiply(power, step_less_32);
        power = multiply(power, step);
        table[j] = {power, {static_cast<uint64_t>(multiply(power, x_to_32)) << 1, static_cast<uint64_t>(less_32) << 1}};
    }
    return table;
}

constexpr std::array<Carry, column_blocks> in_column = carries<column_blocks>(picture_block_bytes);
constexpr std::array<Carry, columns> to_end = carries<columns>(column_bytes);

// Each column's blocks in turn: a run of changed blocks is taken through the
// tables byte by byte, the unchanged ones after it are skipped by
// multiplying with the power of x they span.
uint32_t update_by_tables(uint32_t crc_before, const uint8_t* before, const uint8_t* after,
                          const PictureBlocks& changed) {
    uint32_t total = 0;
    for (int c = 0; c < columns; c++) {
        uint64_t blocks = changed.columns[c];
        if (blocks == 0) {
            continue;
        }
        const size_t start = static_cast<size_t>(c) * column_bytes;
        uint32_t part = 0;
        size_t done = static_cast<size_t>(__builtin_ctzll(blocks));
        while (blocks != 0) {
            const size_t k = static_cast<size_t>(__builtin_ctzll(blocks));
            blocks &= blocks - 1;
            part = multiply(part, in_column[k - done].power);
            uint8_t difference[picture_block_bytes];
            for (size_t i = 0; i < picture_block_bytes; i++) {
                difference[i] = before[start + k * picture_block_bytes + i] ^ after[start + k * picture_block_bytes + i];
            }
            part = crc32_advance(part, difference, sizeof difference);
            done = k + 1;
        }
        part = multiply(part, in_column[column_blocks - done].power);
        total ^= multiply(part, to_end[static_cast<size_t>(columns - 1 - c)].power);
    }
    return crc_before ^ total;
}

#if defined(__x86_64__)

// A 128-bit remainder carried D bits on, as CRC folding does: its low half
// times x^(D + 32), its high half times x^(D - 32), xored.
__attribute__((target("pclmul,sse4.1"))) inline __m128i carried(__m128i value, const Carry& carry) {
    const __m128i fold = _mm_load_si128(reinterpret_cast<const __m128i*>(carry.fold));
    return _mm_xor_si128(_mm_clmulepi64_si128(value, fold, 0x00), _mm_clmulepi64_si128(value, fold, 0x11));
}

// Every changed block's difference carried to the end of its column, summed;
// each column's sum carried to the end of the picture, summed; the 16
// bytes left are the difference's CRC.
__attribute__((target("pclmul,sse4.1"))) uint32_t update_by_pclmulqdq(uint32_t crc_before, const uint8_t* before,
                                                                        const uint8_t* after,
                                                                        const PictureBlocks& changed) {
    __m128i total = _mm_setzero_si128();
    for (int c = 0; c < columns; c++) {
        uint64_t blocks = changed.columns[c];
        if (blocks == 0) {
            continue;
        }
        const size_t start = static_cast<size_t>(c) * column_bytes;
        __m128i part = _mm_setzero_si128();
        while (blocks != 0) {
            const size_t k = static_cast<size_t>(__builtin_ctzll(blocks));
            blocks &= blocks - 1;
            const size_t at = start + k * picture_block_bytes;
            const __m128i difference =
                _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(before + at)),
                              _mm_loadu_si128(reinterpret_cast<const __m128i*>(after + at)));
            const size_t on = column_blocks - 1 - k;
            part = _mm_xor_si128(part, on == 0 ? difference : carried(difference, in_column[on]));
        }
        const size_t on = static_cast<size_t>(columns - 1 - c);
        total = _mm_xor_si128(total, on == 0 ? part : carried(part, to_end[on]));
    }
    uint8_t rest[16];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), total);
    return crc_before ^ crc32_advance(0, rest, sizeof rest);
}

#endif

constexpr PictureCrcPath by_tables = {"table", update_by_tables};
#if defined(__x86_64__)
constexpr PictureCrcPath by_pclmulqdq = {"PCLMULQDQ", update_by_pclmulqdq};
#endif

struct Paths {
    PictureCrcPath list[2];
    int count = 0;
};

Paths available() {
    Paths paths;
#if defined(__x86_64__)
    if (__builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1")) {
        paths.list[paths.count++] = by_pclmulqdq;
    }
#endif
    paths.list[paths.count++] = by_tables;
    return paths;
}

const Paths& paths() {
    static const Paths the_paths = available();
    return the_paths;
}

}  // namespace

const PictureCrcPath& picture_crc_path() { return paths().list[0]; }

int picture_crc_paths(const PictureCrcPath** out) {
    *out = paths().list;
    return paths().count;
}

}  // namespace host
