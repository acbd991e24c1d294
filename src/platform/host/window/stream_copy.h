#pragma once
// Copies pixels into memory another process reads next (the display server's
// shared image): written around the caches where the processor can, so that
// the writes neither fetch the old contents first nor evict what the program
// itself works on.
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace amber::host {

inline void StreamPixels(std::uint32_t* dst, const std::uint32_t* src, std::size_t count) {
#if defined(__SSE2__)
  // A short span goes through the caches: streamed, its partly written lines
  // would cost more than they save.
  constexpr std::size_t kShortest = 256;
  if (count < kShortest) {
    std::memcpy(dst, src, count * sizeof(std::uint32_t));
    return;
  }
  // Up to the first 16-byte boundary one pixel at a time, then four at a time.
  while (count > 0 && (reinterpret_cast<std::uintptr_t>(dst) & 15) != 0) {
    *dst++ = *src++;
    --count;
  }
  for (; count >= 4; count -= 4, dst += 4, src += 4)
    _mm_stream_si128(reinterpret_cast<__m128i*>(dst), _mm_loadu_si128(reinterpret_cast<const __m128i*>(src)));
  std::memcpy(dst, src, count * sizeof(std::uint32_t));
#else
  std::memcpy(dst, src, count * sizeof(std::uint32_t));
#endif
}

// Makes the streamed writes visible before the memory is handed over.
inline void StreamedPixelsDone() {
#if defined(__SSE2__)
  _mm_sfence();
#endif
}

}  // namespace amber::host
