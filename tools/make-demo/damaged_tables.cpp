#include "tools/make-demo/damaged_tables.h"

#include <cstdint>
#include <fstream>
#include <functional>
#include <vector>

#include "engine/paradox/bytes.h"
#include "engine/paradox/field_types.h"
#include "engine/paradox/value.h"
#include "tools/make-demo/table_writing.h"

namespace make_demo {

namespace {

using engine::DBIERR_NONE;
using engine::DBIResult;
using engine::paradox::FieldType;
using engine::paradox::MakeField;
using engine::paradox::TableSpec;
using engine::paradox::Value;
using Bytes = std::vector<std::uint8_t>;

// Header fields of a .DB file and the layout of its blocks: each block begins with its next
// link (u16), its previous link (u16) and (records − 1) × record size (s16), then the records.
constexpr std::size_t kRecordSizeAt = 0x00;
constexpr std::size_t kHeaderSizeAt = 0x02;
constexpr std::size_t kBlockSizeCodeAt = 0x05;
constexpr std::size_t kNumRecordsAt = 0x06;
constexpr std::size_t kFileBlocksAt = 0x0C;
constexpr std::size_t kBlockHeadSize = 6;

// The bytes of a table file our writer has just written, with what the damage needs to know.
struct TableFile {
  Bytes bytes;
  std::size_t recordSize = 0;
  std::size_t blockSize = 0;
  std::size_t fileBlocks = 0;

  std::size_t BlockAt(std::size_t block) const {
    return engine::paradox::LoadU16(bytes.data() + kHeaderSizeAt) + (block - 1) * blockSize;
  }
  std::size_t RecordsIn(std::size_t block) const {
    const auto add =
        static_cast<std::int16_t>(engine::paradox::LoadU16(bytes.data() + BlockAt(block) + 4));
    return add < 0 ? 0 : static_cast<std::size_t>(add) / recordSize + 1;
  }
  std::size_t RecordAt(std::size_t block, std::size_t record) const {
    return BlockAt(block) + kBlockHeadSize + record * recordSize;
  }
};

// Reads the file, lets `damage` change its bytes and writes them back. DBIERR_READERR or
// DBIERR_WRITEERR when the file cannot be read or written; the status `damage` gives when the
// table is not as the damage expects.
DBIResult Damage(const std::filesystem::path& path,
                 const std::function<DBIResult(TableFile&)>& damage) {
  TableFile t;
  {
    std::ifstream in(path, std::ios::binary);
    t.bytes.assign(std::istreambuf_iterator<char>(in), {});
    if (!in.good() && !in.eof()) return engine::DBIERR_READERR;
  }
  if (t.bytes.size() < 0x58) return engine::DBIERR_HEADERCORRUPT;
  t.recordSize = engine::paradox::LoadU16(t.bytes.data() + kRecordSizeAt);
  t.blockSize = 1024u * t.bytes[kBlockSizeCodeAt];
  t.fileBlocks = engine::paradox::LoadU16(t.bytes.data() + kFileBlocksAt);
  if (t.recordSize == 0 || t.blockSize == 0 || t.BlockAt(t.fileBlocks + 1) != t.bytes.size()) {
    return engine::DBIERR_HEADERCORRUPT;
  }
  if (DBIResult s = damage(t); s != DBIERR_NONE) return s;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(t.bytes.data()),
            static_cast<std::streamsize>(t.bytes.size()));
  out.close();
  return out.good() ? DBIERR_NONE : engine::DBIERR_WRITEERR;
}

// The rows 0 to count − 1 that row makes.
std::vector<Row> Rows(int count, Row (*row)(int)) {
  std::vector<Row> rows;
  rows.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) rows.push_back(row(i));
  return rows;
}

// A stock movement: its number (the key), the product, the quantity and the day.
Row MovementRow(int i) {
  return {Value::Int(1 + i), Value::Bytes("ARZ-" + std::to_string(1000 + i % 20)),
          Value::Int(i % 7 == 3 ? -(i % 11) : 1 + i % 40), Date(2024, 1 + i % 12, 1 + i % 28)};
}

// A receivable: the document code (the key), the customer, the amount and the due day.
Row ReceivableRow(int i) {
  return {Value::Bytes("NF-" + std::to_string(20000 + i * 3)), Value::Int(1001 + (i * 13) % 60),
          Value::Double(150.0 + (i * 37) % 900 + (i % 4) * 0.25),
          Date(2025, 1 + i % 12, 5 + i % 20)};
}

// DANIFICADA.DB: stock movements keyed on their number, in several blocks. The third block's
// next link points past the end of the file, and the header counts 25 records too many.
DBIResult Danificada(const std::filesystem::path& dir) {
  TableSpec spec;
  spec.level = 5;
  spec.blockSizeKB = 1;
  spec.codePage = 1252;
  spec.sortOrderName = "ascii";
  spec.keyFieldCount = 1;
  spec.fields = {MakeField("Lancamento", FieldType::Long),
                 MakeField("Produto", FieldType::Alpha, 8),
                 MakeField("Quantidade", FieldType::Short), MakeField("Data", FieldType::Date)};
  const std::filesystem::path path = dir / "DANIFICADA.DB";
  if (DBIResult s = WriteTable(path, spec, Rows(300, &MovementRow)); s != DBIERR_NONE) {
    return s;
  }
  return Damage(path, [](TableFile& t) {
    if (t.fileBlocks < 4) return engine::DBIERR_BLOCKCORRUPT;
    engine::paradox::StoreU16(t.bytes.data() + t.BlockAt(3),
                              static_cast<std::uint16_t>(t.fileBlocks + 40));
    const std::uint32_t records = engine::paradox::LoadU32(t.bytes.data() + kNumRecordsAt);
    engine::paradox::StoreU32(t.bytes.data() + kNumRecordsAt, records + 25);
    return DBIERR_NONE;
  });
}

// DUPLICADA.DB: receivables keyed on the document code. In the second block, the sixth record
// takes the key of the fifth.
DBIResult Duplicada(const std::filesystem::path& dir) {
  TableSpec spec;
  spec.level = 7;
  spec.blockSizeKB = 1;
  spec.codePage = 1252;
  spec.sortOrderName = "ascii";
  spec.keyFieldCount = 1;
  constexpr std::size_t kKeyWidth = 10;
  spec.fields = {MakeField("Documento", FieldType::Alpha, kKeyWidth),
                 MakeField("Cliente", FieldType::Long), MakeField("Valor", FieldType::Money),
                 MakeField("Vencimento", FieldType::Date)};
  const std::filesystem::path path = dir / "DUPLICADA.DB";
  if (DBIResult s = WriteTable(path, spec, Rows(120, &ReceivableRow)); s != DBIERR_NONE) {
    return s;
  }
  return Damage(path, [](TableFile& t) {
    if (t.fileBlocks < 2 || t.RecordsIn(2) < 6) return engine::DBIERR_BLOCKCORRUPT;
    std::copy_n(t.bytes.begin() + static_cast<std::ptrdiff_t>(t.RecordAt(2, 4)), kKeyWidth,
                t.bytes.begin() + static_cast<std::ptrdiff_t>(t.RecordAt(2, 5)));
    return DBIERR_NONE;
  });
}

}  // namespace

DBIResult WriteDamagedTables(const std::filesystem::path& dataDir, std::string& failedTable) {
  static constexpr NamedTable kTables[] = {{"DANIFICADA.DB", &Danificada},
                                           {"DUPLICADA.DB", &Duplicada}};
  return WriteTables(dataDir, kTables, failedTable);
}

}  // namespace make_demo
