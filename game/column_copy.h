// Copies of whole runs of the top picture's columns.
#pragma once

#include <cstddef>
#include <cstdint>

namespace game {

// The C library's copy of `bytes` bytes, which takes the widest path the
// processor has (AVX-512 stores, or rep movsb where that is fast). It lives
// in a file of its own so that the compiler, which cannot see the sizes
// there, calls the library: GCC turns a memcpy whose size it can bound into
// an inline rep movsq, which runs at a fraction of that speed on such CPUs.
void copy_columns(uint8_t* to, const uint8_t* from, size_t bytes);

}  // namespace game
