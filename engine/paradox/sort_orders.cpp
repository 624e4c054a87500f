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

// Sort-order names, the code each puts in the header and the code page its text is usually in
// (0: none recorded). ascii is found with 437 and 850; 437, the character-mode default, is the
// one a level-3 table is read in.
struct SortOrder {
  std::string_view name;
  std::uint8_t code;
  std::uint16_t codePage;
};
constexpr SortOrder kSortOrders[] = {
    {"ascii", 0, 437},        {"DBWINUS0", 76, 1252},   {"BLLT1DA0", 20, 1252},
    {"BLLT1DE0", 24, 1252},   {"BLLT1UK0", 47, 1252},   {"BLLT1US0", 55, 1252},
    {"BLLT1ES0", 39, 1252},   {"BLLT1FI0", 30, 1252},   {"BLLT1FR0", 39, 1252},
    {"BLLT1CA0", 19, 1252},   {"BLLT1IS0", 43, 1252},   {"BLLT1IT0", 44, 1252},
    {"BLLT1NL0", 41, 1252},   {"BLLT1NO0", 44, 1252},   {"BLLT1PT0", 51, 1252},
    {"BLLT1SV0", 56, 1252},   {"DB852CZ0", 242, 852},   {"DB867CZ0", 248, 867},
    {"DB865DA0", 222, 865},   {"DB437DE0", 221, 437},   {"DB850DE0", 220, 850},
    {"db437gr0", 109, 737},   {"DB437UK0", 244, 437},   {"DB850UK0", 243, 850},
    {"DB437US0", 252, 437},   {"DB850US0", 251, 850},   {"DB437ES1", 237, 437},
    {"DB850ES0", 235, 850},   {"DB437FI0", 227, 437},   {"DB437FR0", 236, 437},
    {"DB850FR0", 235, 850},   {"DB850CF0", 220, 850},   {"DB863CF1", 225, 863},
    {"db852hdc", 148, 852},   {"DB437IT0", 241, 437},   {"DB850IT1", 241, 850},
    {"DB437NL0", 238, 437},   {"DB850NL0", 237, 850},   {"DB865NO0", 246, 865},
    {"db852po0", 116, 852},   {"DB850PT0", 247, 850},   {"DB860PT0", 248, 860},
    {"db866ru0", 129, 866},   {"db852sl0", 116, 852},   {"DB437SV0", 253, 437},
    {"DB850SV1", 253, 850},   {"db437th0", 112, 437},   {"DB857TR0", 0, 857},
    {"dbHebrew", 35, 862},    {"ORAWE850", 27, 850},    {"ANHEBREW", 76, 1255},
    {"cyrr", 192, 866},       {"czech", 13, 852},       {"cskamen", 226, 867},
    {"SPANISH", 22, 437},     {"grcp437", 74, 737},     {"hebrew", 125, 862},
    {"hun852dc", 177, 852},   {"intl", 183, 437},       {"intl850", 84, 850},
    {"iceland", 208, 861},    {"nordan", 130, 865},     {"nordan40", 230, 865},
    {"polish", 143, 852},     {"slovene", 252, 852},    {"swedfin", 240, 437},
    {"thai", 166, 437},       {"turk", 198, 857},       {"ancyrr", 143, 1251},
    {"anczech", 220, 1250},   {"angreek1", 14, 1253},   {"anhundc", 225, 1250},
    {"ANSIINTL", 98, 1252},   {"ANSII850", 17, 1252},   {"ANSINOR4", 78, 1252},
    {"anpolish", 94, 1250},   {"ansislov", 111, 1250},  {"ANSISPAN", 93, 1252},
    {"ANSISWFN", 105, 1252},  {"anthai", 117, 1252},    {"ANTURK", 213, 1254},
    {"DBWINES0", 60, 1252},   {"BLROM800", 20, 0},      {"SYDC437", 209, 437},
    {"SYDC850", 208, 850},    {"DBWINWE0", 64, 1252},
};

// The sort orders of character-mode Paradox, the only ones a level-3 table can name, by the
// code that is all such a table records. Their codes differ from one another, though several
// Windows orders share them.
constexpr std::string_view kCharacterModeOrders[] = {
    "ascii", "cyrr",   "czech",    "cskamen", "SPANISH", "grcp437", "hebrew",  "hun852dc", "intl",
    "intl850", "iceland", "nordan", "nordan40", "polish", "slovene", "swedfin", "thai",    "turk",
};

const SortOrder* Find(std::string_view name) {
  for (const SortOrder& s : kSortOrders) {
    if (EqualsNoCase(s.name, name)) return &s;
  }
  return nullptr;
}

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

std::optional<std::uint8_t> SortOrderCode(std::string_view name) {
  if (const SortOrder* s = Find(name)) return s->code;
  return std::nullopt;
}

std::uint16_t UsualCodePage(std::string_view name) {
  const SortOrder* s = Find(name);
  return s ? s->codePage : 0;
}

std::string Level3SortOrderName(std::uint8_t code) {
  for (std::string_view name : kCharacterModeOrders) {
    if (Find(name)->code == code) return std::string(name);
  }
  return {};
}

KeyOrderGuard::KeyOrderGuard(std::string_view name, bool caseInsensitive)
    : caseInsensitive_(caseInsensitive) {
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

bool KeyOrderGuard::Accept(std::string_view bytes) {
  bool upper = upperPossible_, lower = lowerPossible_;
  if (!Fits(bytes, caseInsensitive_, upper, lower)) return false;
  upperPossible_ = upper;
  lowerPossible_ = lower;
  return true;
}

bool KeyOrderGuard::Fits(std::string_view bytes, bool folded, bool& upper, bool& lower) const {
  switch (family_) {
    case Family::Bytes:
      if (!folded) return true;
      break;
    case Family::Never:
      return false;
    default:
      break;
  }
  const bool bllt = family_ == Family::Bllt || family_ == Family::BlltNordic ||
                    family_ == Family::BlltSpanish;
  if (bllt) {
    // Digits and letters only, all letters of one case; folding keeps their order.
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
    if (family_ == Family::BlltNordic && HasPair(bytes, 'a', 'a')) return false;
    if (family_ == Family::BlltSpanish && (HasPair(bytes, 'c', 'h') || HasPair(bytes, 'l', 'l'))) {
      return false;
    }
  } else {
    // Either every key in 0x20-0x60 or 0x7B-0x7E, or every key in 0x20-0x40 or 0x61-0x7E;
    // and no key ends in a space (plain byte order has no such rule). Folded keys leave out
    // 0x5B-0x60 too: they fall between the capitals and the small letters, so their place
    // depends on which way the folding goes.
    if (family_ != Family::Bytes && !bytes.empty() && bytes.back() == ' ') return false;
    for (unsigned char c : bytes) {
      if (c < 0x20 || c > 0x7E) return false;
      const bool inUpperSet = c <= (folded ? 0x5A : 0x60) || c >= 0x7B;
      const bool inLowerSet = c <= 0x40 || c >= 0x61;
      upper = upper && inUpperSet;
      lower = lower && inLowerSet;
    }
    if (family_ == Family::Spanish && (HasPair(bytes, 'c', 'h') || HasPair(bytes, 'l', 'l'))) {
      return false;
    }
  }
  return upper || lower;
}

}  // namespace engine::paradox
