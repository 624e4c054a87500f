// The database list as a cursor, and the description of one alias.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>
#include <string>
#include <vector>

#include "engine/dbi.h"
#include "tests/engine/engine_fixture.h"

namespace engine {
namespace {

using DatabaseListTest = testing::EngineTest;

// The tests write aliases into a configuration and read them back through the Dbi calls, either as
// a list walked by a cursor or as one record asked for by name. ReadList opens a cursor, collects
// records until the first non-zero status and closes it; FieldText turns each fixed-width field
// into a string that can be compared. Tests that need aliases write them before their first engine
// call. The assertions on offsets stop the build if the record's layout shifts.
static_assert(offsetof(DBDesc, szName) == 0);
static_assert(offsetof(DBDesc, szText) == 32);
static_assert(offsetof(DBDesc, szPhyName) == 64);
// szPhyName starts at 64 and holds 261 bytes, so 64 + 261 = 325 leaves no padding before this
// field.
static_assert(offsetof(DBDesc, szDbType) == 325);

// Reads the whole list as the main window does: until the first non-zero status.
std::vector<DBDesc> ReadList(DBIResult* endStatus = nullptr) {
  hDBICur cur = 0;
  // gtest's ASSERT macros return without a value, so a helper that returns the records has to use
  // EXPECT and carry on. If a failed open leaves cur at 0, the first read is refused and the loop
  // still ends.
  EXPECT_EQ(DbiOpenDatabaseList(&cur), DBIERR_NONE);
  std::vector<DBDesc> records;
  DBIResult status;
  for (;;) {
    DBDesc desc;
    // The poison makes any byte the engine does not write show up as 0x5A, which the check for
    // zeros after the text relies on.
    std::memset(&desc, 0x5A, sizeof desc);
    status = DbiGetNextRecord(cur, dbiNOLOCK, &desc, nullptr);
    // Any failure ends the loop, not only the end of the list, and the buffer from that last call
    // is not kept. A test that must tell the two apart passes endStatus.
    if (status != DBIERR_NONE) break;
    records.push_back(desc);
  }
  if (endStatus) *endStatus = status;
  EXPECT_EQ(DbiCloseCursor(&cur), DBIERR_NONE);
  return records;
}

// The field up to its first zero byte; fails the test when the field has none.
std::string FieldText(const char* field, std::size_t width) {
  // The search stops at the field's width, so a missing zero is reported here instead of the text
  // running on into the next field.
  const void* zero = std::memchr(field, 0, width);
  EXPECT_NE(zero, nullptr) << "field not zero-terminated";
  return zero ? std::string(field, static_cast<const char*>(zero) - field) : std::string();
}

TEST_F(DatabaseListTest, ListsEveryAliasInFileOrderThenEndsWithEof) {
  WriteConfig(
      "[Alias DEMO]\nTYPE=STANDARD\nPATH=/dados/demo\n"
      "[Alias REMOTO]\nTYPE=INTRBASE\nSERVER NAME=host:/x.gdb\n"
      "[Alias Arquivo]\nTYPE=STANDARD\nPATH=/dados/arq/\n");
  DBIResult end = DBIERR_NONE;
  const std::vector<DBDesc> list = ReadList(&end);
  EXPECT_EQ(end, DBIERR_EOF);
  ASSERT_EQ(list.size(), 3u);
  const char* names[] = {"DEMO", "REMOTO", "Arquivo"};
  const char* types[] = {"STANDARD", "INTRBASE", "STANDARD"};
  // REMOTO has a SERVER NAME and no PATH, so its folder is empty. The slash that ends the third
  // path must come back as written.
  const char* folders[] = {"/dados/demo", "", "/dados/arq/"};
  for (std::size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(FieldText(list[i].szName, 32), names[i]);
    EXPECT_EQ(FieldText(list[i].szText, 32), "");
    EXPECT_EQ(FieldText(list[i].szPhyName, 261), folders[i]);
    EXPECT_EQ(FieldText(list[i].szDbType, 32), types[i]);
    // Every byte after the text is zero: nothing left over from the caller's buffer.
    for (std::size_t b = std::strlen(list[i].szPhyName); b < 261; ++b) {
      ASSERT_EQ(list[i].szPhyName[b], 0);
    }
  }
}

TEST_F(DatabaseListTest, AnAliasNameTooLongForTheRecordIsLeftOutAndSaidOnce) {
  const std::string longest(31, 'L');     // fits the 32-byte field with its zero
  const std::string tooLong = std::string(30, 'M') + "ÇÃO";  // 34 bytes; 'Ç' straddles byte 31
  WriteConfig("[Alias " + longest + "]\nTYPE=STANDARD\nPATH=/dados/l\n"
              "[Alias " + tooLong + "]\nTYPE=STANDARD\nPATH=/dados/m\n"
              "[Alias DEMO]\nTYPE=STANDARD\nPATH=/dados/demo\n");
  ::testing::internal::CaptureStderr();
  // Two full reads and one lookup by name all run while stderr is captured, giving the engine
  // three occasions to complain about the same alias. The message must still appear only once.
  const std::vector<DBDesc> first = ReadList();
  const std::vector<DBDesc> second = ReadList();
  DBDesc desc;
  const DBIResult unknown = DbiGetDatabaseDesc(tooLong.c_str(), &desc);
  const std::string said = ::testing::internal::GetCapturedStderr();

  // Both reads must agree: leaving an alias out neither ends the list nor disturbs the order of
  // the others.
  for (const auto* list : {&first, &second}) {
    ASSERT_EQ(list->size(), 2u);
    EXPECT_EQ(FieldText((*list)[0].szName, 32), longest);
    EXPECT_EQ(FieldText((*list)[1].szName, 32), "DEMO");
  }
  // 31 bytes and the zero fill the field exactly, so this alias can also be looked up by name.
  ASSERT_EQ(DbiGetDatabaseDesc(longest.c_str(), &desc), DBIERR_NONE);
  EXPECT_EQ(FieldText(desc.szPhyName, 261), "/dados/l");
  EXPECT_EQ(unknown, DBIERR_UNKNOWNDB);
  // Named once, whole, as not usable; the alias that fits is not mentioned.
  const std::size_t at = said.find("\"" + tooLong + "\"");
  ASSERT_NE(at, std::string::npos) << said;
  // at is the opening quote, so the second search starts at the closing quote and finds only a
  // further mention.
  EXPECT_EQ(said.find(tooLong, at + 1 + tooLong.size()), std::string::npos) << said;
  EXPECT_NE(said.find("não pode ser usado"), std::string::npos) << said;
  EXPECT_EQ(said.find(longest + "\""), std::string::npos) << said;
}

TEST_F(DatabaseListTest, EmptyConfigurationGivesAnEmptyList) {
  DBIResult end = DBIERR_NONE;
  EXPECT_TRUE(ReadList(&end).empty());
  // ReadList also returns nothing when its first read fails, so the status is what shows that the
  // list was really empty.
  EXPECT_EQ(end, DBIERR_EOF);
}

TEST_F(DatabaseListTest, CursorHandlesAreCheckedAndClosedOnce) {
  ConfigureAlias("DEMO", "/d");
  hDBICur a = 0, b = 0;
  ASSERT_EQ(DbiOpenDatabaseList(&a), DBIERR_NONE);
  ASSERT_EQ(DbiOpenDatabaseList(&b), DBIERR_NONE);
  // Zero is kept to mean no cursor: it is never a handle given out here, and closing sets the
  // caller's variable back to it.
  EXPECT_NE(a, 0u);
  EXPECT_NE(b, 0u);
  EXPECT_NE(a, b);
  DBDesc desc;
  // Two cursors read independently.
  EXPECT_EQ(DbiGetNextRecord(a, dbiNOLOCK, &desc, nullptr), DBIERR_NONE);
  // With one alias configured, the second read is already past the end. Reading again repeats
  // DBIERR_EOF, while b still stands before its first record.
  EXPECT_EQ(DbiGetNextRecord(a, dbiNOLOCK, &desc, nullptr), DBIERR_EOF);
  EXPECT_EQ(DbiGetNextRecord(a, dbiNOLOCK, &desc, nullptr), DBIERR_EOF);
  EXPECT_EQ(DbiGetNextRecord(b, dbiNOLOCK, &desc, nullptr), DBIERR_NONE);

  // Closing a zeroes it, so the old number is saved first to try it again as a stale handle.
  const hDBICur closed = a;
  EXPECT_EQ(DbiCloseCursor(&a), DBIERR_NONE);
  EXPECT_EQ(a, 0u);
  hDBICur again = closed;
  EXPECT_EQ(DbiCloseCursor(&again), DBIERR_INVALIDHNDL);
  EXPECT_EQ(DbiGetNextRecord(closed, dbiNOLOCK, &desc, nullptr), DBIERR_INVALIDHNDL);
  EXPECT_EQ(DbiGetNextRecord(0, dbiNOLOCK, &desc, nullptr), DBIERR_INVALIDHNDL);
  EXPECT_EQ(DbiGetNextRecord(0xFFFFFFFFu, dbiNOLOCK, &desc, nullptr), DBIERR_INVALIDHNDL);
  // A new cursor does not take the number just closed.
  hDBICur c = 0;
  ASSERT_EQ(DbiOpenDatabaseList(&c), DBIERR_NONE);
  // If the number were reused at once, a caller still holding the old handle would read from or
  // close someone else's cursor.
  EXPECT_NE(c, closed);
  EXPECT_EQ(DbiCloseCursor(&b), DBIERR_NONE);
  EXPECT_EQ(DbiCloseCursor(&c), DBIERR_NONE);
}

TEST_F(DatabaseListTest, ArgumentsTheListCannotTakeAreRefused) {
  ConfigureAlias("DEMO", "/d");
  hDBICur cur = 0;
  EXPECT_EQ(DbiOpenDatabaseList(nullptr), DBIERR_INVALIDPARAM);
  ASSERT_EQ(DbiOpenDatabaseList(&cur), DBIERR_NONE);
  DBDesc desc;
  char props[64];
  // Each of these three calls spoils one argument of a valid read: the lock mode, the record
  // pointer, then the last pointer, which must be null. The list has a single alias, so if any of
  // them moved the cursor the good read that follows would give DBIERR_EOF.
  EXPECT_EQ(DbiGetNextRecord(cur, 1, &desc, nullptr), DBIERR_INVALIDPARAM);
  EXPECT_EQ(DbiGetNextRecord(cur, dbiNOLOCK, nullptr, nullptr), DBIERR_INVALIDPARAM);
  EXPECT_EQ(DbiGetNextRecord(cur, dbiNOLOCK, &desc, props), DBIERR_INVALIDPARAM);
  // A refused call does not move the cursor.
  EXPECT_EQ(DbiGetNextRecord(cur, dbiNOLOCK, &desc, nullptr), DBIERR_NONE);
  EXPECT_EQ(DbiCloseCursor(nullptr), DBIERR_INVALIDPARAM);
  EXPECT_EQ(DbiCloseCursor(&cur), DBIERR_NONE);
}

TEST_F(DatabaseListTest, EngineThatCannotStartRefusesTheList) {
  // A directory standing at the configuration's path exists but cannot be read as a file. Both
  // calls below must then report DBIERR_CFGREAD, not an empty list or an unknown alias.
  std::filesystem::create_directories(cfgPath_);  // unreadable configuration
  hDBICur cur = 0;
  EXPECT_EQ(DbiOpenDatabaseList(&cur), DBIERR_CFGREAD);
  DBDesc desc;
  EXPECT_EQ(DbiGetDatabaseDesc("DEMO", &desc), DBIERR_CFGREAD);
}

TEST_F(DatabaseListTest, DescribesOneAliasFoundWithoutRegardToCase) {
  WriteConfig(
      "[Alias Vendas]\nTYPE=STANDARD\nPATH=C:\\DADOS\\\n"
      "[Alias DEMO]\nTYPE=STANDARD\nPATH=/dados/demo\n");
  for (const char* name : {"DEMO", "demo", "Demo"}) {
    DBDesc desc;
    std::memset(&desc, 0x5A, sizeof desc);
    ASSERT_EQ(DbiGetDatabaseDesc(name, &desc), DBIERR_NONE) << name;
    // The name comes back as the configuration spells it, not as the caller typed it.
    EXPECT_EQ(FieldText(desc.szName, 32), "DEMO");
    EXPECT_EQ(FieldText(desc.szPhyName, 261), "/dados/demo");
    EXPECT_EQ(FieldText(desc.szDbType, 32), "STANDARD");
  }
  DBDesc desc;
  ASSERT_EQ(DbiGetDatabaseDesc("vendas", &desc), DBIERR_NONE);
  EXPECT_EQ(FieldText(desc.szPhyName, 261), "C:\\DADOS\\");  // given as written, nothing trimmed
  EXPECT_EQ(DbiGetDatabaseDesc("NENHUM", &desc), DBIERR_UNKNOWNDB);
  // An empty name is a valid argument that matches no alias, unlike a null pointer, which is
  // refused as a parameter.
  EXPECT_EQ(DbiGetDatabaseDesc("", &desc), DBIERR_UNKNOWNDB);
  EXPECT_EQ(DbiGetDatabaseDesc(nullptr, &desc), DBIERR_INVALIDPARAM);
  EXPECT_EQ(DbiGetDatabaseDesc("DEMO", nullptr), DBIERR_INVALIDPARAM);
}

TEST_F(DatabaseListTest, AFolderTooLongForTheRecordIsNeverCutShort) {
  // The field has 261 bytes, one of them for the zero, so 260 characters is the longest folder it
  // can hold.
  const std::string fits = "/" + std::string(259, 'f');       // 260 characters
  const std::string tooLong = "/" + std::string(260, 'g');    // 261 characters
  WriteConfig("[Alias CABE]\nTYPE=STANDARD\nPATH=" + fits + "\n" +
              "[Alias LONGO]\nTYPE=STANDARD\nPATH=" + tooLong + "\n" +
              "[Alias DEPOIS]\nTYPE=STANDARD\nPATH=/d\n");
  DBDesc desc;
  ASSERT_EQ(DbiGetDatabaseDesc("CABE", &desc), DBIERR_NONE);
  EXPECT_EQ(FieldText(desc.szPhyName, 261), fits);
  // A shortened path could name a different folder, so the lookup fails outright instead of
  // returning a part of it.
  EXPECT_EQ(DbiGetDatabaseDesc("LONGO", &desc), DBIERR_NAMETOOLONG);

  // In the list the alias still appears, with its folder left empty, and the list goes on.
  const std::vector<DBDesc> list = ReadList();
  ASSERT_EQ(list.size(), 3u);
  EXPECT_EQ(FieldText(list[0].szPhyName, 261), fits);
  EXPECT_EQ(FieldText(list[1].szName, 32), "LONGO");
  // The list has no status of its own for a single record, so an empty folder is the sign that the
  // path did not fit.
  EXPECT_EQ(FieldText(list[1].szPhyName, 261), "");
  EXPECT_EQ(FieldText(list[2].szName, 32), "DEPOIS");
}

TEST_F(DatabaseListTest, LongTypesAreCutToTheirField) {
  // A name too long for its field leaves the alias out (above); a type is only shown.
  const std::string longType = std::string(40, 'T');
  WriteConfig("[Alias CURTO]\nTYPE=" + longType + "\nPATH=/d\n");
  const std::vector<DBDesc> list = ReadList();
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(FieldText(list[0].szName, 32), "CURTO");
  // Of the 40 letters, 31 are kept and the last byte of the 32 holds the zero.
  EXPECT_EQ(FieldText(list[0].szDbType, 32), std::string(31, 'T'));
}

}  // namespace
}  // namespace engine
