#pragma once
// A digest of a collection of records that does not depend on their order: two lists give
// the same digest when they hold the same records, each as often, in any order. Two lists
// that differ give different digests but with a chance near 2^-64 or less: a check that finds
// the digests equal takes the lists as equal; one that finds them different knows they are.
#include <cstddef>
#include <cstdint>
#include <cstring>

namespace engine::paradox {

class RecordDigest {
 public:
  void Add(const std::uint8_t* record, unsigned size) {
    const std::uint64_t h = Hash(record, size);
    ++count_;
    sum_ += h;
    squareSum_ += h * h;
  }
  // Adds the first `size` bytes of each of `count` records, `stride` bytes apart. The sums are
  // kept in locals across the run: stored back after each record, they would be reloaded after
  // every read of the records' bytes, which may alias them.
  void AddRecords(const std::uint8_t* records, std::size_t count, unsigned stride, unsigned size) {
    std::uint64_t sum = sum_, squareSum = squareSum_;
    for (std::size_t i = 0; i < count; ++i, records += stride) {
      const std::uint64_t h = Hash(records, size);
      sum += h;
      squareSum += h * h;
    }
    count_ += count;
    sum_ = sum;
    squareSum_ = squareSum;
  }
  std::uint64_t count() const { return count_; }
  bool operator==(const RecordDigest&) const = default;

 private:
  // splitmix64's finaliser: every input bit reaches every output bit.
  static std::uint64_t Mix(std::uint64_t x) {
    x ^= x >> 30;
    x *= 0xBF58476D1CE4E5B9ull;
    x ^= x >> 27;
    x *= 0x94D049BB133111EBull;
    return x ^ (x >> 31);
  }
  // The full 128-bit product of two words, its halves folded together.
  static std::uint64_t Fold(std::uint64_t x, std::uint64_t y) {
    const unsigned __int128 product = static_cast<unsigned __int128>(x) * y;
    return static_cast<std::uint64_t>(product) ^ static_cast<std::uint64_t>(product >> 64);
  }
  static std::uint64_t Word(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  // Sixteen bytes at a time, each of the two words mixed with a secret of its own (one for each
  // word of each position) and multiplied into one folded product; the products are summed.
  // They do not wait on each other, so the multiplications of a record overlap. Secrets of
  // their own keep apart records whose chunks are the same but in other places, or whose two
  // words trade places; a product ignores one word only when the other equals its secret, a
  // chance of 2^-64 for a record's bytes.
  static std::uint64_t Hash(const std::uint8_t* p, unsigned n) {
    constexpr std::uint64_t kStep = 0x9E3779B97F4A7C15ull, kOtherStep = 0xC2B2AE3D27D4EB4Full;
    std::uint64_t secret = 0xA0761D6478BD642Full, other = 0x589965CC75374CC3ull,
                  sum = n * 0xE7037ED1A0B428DBull;
    unsigned i = 0;
    for (; i + 16 <= n; i += 16, secret += kStep, other += kOtherStep) {
      sum += Fold(Word(p + i) ^ secret, Word(p + i + 8) ^ other);
    }
    if (i < n) {
      // The last bytes: the record's final 16, overlapping the ones before; under 16 bytes its
      // first and last words (overlapping each other); under 8 the bytes one by one (a copy of
      // a varying length into a word would stall its load).
      std::uint64_t first = 0, last = 0;
      if (n >= 16) {
        first = Word(p + n - 16), last = Word(p + n - 8);
      } else if (n >= 8) {
        first = Word(p), last = Word(p + n - 8);
      } else {
        for (unsigned k = 0; k < n; ++k) first = first << 8 | p[k];
      }
      sum += Fold(first ^ secret ^ 0x8EBC6AF09C88C6E3ull, last ^ other);
    }
    return Mix(sum);
  }

  std::uint64_t count_ = 0;
  std::uint64_t sum_ = 0;
  std::uint64_t squareSum_ = 0;  // a second sum, so that two sums meeting by chance are not enough
};

}  // namespace engine::paradox
