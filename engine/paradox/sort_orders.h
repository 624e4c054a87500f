#pragma once
// Sort orders: their codes in the header, and when alpha keys may be ordered by their bytes.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace engine::paradox {

// The header byte 0x29 for a sort-order name (matched without regard to case).
std::optional<std::uint8_t> SortOrderCode(std::string_view name);
// The code page text under a sort order is usually in (0 when unknown or none).
std::uint16_t UsualCodePage(std::string_view name);
// The name of a level-3 table's sort order, which only records the code: one of the
// character-mode orders ("" if none has that code).
std::string Level3SortOrderName(std::uint8_t code);

// Decides, key by key, whether byte order of alpha keys is their order under a sort order.
// Some sort orders are certain for every key (ascii, DBWINUS0), some only while every key
// lies in a set of characters (which may depend on the keys seen so far: all upper case, or
// all lower case), and the rest for none. Keys of a case-insensitive index are certain only
// where their folding is too: letters of one case throughout, none of the signs between the
// capitals and the small letters, nothing past ASCII.
class KeyOrderGuard {
 public:
  explicit KeyOrderGuard(std::string_view sortOrderName, bool caseInsensitive = false);
  // No alpha key can be ordered under this sort order.
  bool neverCertain() const;
  // Every alpha key is ordered by its bytes under this sort order (case kept).
  bool alwaysCertain() const { return family_ == Family::Bytes && !caseInsensitive_; }
  // Whether byte order stays certain with this alpha key value added to those accepted so
  // far; if so the value is accepted. `bytes` is the value up to its first NUL.
  bool Accept(std::string_view bytes);

 private:
  enum class Family { Bytes, Latin, Spanish, Bllt, BlltNordic, BlltSpanish, Never };
  // Whether `bytes` keeps byte order certain, narrowing the cases still possible.
  bool Fits(std::string_view bytes, bool folded, bool& upper, bool& lower) const;
  Family family_;
  bool caseInsensitive_;
  bool upperPossible_ = true;
  bool lowerPossible_ = true;
};

}  // namespace engine::paradox
