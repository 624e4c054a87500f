/*
 * Looks sort-order names up in fixed tables and tests whether plain byte order can stand in for a
 * sort order's own. The constructor of KeyOrderGuard puts a name into a family once, and each
 * Accept call then holds a key against that family's rule. Two flags, one for an upper-case and
 * one for a lower-case key set, are the state carried from key to key: they start true and can
 * only turn false. The answer thus depends on the keys accepted before, so the keys of one table
 * must go through one guard or a copy of it.
 */
#include "engine/paradox/sort_orders.h"

#include <cctype>
#include <utility>

namespace engine::paradox {

namespace {

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(a[i])) !=
        std::tolower(static_cast<unsigned char>(b[i]))) {
      return false;
    }
  }
  return true;
}

// Sort-order names and the code each puts in the header.
constexpr std::pair<std::string_view, std::uint8_t> kSortOrders[] = {
    {"ascii", 0},       {"DBWINUS0", 76},   {"BLLT1DA0", 20},   {"BLLT1DE0", 24},
    {"BLLT1UK0", 47},   {"BLLT1US0", 55},   {"BLLT1ES0", 39},   {"BLLT1FI0", 30},
    {"BLLT1FR0", 39},   {"BLLT1CA0", 19},   {"BLLT1IS0", 43},   {"BLLT1IT0", 44},
    {"BLLT1NL0", 41},   {"BLLT1NO0", 44},   {"BLLT1PT0", 51},   {"BLLT1SV0", 56},
    {"DB852CZ0", 242},  {"DB867CZ0", 248},  {"DB865DA0", 222},  {"DB437DE0", 221},
    {"DB850DE0", 220},  {"db437gr0", 109},  {"DB437UK0", 244},  {"DB850UK0", 243},
    {"DB437US0", 252},  {"DB850US0", 251},  {"DB437ES1", 237},  {"DB850ES0", 235},
    {"DB437FI0", 227},  {"DB437FR0", 236},  {"DB850FR0", 235},  {"DB850CF0", 220},
    {"DB863CF1", 225},  {"db852hdc", 148},  {"DB437IT0", 241},  {"DB850IT1", 241},
    {"DB437NL0", 238},  {"DB850NL0", 237},  {"DB865NO0", 246},  {"db852po0", 116},
    {"DB850PT0", 247},  {"DB860PT0", 248},  {"db866ru0", 129},  {"db852sl0", 116},
    {"DB437SV0", 253},  {"DB850SV1", 253},  {"db437th0", 112},  {"DB857TR0", 0},
    {"dbHebrew", 35},   {"ORAWE850", 27},   {"ANHEBREW", 76},   {"cyrr", 192},
    {"czech", 13},      {"cskamen", 226},   {"SPANISH", 22},    {"grcp437", 74},
    {"hebrew", 125},    {"hun852dc", 177},  {"intl", 183},      {"intl850", 84},
    {"iceland", 208},   {"nordan", 130},    {"nordan40", 230},  {"polish", 143},
    {"slovene", 252},   {"swedfin", 240},   {"thai", 166},      {"turk", 198},
    {"ancyrr", 143},    {"anczech", 220},   {"angreek1", 14},   {"anhundc", 225},
    {"ANSIINTL", 98},   {"ANSII850", 17},   {"ANSINOR4", 78},   {"anpolish", 94},
    {"ansislov", 111},  {"ANSISPAN", 93},   {"ANSISWFN", 105},  {"anthai", 117},
    {"ANTURK", 213},    {"DBWINES0", 60},   {"BLROM800", 20},   {"SYDC437", 209},
    {"SYDC850", 208},   {"DBWINWE0", 64},
};

// The sort orders of character-mode Paradox, the ones a level-3 table can name by its code.
constexpr std::pair<std::uint8_t, std::string_view> kLevel3Orders[] = {
    {0x00, "ascii"}, {0xB7, "intl"}, {0x82, "nordan"}, {0xE6, "nordan40"}, {0xF0, "swedfin"},
};

bool InList(std::string_view name, std::initializer_list<std::string_view> names) {
  for (std::string_view n : names) {
    if (EqualsNoCase(name, n)) return true;
  }
  return false;
}

bool IsUpper(unsigned char c) { return c >= 'A' && c <= 'Z'; }
bool IsLower(unsigned char c) { return c >= 'a' && c <= 'z'; }
bool IsDigitChar(unsigned char c) { return c >= '0' && c <= '9'; }

// Only the text is folded to lower case, so a and b must be given in lower case. The bound i + 1 <
// size makes an empty or one-character text give false without reading past its end.
bool HasPair(std::string_view s, char a, char b) {
  for (std::size_t i = 0; i + 1 < s.size(); ++i) {
    if (std::tolower(static_cast<unsigned char>(s[i])) == a &&
        std::tolower(static_cast<unsigned char>(s[i + 1])) == b) {
      return true;
    }
  }
  return false;
}

}  // namespace

// The lookup works in this direction only, since codes repeat: BLLT1ES0 and BLLT1FR0 both give 39.
std::optional<std::uint8_t> SortOrderCode(std::string_view name) {
  for (const auto& [n, code] : kSortOrders) {
    if (EqualsNoCase(n, name)) return code;
  }
  return std::nullopt;
}

// Searches the short list because the full table can give several names for one code, such as
// ascii and DB857TR0 for 0.
std::string Level3SortOrderName(std::uint8_t code) {
  for (const auto& [c, name] : kLevel3Orders) {
    if (c == code) return std::string(name);
  }
  return {};
}

// The order of the tests matters: BLLT1DA0, BLLT1NO0 and BLLT1ES0 must be caught before the
// general BLLT1 test, which would also match them and drop their letter-pair rules. A name that no
// test matches falls to Never, so an unlisted sort order is refused rather than assumed to follow
// byte order.
KeyOrderGuard::KeyOrderGuard(std::string_view name) {
  if (InList(name, {"ascii", "DBWINUS0"})) {
    family_ = Family::Bytes;
  } else if (InList(name, {"intl", "swedfin", "nordan40", "iceland", "ANSIINTL", "ANSII850",
                           "ANSINOR4", "ANSISWFN", "slovene", "czech", "polish", "cyrr"})) {
    family_ = Family::Latin;
  } else if (EqualsNoCase(name, "ANSISPAN")) {
    family_ = Family::Spanish;
  } else if (InList(name, {"BLLT1DA0", "BLLT1NO0"})) {
    family_ = Family::BlltNordic;
  } else if (EqualsNoCase(name, "BLLT1ES0")) {
    family_ = Family::BlltSpanish;
  } else if (name.size() == 8 && EqualsNoCase(name.substr(0, 5), "BLLT1")) {
    family_ = Family::Bllt;
  } else {
    family_ = Family::Never;
  }
}

bool KeyOrderGuard::neverCertain() const { return family_ == Family::Never; }

// A refused key leaves the guard as it was, so the caller may go on with other keys.
bool KeyOrderGuard::Accept(std::string_view bytes) {
  switch (family_) {
    case Family::Bytes:
      return true;
    case Family::Never:
      return false;
    default:
      break;
  }
  // The flags are narrowed in copies and stored only at the end, because a key can still be
  // refused halfway through its bytes.
  bool upper = upperPossible_, lower = lowerPossible_;
  bool bllt = family_ == Family::Bllt || family_ == Family::BlltNordic ||
              family_ == Family::BlltSpanish;
  if (bllt) {
    // Digits and letters only, all letters of one case.
    for (unsigned char c : bytes) {
      if (IsDigitChar(c)) continue;
      if (IsUpper(c)) {
        lower = false;
      } else if (IsLower(c)) {
        upper = false;
      } else {
        return false;
      }
    }
    // A pair refuses the key in either case: "AAGE" passes the letter loop as all upper case, yet
    // fails here under BLLT1DA0.
    if (family_ == Family::BlltNordic && HasPair(bytes, 'a', 'a')) return false;
    if (family_ == Family::BlltSpanish && (HasPair(bytes, 'c', 'h') || HasPair(bytes, 'l', 'l'))) {
      return false;
    }
  } else {
    // Either every key in 0x20-0x60 or 0x7B-0x7E, or every key in 0x20-0x40 or 0x61-0x7E;
    // and no key ends in a space.
    if (!bytes.empty() && bytes.back() == ' ') return false;
    // With "Smith", 'S' (0x53) rules out the lower set and 'm' (0x6D) the upper one, so the key is
    // refused. "SMITH" clears only the lower flag, after which "smith" is refused too. "123" lies
    // in both sets and leaves both flags standing.
    for (unsigned char c : bytes) {
      if (c < 0x20 || c > 0x7E) return false;
      bool inUpperSet = c <= 0x60 || c >= 0x7B;
      bool inLowerSet = c <= 0x40 || c >= 0x61;
      upper = upper && inUpperSet;
      lower = lower && inLowerSet;
    }
    if (family_ == Family::Spanish && (HasPair(bytes, 'c', 'h') || HasPair(bytes, 'l', 'l'))) {
      return false;
    }
  }
  if (!upper && !lower) return false;
  upperPossible_ = upper;
  lowerPossible_ = lower;
  return true;
}

}  // namespace engine::paradox
