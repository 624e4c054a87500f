#pragma once
// A secondary index on field 2 ("Qtd") of the sample table, made from a table our writer
// writes with the .X record's fields (Qtd, the table's key, "Blk Num") and then marked as an
// index: its .DB becomes the .X02, its .PX the .Y02.
#include "tests/engine/verify_fixture.h"

namespace engine::testing {

// `records` entries, those of the sample table's first `records` records.
inline void MakeSecondaryIndexOnQtd(const fs::path& db, int records) {
  using paradox::FieldType;
  using paradox::MakeField;
  using paradox::Value;
  const fs::path work = db.parent_path() / "XTEMP.DB";
  paradox::TableSpec spec;
  spec.level = 7;
  spec.blockSizeKB = 1;
  spec.keyFieldCount = 2;
  spec.fields = {MakeField("Qtd", FieldType::Long), MakeField("Codigo", FieldType::Alpha, 10),
                 MakeField("Blk Num", FieldType::Short)};
  paradox::TableWriter writer;
  ASSERT_EQ(writer.Create(work, spec, paradox::IfExists::Replace), DBIERR_NONE);
  for (int i = 0; i < records; ++i) {
    ASSERT_EQ(writer.Append({Value::Int(i), Value::Bytes(KeyOf(i)), Value::Int(i / kPerBlock + 1)}),
              DBIERR_NONE);
  }
  ASSERT_EQ(writer.Finish(), DBIERR_NONE);
  const fs::path x = db.parent_path() / (db.stem().string() + ".X02");
  const fs::path y = db.parent_path() / (db.stem().string() + ".Y02");
  fs::rename(work, x);
  fs::rename(*paradox::FindCompanion(work, "PX"), y);
  Edit(x, [](auto& b) {
    b[0x04] = 5;  // maintained single-field index
    b[0x15] = 2;
    const std::size_t numbers = 0x58 + paradox::LoadU16(b.data() + 0x66);
    paradox::StoreU16(b.data() + numbers, 2);
    paradox::StoreU16(b.data() + numbers + 2, 1);
    paradox::StoreU16(b.data() + numbers + 4, 3);
  });
  Edit(y, [](auto& b) { b[0x04] = 4; });
}

}  // namespace engine::testing
