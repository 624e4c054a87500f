#pragma once
// The keys of the records a table writer holds, for telling a repeated key at once. The set
// keeps no key bytes of its own: each slot holds 32 bits of the key's hash beside the record's
// number, and the bytes are compared, through the caller's accessor, only when those hash bits
// match. One 64-bit word a slot, in one flat array, with linear probing.
#include <cstdint>
#include <cstring>
#include <functional>
#include <string_view>
#include <vector>

namespace engine::paradox {

class KeySet {
 public:
  // The hash that Find and Insert take.
  static std::uint64_t Hash(const std::uint8_t* key, unsigned width) {
    return std::hash<std::string_view>{}(
        std::string_view(reinterpret_cast<const char*>(key), width));
  }

  std::size_t size() const { return count_; }

  // Whether a key equal to `key` (`width` bytes) is in the set; `keyAt(n)` gives the bytes
  // of the key inserted with record number n.
  template <typename KeyAt>
  bool Contains(const std::uint8_t* key, unsigned width, std::uint64_t hash, KeyAt&& keyAt) const {
    if (slots_.empty()) return false;
    const std::uint32_t tag = Tag(hash);
    for (std::size_t at = tag & mask_;; at = (at + 1) & mask_) {
      const std::uint64_t slot = slots_[at];
      if (slot == 0) return false;
      if (static_cast<std::uint32_t>(slot >> 32) == tag &&
          std::memcmp(keyAt(static_cast<std::uint32_t>(slot) - 1u), key, width) == 0) {
        return true;
      }
    }
  }

  // Adds record number `record` (below 2^32 - 1) under `hash`; the caller has checked that
  // its key is not in the set yet.
  void Insert(std::uint64_t hash, std::uint32_t record) {
    if ((count_ + 1) * 2 > slots_.size()) Grow();
    Place(slots_, mask_, (std::uint64_t(Tag(hash)) << 32) | (std::uint64_t(record) + 1u));
    ++count_;
  }

 private:
  // The slot's position comes from the tag itself, so that growing needs no key bytes.
  static std::uint32_t Tag(std::uint64_t hash) { return static_cast<std::uint32_t>(hash >> 32); }
  static void Place(std::vector<std::uint64_t>& slots, std::size_t mask, std::uint64_t slot) {
    std::size_t at = static_cast<std::uint32_t>(slot >> 32) & mask;
    while (slots[at] != 0) at = (at + 1) & mask;
    slots[at] = slot;
  }
  void Grow() {
    const std::size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
    std::vector<std::uint64_t> grown(size, 0);
    const std::size_t mask = size - 1;
    for (std::uint64_t slot : slots_) {
      if (slot != 0) Place(grown, mask, slot);
    }
    slots_.swap(grown);
    mask_ = mask;
  }

  std::vector<std::uint64_t> slots_;  // 0 = empty; else tag << 32 | (record + 1)
  std::size_t mask_ = 0;
  std::size_t count_ = 0;
};

}  // namespace engine::paradox
