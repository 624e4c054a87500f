#pragma once
// The index definitions of a table, as the data-access layer gives them: one TIndexDef per
// index, the primary index first (with no name), then the secondary indexes beside the table.
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace engine {

class TTable;

enum class TIndexOption : std::uint8_t {
  ixPrimary,
  ixUnique,
  ixDescending,
  ixCaseInsensitive,
  ixExpression,
  ixNonMaintained,
};

// A set of index options in one byte, one bit per member in member order (ixPrimary 1,
// ixUnique 2, ixDescending 4, ixCaseInsensitive 8, ixExpression 16, ixNonMaintained 32).
class TIndexOptions {
 public:
  constexpr TIndexOptions() = default;
  constexpr TIndexOptions(std::initializer_list<TIndexOption> members) {
    for (TIndexOption m : members) bits_ |= Bit(m);
  }
  static constexpr TIndexOptions FromBits(std::uint8_t bits) {
    TIndexOptions o;
    o.bits_ = bits & 0x3F;
    return o;
  }
  constexpr std::uint8_t Bits() const { return bits_; }
  constexpr bool Contains(TIndexOption m) const { return (bits_ & Bit(m)) != 0; }
  constexpr void Include(TIndexOption m) { bits_ |= Bit(m); }
  constexpr void Exclude(TIndexOption m) { bits_ &= static_cast<std::uint8_t>(~Bit(m)); }
  constexpr bool operator==(const TIndexOptions&) const = default;

 private:
  static constexpr std::uint8_t Bit(TIndexOption m) {
    return static_cast<std::uint8_t>(1u << static_cast<unsigned>(m));
  }
  std::uint8_t bits_ = 0;
};

struct TIndexDef {
  std::string Name;        // empty for the primary index of a Paradox table
  std::string Fields;      // key field names in key order, joined by ";"
  std::string Expression;  // Paradox tables have no expression indexes: always empty
  TIndexOptions Options;
};

class TIndexDefs {
 public:
  explicit TIndexDefs(TTable& table) : table_(table) {}

  // Reloads the definitions of the named table, which may stay closed. Raises EDBEngineError
  // when the table cannot be read (DBIERR_PASSWORDPROTECTED for a protected one).
  void Update();
  int Count() const { return static_cast<int>(items_.size()); }
  // The definition at `index`, 0..Count()-1; raises EDatabaseError out of range.
  const TIndexDef& Items(int index) const;
  const TIndexDef& operator[](int index) const { return Items(index); }
  void Clear() { items_.clear(); }

 private:
  TTable& table_;
  std::vector<TIndexDef> items_;
};

}  // namespace engine
