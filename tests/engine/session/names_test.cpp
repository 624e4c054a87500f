// Name matching and fixed-width record fields.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/session/names.h"

namespace engine {
namespace {

// The tests check the text helpers behind name matching and fixed-width fields: wildcard patterns,
// copying into a field, and comparison without regard to case. The first two run through tables of
// cases and print the failing case, so a new edge case needs only a new row.
TEST(MatchesPatternTest, StarAndQuestionMarkWithoutRegardToCase) {
  struct Case {
    const char* text;
    const char* pattern;
    bool matches;
  } cases[] = {
      {"CLIENTES.DB", "*", true},
      {"CLIENTES.DB", "*.*", true},
      {"CLIENTES", "*.*", false},
      {"", "*", true},
      {"", "", true},
      {"A", "", false},
      {"clientes.db", "CLIENTES.DB", true},
      {"CLIENTES.DB", "c*s.d?", true},
      {"CLIENTES.DB", "c*s.d", false},
      {"ABC", "a?c", true},
      {"AC", "a?c", false},
      {"AÇÃO", "A??O", true},  // "?" is one character, not one byte
      {"AÇÃO", "A???O", false},
      {"AÇÃO", "aÇÃo", true},
      {"aaaaaaaaaaaaaaaaaaaaaaab", "*a*a*a*a*b", true},
      {"aaaaaaaaaaaaaaaaaaaaaaaa", "*a*a*a*a*b", false},
      {"X.DB", "**.DB", true},
      {"MISSISSIPPI", "M*SS*PI", true},
      {"MISSISSIPPI", "M*SS*PX", false},
  };
  // In "M*SS*PI" the first star takes "I" and the second "ISSIP", which leaves "PI" for the end.
  // The rows of repeated letters offer many ways to share the text among the stars, and the one
  // without a final "b" must still come out false.
  for (const Case& c : cases) {
    EXPECT_EQ(MatchesPattern(c.text, c.pattern), c.matches)
        << "\"" << c.text << "\" against \"" << c.pattern << "\"";
  }
}

TEST(CopyToFieldTest, AlwaysTerminatedAndCutAtACharacterBoundary) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string expected;
  } cases[] = {
      {"DEMO", 32, "DEMO"},
      {std::string(31, 'x'), 32, std::string(31, 'x')},
      {std::string(32, 'x'), 32, std::string(31, 'x')},
      {"ABÇ", 4, "AB"},   // Ç is two bytes and would leave no room for the zero
      {"ABÇ", 5, "ABÇ"},
      {"Ç", 2, ""},
      {"", 1, ""},
  };
  for (const Case& c : cases) {
    char field[64];
    // The filler shows both a tail that was not zeroed and a write past the width. Widths must
    // stay below 64 so that field[c.width] exists.
    std::memset(field, 'Z', sizeof field);
    CopyToField(field, c.width, c.text);
    EXPECT_EQ(std::string(field), c.expected) << c.text << " in " << c.width;
    // The whole rest of the field must be zero, not just one terminator: "DEMO" in 32 bytes leaves
    // 28 zeros.
    for (std::size_t i = c.expected.size(); i < c.width; ++i) ASSERT_EQ(field[i], 0);
    EXPECT_EQ(field[c.width], 'Z') << "wrote past the field";
  }
}

TEST(SameTextTest, FoldsAsciiLettersOnly) {
  EXPECT_TRUE(SameText("Demo", "dEMO"));
  EXPECT_FALSE(SameText("Demo", "Demo "));
  EXPECT_FALSE(SameText("[", "{"));  // 0x5B and 0x7B differ by the case bit but are not letters
  EXPECT_TRUE(StartsWithText("Alias DEMO", "ALIAS "));
  // The text is shorter than the prefix, so it cannot match even though its letters agree.
  EXPECT_FALSE(StartsWithText("Alia", "ALIAS "));
}

}  // namespace
}  // namespace engine
