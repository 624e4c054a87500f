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
#include "engine/paradox/value_codec.h"

namespace engine::paradox {

namespace {

constexpr std::size_t kRecordsPerChunk = 4096;

std::string UpperAscii(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The companion's path, its extension in the case of the .DB's own.
std::filesystem::path CompanionPath(const std::filesystem::path& db, const char* ext) {
  std::string dbExt = db.extension().string();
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

struct TableWriter::State {
  std::filesystem::path path;
  TableSpec spec;
  IfExists ifExists = IfExists::Fail;
  std::uint8_t version = 0;
  std::uint16_t textCodePage = 0;
  std::uint8_t sortOrderCode = 0;
  std::vector<FieldDef> fileFields;  // names in the table's code page
  std::vector<unsigned> offsets;
  unsigned recordSize = 0;
  unsigned keyWidth = 0;
  unsigned capacity = 0;
  std::vector<std::size_t> alphaKeyFields;
  bool hasBlobs = false;
  KeyOrderGuard guard{"ascii"};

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
  // records is held. The first key out of order reads them back, and every record is held
  // from then on, to be sorted.
  std::unique_ptr<AtomicFile> stream;
  std::size_t streamed = 0;             // records written to `stream`, the first ones
  std::uint16_t blocksWritten = 0;
  std::vector<std::uint8_t> firstKeys;  // each written block's first key, keyWidth bytes each
  std::size_t headerSize = 0;           // of the header written ahead of the blocks

  const std::uint8_t* record(std::size_t i) const {
    return chunks[i / kRecordsPerChunk].get() + (i % kRecordsPerChunk) * recordSize;
  }
  auto KeyAt() const {
    return [this](std::uint32_t n) { return record(n); };
  }
  // The key set over every record held, brought up to date on first need.
  const KeySet& IndexKeys() {
    if (keys.size() < count) {
      for (std::size_t i = keys.size(); i < count; ++i) {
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
  // The .DB's header for the records held so far.
  DBIResult DbHeader(std::vector<std::uint8_t>& header) const {
    if (DBIResult rc = BuildFileHeader(DbLayout(), header); rc != DBIERR_NONE) return rc;
    SetChainCounts(header, ChainCounts{static_cast<std::uint32_t>(count),
                                       static_cast<std::uint16_t>(BlocksFor(count, capacity)), 0,
                                       0});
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
      if (streamed > 0) {
        if (DBIResult rc = ReadBackStreamed(); rc != DBIERR_NONE) return rc;
      }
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
    return StreamFullBlocks();
  }

  // Writes the full blocks that have a record after them, while that is allowed.
  DBIResult StreamFullBlocks() {
    while ((!keyed() || inKeyOrder) && count - streamed > capacity) {
      if (!stream) {
        stream = std::make_unique<AtomicFile>();
        std::vector<std::uint8_t> header;
        if (DBIResult rc = stream->Begin(path); rc != DBIERR_NONE) return rc;
        if (DBIResult rc = DbHeader(header); rc != DBIERR_NONE) return rc;
        if (DBIResult rc = stream->Write(header.data(), header.size()); rc != DBIERR_NONE) return rc;
        headerSize = header.size();
      }
      const std::size_t first = streamed;
      const auto number = static_cast<std::uint16_t>(blocksWritten + 1);
      if (DBIResult rc = WriteBlocks(*stream, blockSize(), recordSize, capacity, capacity,
                                     [&](std::size_t i) { return record(first + i); }, number,
                                     static_cast<std::uint16_t>(number + 1), nullptr);
          rc != DBIERR_NONE) {
        return rc;
      }
      firstKeys.insert(firstKeys.end(), record(first), record(first) + keyWidth);
      streamed += capacity;
      ++blocksWritten;
      for (std::size_t c = (first / kRecordsPerChunk); (c + 1) * kRecordsPerChunk <= streamed; ++c) {
        chunks[c].reset();
      }
    }
    return DBIERR_NONE;
  }

  // Holds every record again: the written ones read back from their blocks.
  DBIResult ReadBackStreamed() {
    std::vector<std::uint8_t> block(blockSize());
    for (std::size_t b = 0; b < blocksWritten; ++b) {
      if (DBIResult rc = stream->ReadAt(headerSize + b * blockSize(), block.data(), block.size());
          rc != DBIERR_NONE) {
        return rc;
      }
      for (unsigned r = 0; r < capacity; ++r) {
        const std::size_t i = b * capacity + r;
        auto& chunk = chunks[i / kRecordsPerChunk];
        if (!chunk) chunk = std::make_unique<std::uint8_t[]>(kRecordsPerChunk * recordSize);
        std::memcpy(chunk.get() + (i % kRecordsPerChunk) * recordSize,
                    block.data() + 6 + std::size_t(r) * recordSize, recordSize);
      }
    }
    stream.reset();  // its temporary file goes
    streamed = 0;
    blocksWritten = 0;
    firstKeys.clear();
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
  ResolvedSpec resolved;
  if (DBIResult rc = ResolveTableSpec(spec, resolved); rc != DBIERR_NONE) return rc;
  s->version = resolved.version;
  s->sortOrderCode = resolved.sortOrderCode;
  s->textCodePage = resolved.textCodePage;
  s->fileFields = std::move(resolved.fileFields);
  s->offsets = std::move(resolved.offsets);
  s->recordSize = resolved.recordSize;
  s->keyWidth = resolved.keyWidth;
  s->hasBlobs = resolved.hasBlobs;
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

DBIResult TableWriter::Finish() {
  if (!s_) return DBIERR_INVALIDHNDL;
  std::unique_ptr<State> owned = std::move(s_);
  State& s = *owned;
  const bool keyed = s.spec.keyFieldCount > 0;
  const unsigned blockSize = s.spec.blockSizeKB * 1024u;

  // The records not written yet, in key order.
  std::vector<const std::uint8_t*> order(s.count - s.streamed);
  for (std::size_t i = 0; i < order.size(); ++i) order[i] = s.record(s.streamed + i);
  if (keyed && !s.inKeyOrder) {
    const unsigned kw = s.keyWidth;
    std::sort(order.begin(), order.end(), [kw](const std::uint8_t* a, const std::uint8_t* b) {
      return std::memcmp(a, b, kw) < 0;
    });
  }

  // The .DB: its header, written ahead of the blocks when they went out as the records came,
  // now with the final counts.
  const FileHeaderLayout layout = s.DbLayout();
  std::vector<std::uint8_t> dbHeader;
  if (DBIResult rc = s.DbHeader(dbHeader); rc != DBIERR_NONE) return rc;
  std::unique_ptr<AtomicFile> written = std::move(s.stream);
  AtomicFile fresh;
  AtomicFile& db = written ? *written : fresh;
  std::vector<BlockSummary> summary;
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
