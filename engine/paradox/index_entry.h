#pragma once
// An entry of an index tree file (.PX, .Ynn, .YGn): the key fields in their record encoding,
// then three 16-bit words, most significant byte first with the top bit inverted: the block it
// points to (a data block at level 1, an index block above), the records under it, and 0.
//
// A block number takes all 16 bits (a file has up to 65,535 blocks), so the word is read
// unsigned: 1 is 80 01, 32,767 is FF FF, 32,768 is 00 00 and 65,535 is 7F FF. Read as a signed
// short, as a field of type S would be, every block past 32,767 would come out negative. The
// count of an upper entry is the sum of its child's counts, kept to its low 16 bits.
#include <cstdint>

namespace engine::paradox {

constexpr unsigned kIndexEntryWords = 6;  // bytes after the key

inline std::uint16_t DecodeIndexWord(const std::uint8_t* p) {
  return static_cast<std::uint16_t>((p[0] ^ 0x80u) << 8 | p[1]);
}

inline void EncodeIndexWord(std::uint32_t value, std::uint8_t* out) {
  const auto v = static_cast<std::uint16_t>(value);
  out[0] = static_cast<std::uint8_t>((v >> 8) ^ 0x80u);
  out[1] = static_cast<std::uint8_t>(v);
}

}  // namespace engine::paradox
