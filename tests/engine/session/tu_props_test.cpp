// The ten table properties, read from tables made by our own writer.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/dbi.h"
#include "engine/paradox/table_writer.h"
#include "tests/engine/engine_fixture.h"

namespace engine {
namespace {

using paradox::FieldType;
using paradox::MakeField;
using paradox::TableSpec;
using paradox::Value;
using testing::WriteFile;

void MakeTable(const std::string& path, const TableSpec& spec, int records) {
  paradox::TableWriter writer;
  ASSERT_EQ(writer.Create(path, spec), DBIERR_NONE) << path;
  for (int i = 0; i < records; ++i) {
    std::vector<Value> row;
    for (const paradox::FieldDef& f : spec.fields) {
      switch (f.type) {
        case FieldType::Alpha: row.push_back(Value::Bytes("K" + std::to_string(1000 + i))); break;
        case FieldType::Number:
        case FieldType::Money: row.push_back(Value::Double(i * 1.5)); break;
        case FieldType::Memo: row.push_back(Value::Bytes("nota " + std::to_string(i))); break;
        case FieldType::Logical: row.push_back(Value::Bool(i % 2 == 0)); break;
        case FieldType::Bcd:
          row.push_back(Value::Bytes(std::to_string(i) + "." + std::string(f.size, '5')));
          break;
        default: row.push_back(Value::Int(i + 1)); break;
      }
    }
    ASSERT_EQ(writer.Append(row), DBIERR_NONE) << path;
  }
  ASSERT_EQ(writer.Finish(), DBIERR_NONE) << path;
}

void Patch(const std::string& path, std::size_t offset, const std::vector<std::uint8_t>& bytes) {
  std::fstream f(path, std::ios::binary | std::ios::in | std::ios::out);
  ASSERT_TRUE(f.good()) << path;
  f.seekp(static_cast<std::streamoff>(offset));
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(f.good()) << path;
}

class TablePropsTest : public testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    ASSERT_EQ(TUInit(&session_), DBIERR_NONE);
  }
  void TearDown() override {
    EXPECT_EQ(TUExit(session_), DBIERR_NONE);
    EngineTest::TearDown();
  }
  DBIResult Props(const std::string& location) {
    std::memset(&props_, 0xAB, sizeof props_);
    return TUFillCURProps(session_, location.c_str(), &props_);
  }
  // A keyed level-7 table: a 10-byte alpha key, a long and a number.
  std::string KeyedTable(const std::string& name) {
    TableSpec spec;
    spec.level = 7;
    spec.keyFieldCount = 1;
    spec.fields = {MakeField("Codigo", FieldType::Alpha, 10), MakeField("Qtd", FieldType::Long),
                   MakeField("Valor", FieldType::Number)};
    const std::string path = tmp_ / name;
    MakeTable(path, spec, 5);
    return path;
  }

  hTUSes session_ = 0;
  CURProps props_;  // packed: read its fields by value (unsigned{...}), never by reference
};

TEST_F(TablePropsTest, EachLevelShowsItsHeaderProperties) {
  struct Case {
    const char* name;
    int level;
    unsigned blockKB;
    std::uint16_t codePage;
    unsigned keyFields;
    std::vector<paradox::FieldDef> fields;
    std::uint16_t recordSize;  // the physical record: the sum of the field widths
    std::uint16_t expectedCodePage;
    std::uint16_t indexes;
  };
  const Case cases[] = {
      {"NIVEL3.DB", 3, 1, 1252, 0,
       {MakeField("Nome", FieldType::Alpha, 20), MakeField("Qtd", FieldType::Short),
        MakeField("Preco", FieldType::Money), MakeField("Data", FieldType::Date)},
       20 + 2 + 8 + 4, 0, 0},
      {"NIVEL4.DB", 4, 2, 850, 1,
       {MakeField("Num", FieldType::Short), MakeField("Obs", FieldType::Memo, 15),
        MakeField("Valor", FieldType::Number)},
       2 + 15 + 8, 850, 1},
      {"NIVEL5.DB", 5, 4, 1252, 2,
       {MakeField("Ano", FieldType::Short), MakeField("Seq", FieldType::Long),
        MakeField("Hora", FieldType::Time), MakeField("Ok", FieldType::Logical),
        MakeField("Total", FieldType::Bcd, 2)},
       2 + 4 + 4 + 1 + 17, 1252, 1},
      {"NIVEL7.DB", 7, 16, 1252, 0,
       {MakeField("Id", FieldType::AutoInc), MakeField("Texto", FieldType::Alpha, 255)},
       4 + 255, 1252, 0},
  };
  for (const Case& c : cases) {
    TableSpec spec;
    spec.level = c.level;
    spec.blockSizeKB = c.blockKB;
    spec.codePage = c.codePage;
    spec.keyFieldCount = c.keyFields;
    spec.fields = c.fields;
    const std::string path = tmp_ / c.name;
    MakeTable(path, spec, 3);
    // Known values in the restructure counter (0x2E) and the auxiliary password count (0x3D).
    Patch(path, 0x2E, {231});
    Patch(path, 0x3D, {2});

    ASSERT_EQ(Props(path), DBIERR_NONE) << c.name;
    EXPECT_EQ(unsigned{props_.iFields}, c.fields.size()) << c.name;
    EXPECT_EQ(unsigned{props_.iRecBufSize}, c.recordSize) << c.name;
    EXPECT_EQ(unsigned{props_.iIndexes}, c.indexes) << c.name;
    EXPECT_EQ(unsigned{props_.iValChecks}, 0) << c.name;
    EXPECT_EQ(unsigned{props_.iRefIntChecks}, 0) << c.name;
    EXPECT_EQ(unsigned{props_.iRestrVersion}, 231) << c.name;
    EXPECT_EQ(unsigned{props_.iPasswords}, 2) << c.name;
    EXPECT_EQ(unsigned{props_.iCodePage}, c.expectedCodePage) << c.name;
    EXPECT_EQ(unsigned{props_.iBlockSize}, c.blockKB * 1024) << c.name;
    EXPECT_EQ(unsigned{props_.iTblLevel}, c.level) << c.name;
    EXPECT_STREQ(props_.szName, path.c_str()) << c.name;
    EXPECT_STREQ(props_.szTableType, "PARADOX") << c.name;
    EXPECT_EQ(props_.bProtected, 0) << c.name;
  }
}

TEST_F(TablePropsTest, IndexesCountThePrimaryKeyAndEachSecondaryIndexWithItsPartner) {
  const std::string keyed = KeyedTable("ITENS.DB");
  ASSERT_TRUE(std::filesystem::exists(tmp_ / "ITENS.PX"));
  ASSERT_EQ(Props(keyed), DBIERR_NONE);
  EXPECT_EQ(unsigned{props_.iIndexes}, 1);

  // The writer makes no secondary indexes yet: their files are faked by name only, which is
  // all the count looks at. Partners are found without regard to case; a file without its
  // partner is no index.
  for (const char* name : {"ITENS.X02", "ITENS.Y02", "ITENS.XG0", "itens.yg0", "ITENS.X03",
                           "ITENS.YG1", "ITENS.TV"}) {
    WriteFile(tmp_ / name, "");
  }
  ASSERT_EQ(Props(keyed), DBIERR_NONE);
  EXPECT_EQ(unsigned{props_.iIndexes}, 3);

  // A keyed table still has its primary index when the .PX is missing (a rebuild makes it).
  std::filesystem::remove(tmp_ / "ITENS.PX");
  ASSERT_EQ(Props(keyed), DBIERR_NONE);
  EXPECT_EQ(unsigned{props_.iIndexes}, 3);
}

TEST_F(TablePropsTest, ValidityAndReferentialChecksComeFromTheValFile) {
  const std::string path = KeyedTable("CONTAS.DB");
  const std::string val = tmp_ / "contas.val";  // found without regard to case

  // The header's count of fields with validity checks; no integrity section.
  std::string header(0x35, '\0');
  header[0x01] = 12;  // the table's version byte
  header[0x02] = 4;
  WriteFile(val, header);
  ASSERT_EQ(Props(path), DBIERR_NONE);
  EXPECT_EQ(unsigned{props_.iValChecks}, 4);
  EXPECT_EQ(unsigned{props_.iRefIntChecks}, 0);

  // The table as the child of two links.
  std::string child = header;
  child[0x0D] = 0x35;
  child += std::string("\x02\x00", 2) + std::string(2 * 0x1E0, '\0');
  WriteFile(val, child);
  ASSERT_EQ(Props(path), DBIERR_NONE);
  EXPECT_EQ(unsigned{props_.iValChecks}, 4);
  EXPECT_EQ(unsigned{props_.iRefIntChecks}, 2);

  // The table as the parent of three dependent tables.
  std::string parent = header;
  parent[0x0D] = 0x35;
  std::string section(0xBA + 2, '\0');
  section[0xBA] = 3;
  parent += section + std::string(3 * 0x12A, '\0');
  WriteFile(val, parent);
  ASSERT_EQ(Props(path), DBIERR_NONE);
  EXPECT_EQ(unsigned{props_.iRefIntChecks}, 3);

  // The older layout of level-3.0 tables holds 1 where the newer copies the version byte, and
  // its word at 0x0D is no offset: no links, the checks still counted.
  std::string older = header;
  older[0x01] = 1;
  older[0x0D] = 0x05;
  older[0x0E] = 0x6A;
  older[0x0F] = static_cast<char>(0xFC);
  older[0x10] = 0x2A;
  WriteFile(val, older + std::string(400, '\0'));
  ASSERT_EQ(Props(path), DBIERR_NONE);
  EXPECT_EQ(unsigned{props_.iValChecks}, 4);
  EXPECT_EQ(unsigned{props_.iRefIntChecks}, 0);

  // A .VAL that cannot be read (its integrity section lies past its end; a file shorter than
  // a header) never hides the table's properties; it counts no links.
  std::string damaged = header;
  damaged[0x0D] = 0x7F;
  WriteFile(val, damaged);
  ASSERT_EQ(Props(path), DBIERR_NONE);
  EXPECT_EQ(unsigned{props_.iRefIntChecks}, 0);
  EXPECT_EQ(unsigned{props_.iFields}, 3);
  WriteFile(val, "short");
  ASSERT_EQ(Props(path), DBIERR_NONE);
  EXPECT_EQ(unsigned{props_.iValChecks}, 0);
  EXPECT_EQ(unsigned{props_.iFields}, 3);
}

TEST_F(TablePropsTest, ATableWhoseLastBlockIsCutShortStillShowsItsProperties) {
  // Enough records for several 2 KB blocks; then the file loses the second half of its last one.
  TableSpec spec;
  spec.level = 7;
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Codigo", FieldType::Alpha, 10), MakeField("Qtd", FieldType::Long)};
  const std::string path = tmp_ / "CORTADA.DB";
  MakeTable(path, spec, 500);
  const auto size = std::filesystem::file_size(path);
  std::filesystem::resize_file(path, size - 1024);
  ASSERT_EQ(Props(path), DBIERR_NONE);
  EXPECT_EQ(unsigned{props_.iFields}, 2);
  EXPECT_EQ(unsigned{props_.iRecBufSize}, 14);
  EXPECT_EQ(unsigned{props_.iTblLevel}, 7);

  // A header that is not whole is no table to show.
  std::filesystem::resize_file(path, 0x100);
  EXPECT_EQ(Props(path), DBIERR_TRUNCATED);
}

TEST_F(TablePropsTest, ProtectedTableStillShowsItsHeaderProperties) {
  const std::string level7 = KeyedTable("SENHA.DB");
  Patch(level7, 0x25, {0x00, 0xFF, 0x00, 0xFF});  // the level-4+ marker
  Patch(level7, 0x5C, {0x9A, 0xE0, 0x25, 0x0A});  // a password checksum
  Patch(level7, 0x3D, {1});
  ASSERT_EQ(Props(level7), DBIERR_NONE);
  EXPECT_EQ(props_.bProtected, 1);
  EXPECT_EQ(unsigned{props_.iFields}, 3);
  EXPECT_EQ(unsigned{props_.iRecBufSize}, 10 + 4 + 8);
  EXPECT_EQ(unsigned{props_.iPasswords}, 1);
  EXPECT_EQ(unsigned{props_.iTblLevel}, 7);

  TableSpec spec;
  spec.level = 3;
  spec.fields = {MakeField("Nome", FieldType::Alpha, 12)};
  const std::string level3 = tmp_ / "ANTIGA.DB";
  MakeTable(level3, spec, 2);
  Patch(level3, 0x25, {0x9A, 0xE0, 0x25, 0x0A});
  ASSERT_EQ(Props(level3), DBIERR_NONE);
  EXPECT_EQ(props_.bProtected, 1);
  EXPECT_EQ(unsigned{props_.iTblLevel}, 3);
  EXPECT_EQ(unsigned{props_.iRecBufSize}, 12);
}

TEST_F(TablePropsTest, TablesThatCannotBeReadGiveAStatusAndLeaveTheRecordAlone) {
  const std::string keyed = KeyedTable("BOA.DB");
  WriteFile(tmp_ / "VAZIA.DB", "");
  WriteFile(tmp_ / "LIXO.DB", std::string(4096, '\x7E'));
  std::filesystem::create_directories(tmp_ / "PASTA.DB");
  const std::string cases[] = {tmp_ / "FALTA.DB", tmp_ / "VAZIA.DB", tmp_ / "LIXO.DB",
                               tmp_ / "PASTA.DB", tmp_ / "BOA.PX", ""};
  for (const std::string& location : cases) {
    EXPECT_NE(Props(location), DBIERR_NONE) << location;
    for (std::size_t i = 0; i < sizeof props_; ++i) {
      ASSERT_EQ(reinterpret_cast<const std::uint8_t*>(&props_)[i], 0xAB) << location;
    }
  }
  EXPECT_EQ(Props(tmp_ / "FALTA.DB"), DBIERR_NOSUCHTABLE);
  EXPECT_EQ(Props(tmp_ / "BOA.PX"), DBIERR_NOTPARADOX);  // an index, not a table
  // A header cut short of its own size.
  std::filesystem::resize_file(keyed, 0x40);
  EXPECT_NE(Props(keyed), DBIERR_NONE);
}

TEST_F(TablePropsTest, NullArgumentsAndUnknownSessionsAreRefused) {
  const std::string path = KeyedTable("T.DB");
  EXPECT_EQ(TUFillCURProps(session_, nullptr, &props_), DBIERR_INVALIDPARAM);
  EXPECT_EQ(TUFillCURProps(session_, path.c_str(), nullptr), DBIERR_INVALIDPARAM);
  EXPECT_EQ(TUFillCURProps(static_cast<hTUSes>(session_ + 1), path.c_str(), &props_),
            DBIERR_INVALIDHNDL);
}

TEST_F(TablePropsTest, LocationLongerThanTheNameFieldStillGivesTheProperties) {
  std::filesystem::path dir = tmp_.path();
  while (dir.string().size() <= 300) dir /= std::string(60, 'p');
  std::filesystem::create_directories(dir);
  TableSpec spec;
  spec.level = 5;
  spec.fields = {MakeField("A", FieldType::Long)};
  const std::string path = (dir / "FUNDO.DB").string();
  MakeTable(path, spec, 1);
  ASSERT_EQ(Props(path), DBIERR_NONE);
  EXPECT_EQ(unsigned{props_.iFields}, 1);
  EXPECT_EQ(unsigned{props_.iTblLevel}, 5);
  EXPECT_STREQ(props_.szName, "");  // not cut short into another path
}

}  // namespace
}  // namespace engine
