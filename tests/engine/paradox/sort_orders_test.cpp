// Sort orders: the names a level-3 table's code stands for, the code page text under each is
// read in, and where byte order of keys is certain for case-insensitive indexes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/paradox/sort_orders.h"

namespace engine::paradox {
namespace {

TEST(SortOrders, ALevel3CodeNamesItsCharacterModeOrder) {
  struct Case {
    std::uint8_t code;
    const char* name;
    std::uint16_t codePage;
  };
  // 0xC0 is the Cyrillic order; 0xFC (slovene) and 0xD0 (iceland) are also the codes of
  // Windows orders, which a level-3 table cannot have.
  for (const Case& c : std::vector<Case>{{0x00, "ascii", 437},  {0xC0, "cyrr", 866},
                                         {0xB7, "intl", 437},   {0x82, "nordan", 865},
                                         {0xFC, "slovene", 852}, {0xD0, "iceland", 861},
                                         {0x8F, "polish", 852},  {0xC6, "turk", 857}}) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Level3SortOrderName(c.code), c.name);
    EXPECT_EQ(UsualCodePage(c.name), c.codePage);
  }
  EXPECT_EQ(Level3SortOrderName(0x99), "");
  EXPECT_EQ(UsualCodePage("china"), 0);
  EXPECT_FALSE(SortOrderCode("china"));
  EXPECT_EQ(SortOrderCode("DBWINWE0"), 64);
  EXPECT_EQ(UsualCodePage("ancyrr"), 1251);
}

TEST(SortOrders, CaseInsensitiveKeysAreCertainWhereTheirFoldingIs) {
  struct Case {
    const char* sortOrder;
    std::vector<std::string> keys;
    std::size_t refusedAt;  // index of the first key refused; keys.size() if none
  };
  const std::vector<Case> cases = {
      {"DBWINUS0", {"ABC", "X-1", "Z9 "}, 3},   // capitals, digits and signs below 0x5B
      {"ascii", {"abc", "x{1}"}, 2},             // small letters and the signs above them
      {"ascii", {"ABC", "abc"}, 1},              // both cases: folding decides
      {"DBWINUS0", {"A_B"}, 0},                  // 0x5F lies between the two cases
      {"ANSII850", {"SAO PAULO", "RIO"}, 2},
      {"ANSII850", {"RIO "}, 0},                 // ends in a space, as without folding
      {"ascii", {"\xC9"}, 0},                    // past ASCII: its folding is not known
      {"BLLT1PT0", {"ABC1", "XYZ"}, 2},
      {"DBWINWE0", {"ABC"}, 0},                  // nothing is certain under this order
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sortOrder) + " " + std::to_string(c.refusedAt));
    KeyOrderGuard guard(c.sortOrder, true);
    std::size_t refused = c.keys.size();
    for (std::size_t i = 0; i < c.keys.size() && refused == c.keys.size(); ++i) {
      if (!guard.Accept(c.keys[i])) refused = i;
    }
    EXPECT_EQ(refused, c.refusedAt);
  }
  // Case-sensitive, the same mixed keys stay certain under ascii.
  KeyOrderGuard sensitive("ascii");
  EXPECT_TRUE(sensitive.Accept("ABC"));
  EXPECT_TRUE(sensitive.Accept("abc"));
  EXPECT_TRUE(sensitive.Accept("A_B"));
}

}  // namespace
}  // namespace engine::paradox
