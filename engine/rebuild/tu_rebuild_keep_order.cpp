/*
 * Builds the whole table in memory and touches the disk only at the end. Create resolves the spec
 * into a State, each Append encodes one record into a scratch buffer and adds it to the record
 * array once it has passed every check, and Finish writes header, blocks, index and blob file from
 * what was gathered. The State pointer is also the call-order guard: without a successful Create,
 * or after Finish, the calls that return a status answer DBIERR_INVALIDHNDL.
 */
#include "engine/rebuild/tu_rebuild_keep_order.h"

#include <cstring>
#include <string>
#include <unordered_set>

#include "engine/paradox/blob_file.h"
#include "engine/paradox/block_writer.h"
#include "engine/paradox/codepage.h"
#include "engine/paradox/file_io.h"
#include "engine/paradox/fresh_table_layout.h"
#include "engine/paradox/header_writer.h"
#include "engine/paradox/index_writer.h"
#include "engine/paradox/secondary_index.h"
#include "engine/paradox/sort_orders.h"
#include "engine/paradox/value_codec.h"

namespace engine {

namespace {

using paradox::FieldDef;
using paradox::FieldType;
using paradox::Value;

constexpr std::uint64_t kMaxBlocks = 0xFFFF;

}  // namespace

// The checked layout (level, code page, fields, offsets, sizes), then what writing needs.
struct OrderKeepingWriter::State : paradox::ResolvedSpec {
  std::filesystem::path path;
  paradox::TableSpec spec;
  unsigned capacity = 0;
  std::vector<std::uint8_t> records;
  std::size_t count = 0;
  // Raw key bytes of every accepted record, so a repeat is found without relying on the order of
  // the records.
  std::unordered_set<std::string> keys;
  paradox::MbBuilder mb;
  std::uint32_t autoIncrement = 0;
  std::vector<std::uint8_t> scratch;
};

OrderKeepingWriter::OrderKeepingWriter() = default;
OrderKeepingWriter::~OrderKeepingWriter() = default;

DBIResult OrderKeepingWriter::Create(const std::filesystem::path& dbPath,
                                     const paradox::TableSpec& spec) {
  // Dropped first, so a Create that fails leaves no earlier table open to Append.
  s_.reset();
  auto s = std::make_unique<State>();
  s->path = dbPath;
  s->spec = spec;
  if (spec.keyFieldCount == 0) return DBIERR_INVALIDPARAM;
  if (DBIResult rc = paradox::ResolveTableSpec(spec, *s); rc != DBIERR_NONE) return rc;
  // Six bytes of each block are not for records: a 2 KB block with 100-byte records holds 2042 /
  // 100 = 20.
  s->capacity = (spec.blockSizeKB * 1024u - 6) / s->recordSize;
  s->scratch.resize(s->recordSize);
  s_ = std::move(s);
  return DBIERR_NONE;
}

void OrderKeepingWriter::KeepBlobFile() {
  if (s_) s_->mb.KeepExistingFile();
}

DBIResult OrderKeepingWriter::Append(const std::vector<Value>& values) {
  if (!s_) return DBIERR_INVALIDHNDL;
  State& s = *s_;
  const auto& fields = s.spec.fields;
  if (values.size() != fields.size()) return DBIERR_INVALIDPARAM;
  // Keeps the block count within the 16 bits Finish casts it to. At 20 records a block, record
  // 1,310,701 is refused.
  if (paradox::BlocksFor(s.count + 1, s.capacity) > kMaxBlocks) return DBIERR_TABLEFULL;
  std::uint8_t* rec = s.scratch.data();
  // Clears the previous record's bytes; blob fields that are null are skipped below and stay zero.
  std::memset(rec, 0, s.recordSize);
  std::uint32_t autoInc = s.autoIncrement;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    if (paradox::IsBlobType(f.type)) continue;
    Value v = values[i];
    // A null takes the next number and a larger given value raises the counter: after 41 a null
    // gets 42, and a given 100 makes the next null 101.
    if (f.type == FieldType::AutoInc && v.is_null()) {
      if (autoInc >= 2'147'483'647u) return DBIERR_BADVALUE;
      v = Value::Int(std::int64_t(autoInc) + 1);
    }
    if (DBIResult rc = paradox::EncodeField(f, v, rec + s.offsets[i]); rc != DBIERR_NONE) return rc;
    if (f.type == FieldType::AutoInc && v.as_int() > std::int64_t(autoInc)) {
      autoInc = static_cast<std::uint32_t>(v.as_int());
    }
  }
  // The key is the first keyWidth bytes of the encoded record. The length is passed because those
  // bytes may include zeros.
  std::string key(reinterpret_cast<const char*>(rec), s.keyWidth);
  if (s.keys.count(key)) return DBIERR_KEYVIOL;
  // Blobs wait until the key is known to be new, so a record refused for its key puts nothing in
  // the blob builder.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    if (!paradox::IsBlobType(f.type) || values[i].is_null()) continue;
    if (DBIResult rc = s.mb.Put(f, values[i].as_bytes(), rec + s.offsets[i]); rc != DBIERR_NONE) {
      return rc;
    }
  }
  s.records.insert(s.records.end(), rec, rec + s.recordSize);
  ++s.count;
  s.keys.insert(std::move(key));
  // Stored only now, so a refused record uses up no autoincrement number.
  s.autoIncrement = autoInc;
  return DBIERR_NONE;
}

DBIResult OrderKeepingWriter::Finish() {
  if (!s_) return DBIERR_INVALIDHNDL;
  // Taking the state out makes Finish a single attempt: even after a failure, the writer needs a
  // new Create.
  std::unique_ptr<State> owned = std::move(s_);
  State& s = *owned;
  const unsigned blockSize = s.spec.blockSizeKB * 1024u;
  const std::size_t dataBlocks = paradox::BlocksFor(s.count, s.capacity);

  // Create refuses an unkeyed spec, so this is a keyed table's header.
  const paradox::FileHeaderLayout layout =
      paradox::FreshTableLayout(s.path, s.spec, s.fileFields, s.version, s.sortOrderCode,
                                s.textCodePage, s.autoIncrement);
  std::vector<std::uint8_t> dbHeader;
  if (DBIResult rc = paradox::BuildFileHeader(layout, dbHeader); rc != DBIERR_NONE) return rc;
  paradox::SetChainCounts(dbHeader, paradox::ChainCounts{static_cast<std::uint32_t>(s.count),
                                                         static_cast<std::uint16_t>(dataBlocks), 0, 0});

  paradox::AtomicFile db;
  std::vector<paradox::BlockSummary> summary;
  if (DBIResult rc = db.Begin(s.path); rc != DBIERR_NONE) return rc;
  if (DBIResult rc = db.Write(dbHeader.data(), dbHeader.size()); rc != DBIERR_NONE) return rc;
  const std::uint8_t* base = s.records.data();
  const unsigned rs = s.recordSize;
  // Record i is read at i times the record size, which is the order of the Append calls. The
  // summary filled here is what the index is built from.
  if (DBIResult rc = paradox::WriteBlocks(db, blockSize, rs, s.capacity, s.count,
                                          [&](std::size_t i) { return base + i * rs; }, 1, 0,
                                          &summary);
      rc != DBIERR_NONE) {
    return rc;
  }
  if (DBIResult rc = db.Flush(); rc != DBIERR_NONE) return rc;

  paradox::AtomicFile px;
  if (DBIResult rc = paradox::WriteIndexTreeFile(paradox::CompanionPathFor(s.path, "PX"),
                                                 paradox::FreshPrimaryIndexLayout(layout, s.keyWidth),
                                                 summary, s.keyWidth, px);
      rc != DBIERR_NONE) {
    return rc;
  }

  paradox::AtomicFile mb;
  if (s.hasBlobs && s.mb.writesFile()) {
    const auto& image = s.mb.image();
    if (DBIResult rc = mb.Begin(paradox::CompanionPathFor(s.path, "MB")); rc != DBIERR_NONE) return rc;
    if (DBIResult rc = mb.Write(image.data(), image.size()); rc != DBIERR_NONE) return rc;
    if (DBIResult rc = mb.Flush(); rc != DBIERR_NONE) return rc;
    if (DBIResult rc = mb.Commit(); rc != DBIERR_NONE) return rc;
  }
  // The .DB is committed last, so a failure on the .MB or .PX returns before the data file is
  // replaced.
  if (DBIResult rc = px.Commit(); rc != DBIERR_NONE) return rc;
  return db.Commit();
}

}  // namespace engine
