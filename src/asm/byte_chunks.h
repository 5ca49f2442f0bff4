#pragma once
// Tests on 16 characters at once (SSE2), shared by the reader, the
// splitter and the evaluator. Each test gives a byte mask: 0xFF where it
// holds, 0 elsewhere.

#include <cstdint>
#if defined(__SSE2__)
#include <emmintrin.h>

namespace vorn::asm_ {

[[gnu::always_inline]] inline __m128i chunkIs(__m128i v, char c) {
  return _mm_cmpeq_epi8(v, _mm_set1_epi8(c));
}
// Unsigned v - low <= span: the characters low .. low + span.
[[gnu::always_inline]] inline __m128i chunkWithin(__m128i v, char low, char span) {
  const __m128i x = _mm_sub_epi8(v, _mm_set1_epi8(low));
  return _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(span)), _mm_set1_epi8(span));
}
// One bit per byte of a byte mask.
[[gnu::always_inline]] inline std::uint64_t chunkBits(__m128i m) {
  return static_cast<std::uint64_t>(static_cast<unsigned>(_mm_movemask_epi8(m)));
}
// The letters a to z. Signed compares: bytes from 0x80 up are negative
// and never count.
[[gnu::always_inline]] inline __m128i chunkLowerCase(__m128i v) {
  return _mm_and_si128(_mm_cmpgt_epi8(v, _mm_set1_epi8('a' - 1)),
                       _mm_cmplt_epi8(v, _mm_set1_epi8('z' + 1)));
}
// The characters with a to z upper-cased.
[[gnu::always_inline]] inline __m128i chunkUpperCased(__m128i v) {
  return _mm_sub_epi8(v, _mm_and_si128(chunkLowerCase(v), _mm_set1_epi8(0x20)));
}

}  // namespace vorn::asm_

#endif
