#pragma once
// Sort orders: their codes in the header, and when alpha keys may be ordered by their bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::paradox {

// The header byte 0x29 for a sort-order name (matched without regard to case).
std::optional<std::uint8_t> SortOrderCode(std::string_view name);
// The name of a level-3 table's sort order, which only records the code ("" if unknown).
std::string Level3SortOrderName(std::uint8_t code);

// Decides, key by key, whether byte order of alpha keys is their order under a sort order.
// Some sort orders are certain for every key (ascii, DBWINUS0), some only while every key
// lies in a set of characters (which may depend on the keys seen so far: all upper case, or
// all lower case), and the rest for none.
class KeyOrderGuard {
 public:
  explicit KeyOrderGuard(std::string_view sortOrderName);
  // No alpha key can be ordered under this sort order.
  bool neverCertain() const;
  // Whether byte order stays certain with this alpha key value added to those accepted so
  // far; if so the value is accepted. `bytes` is the value up to its first NUL.
  bool Accept(std::string_view bytes);

 private:
  enum class Family { Bytes, Latin, Spanish, Bllt, BlltNordic, BlltSpanish, Never };
  Family family_;
  bool upperPossible_ = true;
  bool lowerPossible_ = true;
};

}  // namespace engine::paradox
