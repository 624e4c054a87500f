#include "engine/paradox/table_writer.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string_view>
#include <system_error>
#include <unordered_set>

#include "engine/paradox/blob_file.h"
#include "engine/paradox/block_writer.h"
#include "engine/paradox/codepage.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/file_io.h"
#include "engine/paradox/fresh_table_layout.h"
#include "engine/paradox/header.h"
#include "engine/paradox/header_writer.h"
#include "engine/paradox/index_writer.h"
#include "engine/paradox/key_set.h"
#include "engine/paradox/sort_orders.h"
#include "engine/paradox/sorted_runs.h"
#include "engine/paradox/value_codec.h"

namespace engine::paradox {

namespace {

constexpr std::size_t kRecordsPerChunk = 4096;
// Bytes of blocks written at a time while records come in key order.
constexpr std::size_t kStreamBytes = std::size_t(1) << 20;
// Bytes of records held, out of key order, before they go to disk as a sorted run.
constexpr std::size_t kHeldBytes = std::size_t(32) << 20;

std::string UpperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The companion's path, its extension in the case of the .DB's own.
std::filesystem::path CompanionPath(const std::filesystem::path& db, const char* ext) {
  std::string dbExt = db.extension().string();
  // The first letter of the extension decides for the whole: "a.db" gives "a.px", and "A.DB" gives
  // "A.PX".
  bool lower = dbExt.size() > 1 && std::islower(static_cast<unsigned char>(dbExt[1]));
  std::string e = ext;
  if (lower) {
    for (char& c : e) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  }
  std::filesystem::path p = db;
  p.replace_extension("." + e);
  return p;
}

}  // namespace

// The checked layout (level, code page, fields, offsets, sizes), then what writing needs.
struct TableWriter::State : ResolvedSpec {
  std::filesystem::path path;
  TableSpec spec;
  IfExists ifExists = IfExists::Fail;
  unsigned capacity = 0;
  std::vector<std::size_t> alphaKeyFields;
  KeyOrderGuard guard{"ascii"};

  // Records sit in chunks of 4096 that are never moved or resized, so pointers to them stay valid
  // while more are added. Record 5000 is slot 904 of chunk 1.
  std::vector<std::unique_ptr<std::uint8_t[]>> chunks;
  std::size_t count = 0;
  // While every key has come in above the one before, the records are in key order and a
  // repeated key can only be the last one: the key set is built at the first key out of order.
  bool inKeyOrder = true;
  KeySet keys;
  MbBuilder mb;
  std::uint32_t autoIncrement = 0;
  std::vector<std::uint8_t> scratch;

  // While the records come in key order, or the table has no key, each full block goes to the
  // .DB's temporary file as soon as a record after it arrives: only about a block's worth of
  // records is held. From the first key out of order on, records are held up to a budget,
  // then sorted and written as a run to a temporary file; Finish merges the blocks written,
  // the runs and the records still held. A key repeated among the records held is refused at
  // once; one repeated across runs is found by the merge.
  std::unique_ptr<AtomicFile> stream;
  std::size_t streamed = 0;             // records written to `stream`, the first ones
  std::uint16_t blocksWritten = 0;
  std::vector<std::uint8_t> firstKeys;  // each written block's first key, keyWidth bytes each
  std::size_t headerSize = 0;           // of the header written ahead of the blocks
  std::size_t heldFrom = 0;             // the first record held in memory
  std::unique_ptr<SortedRuns> runs;
  std::size_t freedChunks = 0;  // chunks before this one hold no record any more

  const std::uint8_t* record(std::size_t i) const {
    return chunks[i / kRecordsPerChunk].get() + (i % kRecordsPerChunk) * recordSize;
  }
  auto KeyAt() const {
    return [this](std::uint32_t n) { return record(n); };
  }
  // The key set over every record held, brought up to date on first need.
  const KeySet& IndexKeys() {
    if (heldFrom + keys.size() < count) {
      for (std::size_t i = heldFrom + keys.size(); i < count; ++i) {
        keys.Insert(KeySet::Hash(record(i), keyWidth), static_cast<std::uint32_t>(i));
      }
    }
    return keys;
  }
  std::uint8_t* NewRecord() {
    if (count % kRecordsPerChunk == 0) {
      chunks.push_back(std::make_unique<std::uint8_t[]>(kRecordsPerChunk * recordSize));
    }
    return chunks.back().get() + (count % kRecordsPerChunk) * recordSize;
  }
  bool keyed() const { return spec.keyFieldCount > 0; }
  unsigned blockSize() const { return spec.blockSizeKB * 1024u; }

  FileHeaderLayout DbLayout() const {
    return FreshTableLayout(path, spec, fileFields, version, sortOrderCode, textCodePage,
                            autoIncrement);
  }
  // The .DB's header for a table of `records` records.
  DBIResult DbHeader(std::size_t records, std::vector<std::uint8_t>& header) const {
    if (DBIResult rc = BuildFileHeader(DbLayout(), header); rc != DBIERR_NONE) return rc;
    SetChainCounts(header, ChainCounts{static_cast<std::uint32_t>(records),
                                       static_cast<std::uint16_t>(BlocksFor(records, capacity)),
                                       0, 0});
    return DBIERR_NONE;
  }
  // Frees the chunks whose records all lie below `first`; the chunk being filled stays.
  void FreeChunksBelow(std::size_t first) {
    for (; (freedChunks + 1) * kRecordsPerChunk <= first && freedChunks < chunks.size(); ++freedChunks) {
      chunks[freedChunks].reset();
    }
  }
  // The records held, in key order.
  std::vector<const std::uint8_t*> HeldInKeyOrder() const {
    std::vector<const std::uint8_t*> held(count - heldFrom);
    for (std::size_t i = 0; i < held.size(); ++i) held[i] = record(heldFrom + i);
    if (keyed() && !inKeyOrder) {
      const unsigned kw = keyWidth;
      std::sort(held.begin(), held.end(), [kw](const std::uint8_t* a, const std::uint8_t* b) {
        return std::memcmp(a, b, kw) < 0;
      });
    }
    return held;
  }
  // Past the budget, the records held go to disk as a sorted run.
  DBIResult SpillIfFull() {
    if (!keyed() || inKeyOrder || (count - heldFrom) * recordSize < kHeldBytes) return DBIERR_NONE;
    if (!runs) runs = std::make_unique<SortedRuns>(path, recordSize, keyWidth);
    if (DBIResult rc = runs->Spill(HeldInKeyOrder()); rc != DBIERR_NONE) return rc;
    heldFrom = count;
    keys = KeySet{};
    FreeChunksBelow(heldFrom);
    return DBIERR_NONE;
  }

  // Whether the record's key may join the table: DBIERR_UNKNOWNCOLLATION for an alpha key
  // whose place is not certain, DBIERR_KEYVIOL for one already there. `guard` takes the
  // record's alpha keys; `hashKeys` tells that the key set must take the record, under `keyHash`.
  DBIResult CheckKey(const std::uint8_t* rec, KeyOrderGuard& guard, bool& hashKeys,
                     std::uint64_t& keyHash) {
    if (!keyed()) return DBIERR_NONE;
    for (std::size_t i : alphaKeyFields) {
      const char* at = reinterpret_cast<const char*>(rec + offsets[i]);
      std::string_view text(at, strnlen(at, fileFields[i].size));
      if (!guard.Accept(text)) return DBIERR_UNKNOWNCOLLATION;
    }
    int order = 1;  // of this key against the last record's
    if (inKeyOrder && count > 0) order = std::memcmp(rec, record(count - 1), keyWidth);
    if (order == 0) return DBIERR_KEYVIOL;
    if (!inKeyOrder || order < 0) {
      hashKeys = true;
      keyHash = KeySet::Hash(rec, keyWidth);
      if (IndexKeys().Contains(rec, keyWidth, keyHash, KeyAt())) return DBIERR_KEYVIOL;
    }
    return DBIERR_NONE;
  }

  // Takes an accepted record in.
  DBIResult Store(const std::uint8_t* rec, bool hashKeys, std::uint64_t keyHash,
                  const KeyOrderGuard& guard, std::uint32_t autoInc) {
    std::memcpy(NewRecord(), rec, recordSize);
    if (hashKeys) {
      inKeyOrder = false;
      keys.Insert(keyHash, static_cast<std::uint32_t>(count));
    }
    ++count;
    this->guard = guard;
    autoIncrement = autoInc;
    if (DBIResult rc = StreamFullBlocks(); rc != DBIERR_NONE) return rc;
    return SpillIfFull();
  }

  // Writes the full blocks that have a record after them, while that is allowed, about a
  // megabyte of blocks at a time.
  DBIResult StreamFullBlocks() {
    const std::size_t batch = std::max<std::size_t>(1, kStreamBytes / blockSize());
    while ((!keyed() || inKeyOrder) && count - streamed > capacity * batch) {
      if (!stream) {
        stream = std::make_unique<AtomicFile>();
        std::vector<std::uint8_t> header;
        if (DBIResult rc = stream->Begin(path); rc != DBIERR_NONE) return rc;
        if (DBIResult rc = DbHeader(count, header); rc != DBIERR_NONE) return rc;
        if (DBIResult rc = stream->Write(header.data(), header.size()); rc != DBIERR_NONE) return rc;
        headerSize = header.size();
      }
      const std::size_t first = streamed;
      const auto number = static_cast<std::uint16_t>(blocksWritten + 1);
      if (DBIResult rc = WriteBlocks(*stream, blockSize(), recordSize, capacity, capacity * batch,
                                     [&](std::size_t i) { return record(first + i); }, number,
                                     static_cast<std::uint16_t>(number + batch), nullptr);
          rc != DBIERR_NONE) {
        return rc;
      }
      for (std::size_t b = 0; b < batch; ++b) {
        const std::uint8_t* head = record(first + b * capacity);
        firstKeys.insert(firstKeys.end(), head, head + keyWidth);
      }
      streamed += capacity * batch;
      heldFrom = streamed;
      blocksWritten = static_cast<std::uint16_t>(blocksWritten + batch);
      FreeChunksBelow(streamed);
    }
    return DBIERR_NONE;
  }
};

TableWriter::TableWriter() = default;
TableWriter::~TableWriter() = default;

std::uint64_t TableWriter::recordCount() const { return s_ ? s_->count : 0; }

void TableWriter::KeepBlobFile() {
  if (s_) s_->mb.KeepExistingFile();
}

DBIResult TableWriter::Create(const std::filesystem::path& dbPath, const TableSpec& spec,
                              IfExists ifExists) {
  s_.reset();
  auto s = std::make_unique<State>();
  s->path = dbPath;
  s->spec = spec;
  s->ifExists = ifExists;
  if (UpperAscii(dbPath.extension().string()) != ".DB") return DBIERR_INVALIDPARAM;
  if (DBIResult rc = ResolveTableSpec(spec, *s); rc != DBIERR_NONE) return rc;
  s->capacity = (spec.blockSizeKB * 1024u - 6) / s->recordSize;
  s->scratch.resize(s->recordSize);
  for (unsigned i = 0; i < spec.keyFieldCount; ++i) {
    if (spec.fields[i].type == FieldType::Alpha) s->alphaKeyFields.push_back(i);
  }
  s->guard = KeyOrderGuard(spec.keptHeader ? spec.keptHeader->sortOrderName : spec.sortOrderName);
  if (!s->alphaKeyFields.empty() && s->guard.neverCertain()) return DBIERR_UNKNOWNCOLLATION;

  // Target.
  const std::string tableName = spec.tableName.empty() ? dbPath.filename().string() : spec.tableName;
  std::string tableNameBytes;
  if (Utf8ToCodePage(tableName, s->textCodePage, tableNameBytes) != DBIERR_NONE) {
    // A rebuild keeps a table whatever its file is called; the name inside is only a label.
    if (!spec.keptHeader) return DBIERR_INVALIDPARAM;
    tableNameBytes = tableName;
  }
  if (tableNameBytes.size() >= (s->version >= 12 ? 261u : 79u)) return DBIERR_NAMETOOLONG;
  std::error_code ec;
  std::filesystem::path dir = dbPath.parent_path();
  if (!std::filesystem::is_directory(dir.empty() ? "." : dir, ec)) {
    return Failure(DBIERR_DIRNOTFOUND, dir.string());
  }
  auto status = std::filesystem::status(dbPath, ec);
  if (std::filesystem::exists(status)) {
    if (!std::filesystem::is_regular_file(status)) return DBIERR_NOTAFILE;
    if (ifExists == IfExists::Fail) return DBIERR_FILEEXISTS;
  }
  s_ = std::move(s);
  return DBIERR_NONE;
}

DBIResult TableWriter::Append(const std::vector<Value>& values) { return Add(values, nullptr); }

DBIResult TableWriter::AppendStored(const std::uint8_t* stored, const std::vector<Value>& values) {
  return Add(values, stored);
}

DBIResult TableWriter::Add(const std::vector<Value>& values, const std::uint8_t* stored) {
  if (!s_) return DBIERR_INVALIDHNDL;
  State& s = *s_;
  const auto& fields = s.fileFields;
  if (values.size() != fields.size()) return DBIERR_INVALIDPARAM;
  if (s.count + 1 > std::size_t(0xFFFF) * s.capacity) return DBIERR_TABLEFULL;

  std::uint8_t* rec = s.scratch.data();
  if (stored) std::memcpy(rec, stored, s.recordSize);
  std::uint32_t autoInc = s.autoIncrement;
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    if (IsBlobType(f.type)) {
      if (!values[i].is_null() && values[i].kind() != Value::Kind::Bytes) return DBIERR_BADVALUE;
      continue;
    }
    if (stored) {
      if (f.type == FieldType::AutoInc) {
        const Value v = DecodeField(f, rec + s.offsets[i]);
        if (!v.is_null() && v.as_int() > std::int64_t(autoInc)) autoInc = static_cast<std::uint32_t>(v.as_int());
      }
      continue;
    }
    if (f.type != FieldType::AutoInc) {
      if (DBIResult rc = EncodeField(f, values[i], rec + s.offsets[i]); rc != DBIERR_NONE) return rc;
      continue;
    }
    Value v = values[i];
    if (v.is_null()) {
      if (autoInc >= 2'147'483'647u) return DBIERR_BADVALUE;
      v = Value::Int(std::int64_t(autoInc) + 1);
    }
    if (DBIResult rc = EncodeField(f, v, rec + s.offsets[i]); rc != DBIERR_NONE) return rc;
    if (v.as_int() > std::int64_t(autoInc)) autoInc = static_cast<std::uint32_t>(v.as_int());
  }

  KeyOrderGuard guard = s.guard;
  std::uint64_t keyHash = 0;
  bool hashKeys = false;
  if (DBIResult rc = s.CheckKey(rec, guard, hashKeys, keyHash); rc != DBIERR_NONE) return rc;

  // Blob values last, once the record is known to be accepted.
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const FieldDef& f = fields[i];
    if (!IsBlobType(f.type)) continue;
    std::uint8_t* at = rec + s.offsets[i];
    if (values[i].is_null()) {
      std::memset(at, 0, f.size);
      continue;
    }
    if (DBIResult rc = s.mb.Put(f, values[i].as_bytes(), at); rc != DBIERR_NONE) return rc;
  }

  return s.Store(rec, hashKeys, keyHash, guard, autoInc);
}

DBIResult TableWriter::Finish(const RepeatedKeyVisitor& repeated) {
  if (!s_) return DBIERR_INVALIDHNDL;
  std::unique_ptr<State> owned = std::move(s_);
  State& s = *owned;
  const bool keyed = s.spec.keyFieldCount > 0;
  const unsigned blockSize = s.spec.blockSizeKB * 1024u;

  // The records not written yet, in key order.
  const std::vector<const std::uint8_t*> order = s.HeldInKeyOrder();
  const FileHeaderLayout layout = s.DbLayout();
  std::vector<std::uint8_t> dbHeader;
  std::vector<BlockSummary> summary;
  std::unique_ptr<AtomicFile> written = std::move(s.stream);
  AtomicFile fresh;
  const bool merge = keyed && !s.inKeyOrder && (written || s.runs);
  if (merge) {
    // The blocks written while keys came in order, the runs and the records held, merged into
    // a new .DB; a key met again is the later record's, handed to `repeated`.
    if (DBIResult rc = s.DbHeader(s.count, dbHeader); rc != DBIERR_NONE) return rc;
    if (DBIResult rc = fresh.Begin(s.path); rc != DBIERR_NONE) return rc;
    if (DBIResult rc = fresh.Write(dbHeader.data(), dbHeader.size()); rc != DBIERR_NONE) return rc;
    RunLayout blocks;
    blocks.base = s.headerSize;
    blocks.stride = blockSize;
    blocks.skip = 6;  // each block's records after its head
    blocks.perSegment = s.capacity;
    blocks.count = s.streamed;
    std::vector<std::uint8_t> pending(std::size_t(s.capacity) * s.recordSize);
    std::vector<std::uint8_t> previous(s.keyWidth);
    std::vector<std::uint8_t> firstKeys;
    unsigned inBlock = 0;
    std::uint16_t number = 0;
    std::size_t kept = 0;
    auto emit = [&](bool last) {
      ++number;
      firstKeys.insert(firstKeys.end(), pending.data(), pending.data() + s.keyWidth);
      const DBIResult rc = WriteBlocks(
          fresh, blockSize, s.recordSize, s.capacity, inBlock,
          [&](std::size_t i) { return pending.data() + i * s.recordSize; }, number,
          last ? 0 : static_cast<std::uint16_t>(number + 1), nullptr);
      inBlock = 0;
      return rc;
    };
    const SortedRuns none(s.path, s.recordSize, s.keyWidth);
    const DBIResult merged = (s.runs ? *s.runs : none).Merge(
        written.get(), blocks, order, [&](const std::uint8_t* rec) -> DBIResult {
          if (kept > 0 && std::memcmp(previous.data(), rec, s.keyWidth) == 0) {
            if (!repeated) return DBIERR_KEYVIOL;
            repeated(rec);
            return DBIERR_NONE;
          }
          std::memcpy(previous.data(), rec, s.keyWidth);
          if (inBlock == s.capacity) {
            if (DBIResult rc = emit(false); rc != DBIERR_NONE) return rc;
          }
          std::memcpy(pending.data() + std::size_t(inBlock++) * s.recordSize, rec, s.recordSize);
          ++kept;
          return DBIERR_NONE;
        });
    if (merged != DBIERR_NONE) return merged;
    if (inBlock > 0) {
      if (DBIResult rc = emit(true); rc != DBIERR_NONE) return rc;
    }
    written.reset();  // the blocks written before go with their temporary file
    s.firstKeys = std::move(firstKeys);
    for (std::uint16_t b = 0; b < number; ++b) {
      const std::size_t before = std::size_t(b) * s.capacity;
      summary.push_back(BlockSummary{static_cast<std::uint16_t>(b + 1),
                                     s.firstKeys.data() + std::size_t(b) * s.keyWidth,
                                     static_cast<unsigned>(std::min<std::size_t>(s.capacity, kept - before))});
    }
    if (DBIResult rc = s.DbHeader(kept, dbHeader); rc != DBIERR_NONE) return rc;
    if (DBIResult rc = fresh.WriteAt(0, dbHeader.data(), dbHeader.size()); rc != DBIERR_NONE) return rc;
    if (DBIResult rc = fresh.Flush(); rc != DBIERR_NONE) return rc;
  } else {
    // The .DB: its header, written ahead of the blocks when they went out as the records
    // came, now with the final counts.
    if (DBIResult rc = s.DbHeader(s.count, dbHeader); rc != DBIERR_NONE) return rc;
    AtomicFile& db = written ? *written : fresh;
    if (written) {
      if (dbHeader.size() != s.headerSize) return DBIERR_WRITEERR;
      if (DBIResult rc = db.WriteAt(0, dbHeader.data(), dbHeader.size()); rc != DBIERR_NONE) return rc;
      for (std::uint16_t b = 0; keyed && b < s.blocksWritten; ++b) {
        summary.push_back(BlockSummary{static_cast<std::uint16_t>(b + 1),
                                       s.firstKeys.data() + std::size_t(b) * s.keyWidth, s.capacity});
      }
    } else {
      if (DBIResult rc = db.Begin(s.path); rc != DBIERR_NONE) return rc;
      if (DBIResult rc = db.Write(dbHeader.data(), dbHeader.size()); rc != DBIERR_NONE) return rc;
    }
    if (DBIResult rc = WriteBlocks(db, blockSize, s.recordSize, s.capacity, order.size(),
                                   [&](std::size_t i) { return order[i]; },
                                   static_cast<std::uint16_t>(s.blocksWritten + 1), 0,
                                   keyed ? &summary : nullptr);
        rc != DBIERR_NONE) {
      return rc;
    }
    if (DBIResult rc = db.Flush(); rc != DBIERR_NONE) return rc;
  }
  AtomicFile& db = merge || !written ? fresh : *written;

  // The .PX over the data blocks.
  AtomicFile px;
  if (keyed) {
    if (DBIResult rc = WriteIndexTreeFile(CompanionPath(s.path, "PX"),
                                          FreshPrimaryIndexLayout(layout, s.keyWidth), summary,
                                          s.keyWidth, px);
        rc != DBIERR_NONE) {
      return rc;
    }
  }

  // The .MB.
  AtomicFile mb;
  const bool writesMb = s.hasBlobs && s.mb.writesFile();
  if (writesMb) {
    const auto& image = s.mb.image();
    if (DBIResult rc = mb.Begin(CompanionPath(s.path, "MB")); rc != DBIERR_NONE) return rc;
    if (DBIResult rc = mb.Write(image.data(), image.size()); rc != DBIERR_NONE) return rc;
    if (DBIResult rc = mb.Flush(); rc != DBIERR_NONE) return rc;
  }

  // Everything is on disk under temporary names: the companions go into place first, the
  // .DB last, then whatever the old table had that the new one does not.
  std::vector<std::filesystem::path> old;
  if (s.ifExists == IfExists::Replace) old = ListIndexAndBlobFiles(s.path);
  if (writesMb) {
    if (DBIResult rc = mb.Commit(); rc != DBIERR_NONE) return rc;
  }
  if (keyed) {
    if (DBIResult rc = px.Commit(); rc != DBIERR_NONE) return rc;
  }
  if (DBIResult rc = db.Commit(); rc != DBIERR_NONE) return rc;
  const auto keptMb = s.hasBlobs && !writesMb ? FindCompanion(s.path, "MB") : std::nullopt;
  for (const auto& p : old) {
    if ((keyed && p == px.target()) || (writesMb && p == mb.target()) || p == keptMb) continue;
    std::error_code ec;
    std::filesystem::remove(p, ec);
  }
  return DBIERR_NONE;
}

}  // namespace engine::paradox
