#pragma once
// A digest of a collection of records that does not depend on their order: two lists give
// the same digest when they hold the same records, each as often, in any order. Two lists
// that differ give different digests but with a chance near 2^-64 or less: a check that finds
// the digests equal takes the lists as equal; one that finds them different knows they are.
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
  // Words in four lanes, word i in lane i % 4, so that the lanes' multiplications overlap.
  // Each lane's step is a bijection of its state for a given word, so two records that differ
  // in one word never meet.
  static std::uint64_t Step(std::uint64_t h, std::uint64_t w) {
    h = (h ^ w) * 0xFF51AFD7ED558CCDull;
    return h ^ (h >> 32);
  }
  static std::uint64_t Rotl(std::uint64_t x, int r) { return (x << r) | (x >> (64 - r)); }
  static std::uint64_t Word(const std::uint8_t* p) {
    std::uint64_t w;
    std::memcpy(&w, p, sizeof w);
    return w;
  }
  static std::uint64_t Hash(const std::uint8_t* p, unsigned n) {
    std::uint64_t a = 0x9E3779B97F4A7C15ull ^ n, b = 0xC2B2AE3D27D4EB4Full,
                  c = 0x165667B19E3779F9ull, d = 0xD6E8FEB86659FD93ull;
    unsigned i = 0;
    for (; i + 32 <= n; i += 32) {
      a = Step(a, Word(p + i));
      b = Step(b, Word(p + i + 8));
      c = Step(c, Word(p + i + 16));
      d = Step(d, Word(p + i + 24));
    }
    if (i + 8 <= n) a = Step(a, Word(p + i)), i += 8;
    if (i + 8 <= n) b = Step(b, Word(p + i)), i += 8;
    if (i + 8 <= n) c = Step(c, Word(p + i)), i += 8;
    if (i < n) {
      // The last bytes: the record's final word, overlapping the one before, or under a word
      // the bytes one by one (a copy of a varying length into a word would stall its load).
      std::uint64_t w = 0;
      if (n >= 8) {
        w = Word(p + n - 8);
      } else {
        for (unsigned k = i; k < n; ++k) w = w << 8 | p[k];
      }
      d = Step(d, w ^ 0xA5A5A5A5A5A5A5A5ull);
    }
    return Mix(a ^ Rotl(b, 17) ^ Rotl(c, 31) ^ Rotl(d, 47));
  }

  std::uint64_t count_ = 0;
  std::uint64_t sum_ = 0;
  std::uint64_t squareSum_ = 0;  // a second sum, so that two sums meeting by chance are not enough
};

}  // namespace engine::paradox
