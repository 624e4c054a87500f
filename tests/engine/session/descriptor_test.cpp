// The rebuild descriptor's counts and blocks, filled from tables made by our writer.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/session/tu_descriptor.h"
#include "tests/engine/verify_fixture.h"
#include "tests/engine/verify_secondary.h"

namespace engine::testing {
namespace {

// Each test makes a table on disk, asks the engine for its seven counts, allocates blocks to match
// and lets the engine fill them. The order is Count, then Size, then TUFillCRTblDesc, because Size
// sets the descriptor's counts and pointers from what Count returned. The position in v is also
// the block's position in blocks_. The failure tests change a count, a pointer or the table file
// between those steps.
struct Counts {
  std::uint16_t v[7];
};

// desc_ holds raw pointers into blocks_, so the vectors must not be resized after Size except by
// calling Size again, which renews both.
class DescriptorTest : public TableUtilityTest {
 protected:
  DBIResult Count(const fs::path& db, Counts& c) {
    // A count the engine fails to write stays at 0xABAB, or 43947, and cannot pass for a correct
    // zero.
    std::memset(&c, 0xAB, sizeof c);
    return TUGetCRTblDescCount(session_, db.c_str(), &c.v[0], &c.v[1], &c.v[2], &c.v[3], &c.v[4],
                               &c.v[5], &c.v[6]);
  }
  // Sizes the blocks from the counts as the main window does, poisoned so that what the fill
  // leaves alone shows.
  void Size(const Counts& c) {
    std::memset(&desc_, 0, sizeof desc_);
    // The order must match v. The sixth block reuses the field descriptor's size because the
    // optional parameters are described by field descriptors too.
    const std::size_t sizes[] = {kFLDDescSize, kIDXDescSize, kSECDescSize, kVCHKDescSize,
                                 kRINTDescSize, kFLDDescSize, kOptDataUnitSize};
    // The extra byte is a guard: four fields give 4 * kFLDDescSize + 1 bytes, and the last must
    // still be 0xAB after the fill.
    for (int i = 0; i < 7; ++i) blocks_[i].assign(c.v[i] * sizes[i] + 1, 0xAB);
    // A zero count must give a null pointer, although the vector behind it is never empty because
    // of its guard byte.
    auto ptr = [&](int i) -> void* { return c.v[i] ? blocks_[i].data() : nullptr; };
    desc_.iFldCount = c.v[0];
    desc_.pfldDesc = ptr(0);
    desc_.iIdxCount = c.v[1];
    desc_.pidxDesc = ptr(1);
    desc_.iSecRecCount = c.v[2];
    desc_.psecDesc = ptr(2);
    desc_.iValChkCount = c.v[3];
    desc_.pvchkDesc = ptr(3);
    desc_.iRintCount = c.v[4];
    desc_.printDesc = ptr(4);
    desc_.iOptParams = c.v[5];
    desc_.pfldOptParams = ptr(5);
    // v[6] only sizes this block; unlike the others, its count is not passed on in desc_.
    desc_.pOptData = ptr(6);
  }
  // Nothing checks i, so it must stay below the count given to the last Size; the same holds for
  // Index.
  const FLDDesc& Field(int i) const { return reinterpret_cast<const FLDDesc*>(blocks_[0].data())[i]; }
  const IDXDesc& Index(int i) const { return reinterpret_cast<const IDXDesc*>(blocks_[1].data())[i]; }

  CRTblDesc desc_;
  std::vector<std::uint8_t> blocks_[7];
};

TEST_F(DescriptorTest, CountsAndFillsAKeyedTable) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db, 30);
  Counts c;
  ASSERT_EQ(Count(db, c), DBIERR_NONE);
  const std::uint16_t want[7] = {4, 1, 0, 0, 0, 0, 0};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(+c.v[i], want[i]) << i;
  Size(c);
  ASSERT_EQ(TUFillCRTblDesc(session_, &desc_, db.c_str(), 0), DBIERR_NONE);

  struct FieldWant {
    const char* name;
    // Each offset is the sum of the lengths before it: 0, 10, 10 + 4 = 14, 14 + 4 = 18.
    std::uint16_t type, units, offset, len;
  } fields[] = {{"Codigo", 0x01, 10, 0, 10},
                {"Qtd", 0x04, 4, 10, 4},
                {"Dia", 0x02, 4, 14, 4},
                {"Nota", 0x0C, 20, 18, 20}};
  for (int i = 0; i < 4; ++i) {
    // Field numbers count from 1 while the block is indexed from 0. The unary plus passes gtest a
    // copy of the value, so no reference into the record is taken.
    EXPECT_EQ(+Field(i).iFldNum, i + 1);
    EXPECT_STREQ(Field(i).szName, fields[i].name);
    EXPECT_EQ(+Field(i).iFldType, fields[i].type) << i;
    EXPECT_EQ(+Field(i).iUnits1, fields[i].units) << i;
    EXPECT_EQ(+Field(i).iOffset, fields[i].offset) << i;
    EXPECT_EQ(+Field(i).iLen, fields[i].len) << i;
  }
  EXPECT_EQ(blocks_[0].back(), 0xAB);  // nothing past the block
  const IDXDesc& px = Index(0);
  EXPECT_EQ(+px.bPrimary, 1);
  EXPECT_EQ(+px.iFldsInKey, 1);
  EXPECT_EQ(+px.aiKeyFld[0], 1);
  // The key is the first field alone, so its length is that of Codigo, 10.
  EXPECT_EQ(+px.iKeyLen, 10);
  EXPECT_STREQ(px.szFileName, "CLIENTES.PX");
  EXPECT_EQ(+px.bOutOfDate, 0);
}

TEST_F(DescriptorTest, ASecondaryIndexIsDescribedFromItsFile) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db, 30);
  MakeSecondaryIndexOnQtd(db, 30);
  Counts c;
  ASSERT_EQ(Count(db, c), DBIERR_NONE);
  EXPECT_EQ(+c.v[1], 2);
  Size(c);
  ASSERT_EQ(TUFillCRTblDesc(session_, &desc_, db.c_str(), 0), DBIERR_NONE);
  // The primary index takes slot 0, so the secondary one follows in slot 1. Its key is field 2,
  // Qtd, with a length of 4.
  const IDXDesc& x = Index(1);
  EXPECT_EQ(+x.bPrimary, 0);
  EXPECT_EQ(+x.iIndexId, 1);
  EXPECT_STREQ(x.szName, "Qtd");
  EXPECT_STREQ(x.szFileName, "CLIENTES.X02");
  EXPECT_EQ(+x.iFldsInKey, 1);
  EXPECT_EQ(+x.aiKeyFld[0], 2);
  EXPECT_EQ(+x.iKeyLen, 4);
  EXPECT_EQ(+x.bMaintained, 1);
}

TEST_F(DescriptorTest, AnUnkeyedTableHasNoIndexAndANullBlock) {
  paradox::TableSpec spec = SampleSpec();
  spec.keyFieldCount = 0;
  const fs::path db = dataDir_ / "SOLTA.DB";
  paradox::TableWriter w;
  ASSERT_EQ(w.Create(db, spec), DBIERR_NONE);
  ASSERT_EQ(w.Finish(), DBIERR_NONE);
  Counts c;
  ASSERT_EQ(Count(db, c), DBIERR_NONE);
  EXPECT_EQ(+c.v[1], 0);
  Size(c);
  // Null is accepted here because the count is zero; the same null with a non-zero count is
  // refused.
  EXPECT_TRUE(desc_.pidxDesc == nullptr);
  EXPECT_EQ(TUFillCRTblDesc(session_, &desc_, db.c_str(), 0), DBIERR_NONE);
}

TEST_F(DescriptorTest, BlocksSmallerThanTheTableAreRefusedAndLeftAlone) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db, 5);
  Counts c;
  ASSERT_EQ(Count(db, c), DBIERR_NONE);
  // The first pass offers room for 3 of the 4 fields, the second for none of the 1 index. In the
  // second the field block is large enough and must still be untouched, so every size has to be
  // checked before anything is written.
  for (int shrink : {0, 1}) {
    Counts small = c;
    small.v[shrink] = static_cast<std::uint16_t>(small.v[shrink] - 1);
    Size(small);
    EXPECT_EQ(TUFillCRTblDesc(session_, &desc_, db.c_str(), 0), DBIERR_INVALIDPARAM) << shrink;
    for (int i = 0; i < 2; ++i) {
      for (std::uint8_t byte : blocks_[i]) ASSERT_EQ(byte, 0xAB);
    }
  }
  // A count with no block behind it.
  Size(c);
  desc_.pfldDesc = nullptr;
  EXPECT_EQ(TUFillCRTblDesc(session_, &desc_, db.c_str(), 0), DBIERR_INVALIDPARAM);
}

TEST_F(DescriptorTest, ATableWhoseStructureCannotBeReadFails) {
  const fs::path db = dataDir_ / "CLIENTES.DB";
  MakeSampleTable(db, 5);
  Edit(db, [](auto& b) { b[0x78] = 0x7F; });
  Counts c;
  EXPECT_EQ(Count(db, c), DBIERR_FLDDESCCORRUPT);
  // Count has just failed and given nothing to size from, so plausible counts are set by hand. The
  // fill must then fail on the table itself and not on the blocks.
  Counts some{{4, 1, 0, 0, 0, 0, 0}};
  Size(some);
  EXPECT_EQ(TUFillCRTblDesc(session_, &desc_, db.c_str(), 0), DBIERR_FLDDESCCORRUPT);
  EXPECT_EQ(Count(dataDir_ / "NADA.DB", c), DBIERR_NOSUCHTABLE);
  EXPECT_EQ(TUFillCRTblDesc(session_, &desc_, (dataDir_ / "NADA.DB").c_str(), 0),
            DBIERR_NOSUCHTABLE);
  // The path is good in this call, so only the session number, which was never opened, can cause
  // the refusal.
  EXPECT_EQ(TUFillCRTblDesc(session_ + 1, &desc_, db.c_str(), 0), DBIERR_INVALIDHNDL);
  EXPECT_EQ(TUGetCRTblDescCount(session_, db.c_str(), nullptr, &c.v[1], &c.v[2], &c.v[3],
                                &c.v[4], &c.v[5], &c.v[6]),
            DBIERR_INVALIDPARAM);
}

}  // namespace
}  // namespace engine::testing
