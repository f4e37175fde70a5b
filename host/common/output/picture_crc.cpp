#include "host/common/output/picture_crc.h"

#include <array>
#include <cstring>

#include "host/common/output/crc32_sliced.h"
#include "platform/screens.h"

#if defined(__x86_64__)
#include <immintrin.h>
#elif defined(__aarch64__)
#include <arm_neon.h>
#include <asm/hwcap.h>
#include <sys/auxv.h>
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

// A column's changed blocks carried to the column's end: a run of changed
// blocks is taken through the tables byte by byte, the unchanged ones
// after it are skipped by multiplying with the power of x they span.
uint32_t column_part(const uint8_t* before, const uint8_t* after, int c, uint64_t blocks) {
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
    return multiply(part, in_column[column_blocks - done].power);
}

// The blocks of column c to read: its own, and the stripes' too where its
// own meet them (the stripes' pattern does not hold there).
uint64_t blocks_read(const PictureBlocks& changed, int c) {
    const uint64_t own = changed.columns[c];
    return (own & changed.stripes) != 0 ? own | changed.stripes : own;
}

// For each eight columns apart, the sums of what carries each of them to
// the picture's end: the multiplication is linear, so a sum of carries
// carries a difference that is the same in every one of the columns. The
// last column is carried by nothing and is not in the carries' sums.
constexpr std::array<Carry, 8> stripe_sums = [] {
    std::array<Carry, 8> sums{};
    for (int c = 0; c < columns; c++) {
        const Carry& carry = to_end[static_cast<size_t>(columns - 1 - c)];
        Carry& sum = sums[static_cast<size_t>(c % 8)];
        sum.power ^= carry.power;
        sum.fold[0] ^= carry.fold[0];
        sum.fold[1] ^= carry.fold[1];
    }
    return sums;
}();

// The stripes' columns that are read as they are taken out of the sums; one
// column of each eight whose own blocks miss the stripes, to be read for
// all, or -1 where there is none.
struct StripeColumns {
    std::array<Carry, 8> sums;
    int read[8];
    bool last_in_sum;  // the last column's share is its difference itself
};

StripeColumns stripe_columns(const PictureBlocks& changed) {
    StripeColumns stripes{stripe_sums, {-1, -1, -1, -1, -1, -1, -1, -1}, true};
    for (int c = 0; c < columns; c++) {
        if ((changed.columns[c] & changed.stripes) != 0) {
            const Carry& carry = to_end[static_cast<size_t>(columns - 1 - c)];
            Carry& sum = stripes.sums[static_cast<size_t>(c % 8)];
            sum.power ^= carry.power;
            sum.fold[0] ^= carry.fold[0];
            sum.fold[1] ^= carry.fold[1];
            stripes.last_in_sum = stripes.last_in_sum && c != columns - 1;
        } else if (stripes.read[c % 8] < 0) {
            stripes.read[c % 8] = c;
        }
    }
    return stripes;
}

// The stripes' difference in the columns whose own blocks miss them: the
// same in columns 8 apart, so one column of each eight is read and carried
// by the sum of the others' powers.
uint32_t stripes_part(const uint8_t* before, const uint8_t* after, const PictureBlocks& changed) {
    if (changed.stripes == 0) {
        return 0;
    }
    const StripeColumns stripes = stripe_columns(changed);
    uint32_t part = 0;
    for (size_t r = 0; r < 8; r++) {
        if (stripes.read[r] >= 0) {
            part ^= multiply(column_part(before, after, stripes.read[r], changed.stripes), stripes.sums[r].power);
        }
    }
    return part;
}

uint32_t update_by_tables(uint32_t crc_before, const uint8_t* before, const uint8_t* after,
                          const PictureBlocks& changed) {
    uint32_t total = stripes_part(before, after, changed);
    for (int c = 0; c < columns; c++) {
        const uint64_t blocks = blocks_read(changed, c);
        if (blocks != 0) {
            total ^= multiply(column_part(before, after, c, blocks), to_end[static_cast<size_t>(columns - 1 - c)].power);
        }
    }
    return crc_before ^ total;
}

// The carry-less multiplication of the CPU: one 16-byte block in a vector
// register, its load, xor and store, and the fold below; the rest is the
// same on every CPU that has it.
#if defined(__x86_64__)

#define GLIMBY_CARRYLESS __attribute__((target("pclmul,sse4.1")))
constexpr const char* carryless_name = "PCLMULQDQ";
using Block = __m128i;

bool carryless_supported() { return __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1"); }

GLIMBY_CARRYLESS inline Block zero_block() { return _mm_setzero_si128(); }
GLIMBY_CARRYLESS inline Block xor_blocks(Block a, Block b) { return _mm_xor_si128(a, b); }
GLIMBY_CARRYLESS inline Block load_block(const uint8_t* bytes) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes));
}
GLIMBY_CARRYLESS inline void store_block(Block block, uint8_t* bytes) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(bytes), block);
}

// A 128-bit remainder carried D bits on, as CRC folding does: its low half
// times x^(D + 32), its high half times x^(D - 32), xored.
GLIMBY_CARRYLESS inline Block carried(Block value, const Carry& carry) {
    const __m128i fold = _mm_load_si128(reinterpret_cast<const __m128i*>(carry.fold));
    return _mm_xor_si128(_mm_clmulepi64_si128(value, fold, 0x00), _mm_clmulepi64_si128(value, fold, 0x11));
}

#elif defined(__aarch64__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__

#define GLIMBY_CARRYLESS __attribute__((target("+crypto")))
constexpr const char* carryless_name = "PMULL";
using Block = uint64x2_t;

// PMULL is optional in ARMv8; the kernel says whether this CPU has it.
bool carryless_supported() { return (getauxval(AT_HWCAP) & HWCAP_PMULL) != 0; }

GLIMBY_CARRYLESS inline Block zero_block() { return vdupq_n_u64(0); }
GLIMBY_CARRYLESS inline Block xor_blocks(Block a, Block b) { return veorq_u64(a, b); }
GLIMBY_CARRYLESS inline Block load_block(const uint8_t* bytes) { return vreinterpretq_u64_u8(vld1q_u8(bytes)); }
GLIMBY_CARRYLESS inline void store_block(Block block, uint8_t* bytes) { vst1q_u8(bytes, vreinterpretq_u8_u64(block)); }

// As on x86-64: the low half times x^(D + 32), the high half times
// x^(D - 32), xored; the lanes hold the bytes in the same order.
GLIMBY_CARRYLESS inline Block carried(Block value, const Carry& carry) {
    const poly128_t low = vmull_p64(vgetq_lane_u64(value, 0), carry.fold[0]);
    const poly128_t high = vmull_p64(vgetq_lane_u64(value, 1), carry.fold[1]);
    return veorq_u64(vreinterpretq_u64_p128(low), vreinterpretq_u64_p128(high));
}

#endif

#if defined(GLIMBY_CARRYLESS)

// Every changed block's difference carried to the end of its column, summed;
// each column's sum carried to the end of the picture, summed; the 16
// bytes left are the difference's CRC, the stripes' pattern aside.
GLIMBY_CARRYLESS Block carried_column(const uint8_t* before, const uint8_t* after, int c, uint64_t blocks) {
    const size_t start = static_cast<size_t>(c) * column_bytes;
    Block part = zero_block();
    while (blocks != 0) {
        const size_t k = static_cast<size_t>(__builtin_ctzll(blocks));
        blocks &= blocks - 1;
        const size_t at = start + k * picture_block_bytes;
        const Block difference = xor_blocks(load_block(before + at), load_block(after + at));
        const size_t on = column_blocks - 1 - k;
        part = xor_blocks(part, on == 0 ? difference : carried(difference, in_column[on]));
    }
    return part;
}

GLIMBY_CARRYLESS uint32_t update_by_carryless(uint32_t crc_before, const uint8_t* before, const uint8_t* after,
                                              const PictureBlocks& changed) {
    Block total = zero_block();
    if (changed.stripes != 0) {
        const StripeColumns stripes = stripe_columns(changed);
        for (size_t r = 0; r < 8; r++) {
            if (stripes.read[r] < 0) {
                continue;
            }
            const Block part = carried_column(before, after, stripes.read[r], changed.stripes);
            total = xor_blocks(total, carried(part, stripes.sums[r]));
            if (r == (columns - 1) % 8 && stripes.last_in_sum) {
                total = xor_blocks(total, part);
            }
        }
    }
    for (int c = 0; c < columns; c++) {
        const uint64_t blocks = blocks_read(changed, c);
        if (blocks != 0) {
            const Block part = carried_column(before, after, c, blocks);
            const size_t on = static_cast<size_t>(columns - 1 - c);
            total = xor_blocks(total, on == 0 ? part : carried(part, to_end[on]));
        }
    }
    uint8_t rest[16];
    store_block(total, rest);
    return crc_before ^ crc32_advance(0, rest, sizeof rest);
}

#endif

constexpr PictureCrcPath by_tables = {"table", update_by_tables};

struct Paths {
    PictureCrcPath list[2];
    int count = 0;
};

Paths available() {
    Paths paths;
#if defined(GLIMBY_CARRYLESS)
    if (carryless_supported()) {
        paths.list[paths.count++] = {carryless_name, update_by_carryless};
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
