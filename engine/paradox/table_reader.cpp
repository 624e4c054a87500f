#include "engine/paradox/table_reader.h"

#include "engine/paradox/blob_file.h"
#include "engine/paradox/bytes.h"
#include "engine/paradox/companions.h"

namespace engine::paradox {

namespace {
constexpr std::size_t kChunkBytes = 1 << 20;  // blocks are read about a megabyte at a time
}  // namespace

TableReader::TableReader() = default;
TableReader::~TableReader() = default;

void TableReader::Close() {
  file_.Close();
  mb_.Close();
  mbTried_ = false;
  mbStatus_ = DBIERR_NONE;
  header_ = TableHeader{};
  offsets_.clear();
  plan_.clear();
  chunk_.clear();
  chunkFirst_ = chunkCount_ = 0;
  path_.clear();
}

DBIResult TableReader::Open(const std::filesystem::path& path) {
  Close();
  if (DBIResult rc = file_.Open(path); rc != DBIERR_NONE) return rc;
  const std::uint64_t fileSize = file_.size();
  DBIResult rc = DBIERR_NONE;
  if (fileSize < kFixedHeaderSize) {
    rc = DBIERR_NOTPARADOX;
  } else {
    std::uint8_t fixed[kFixedHeaderSize];
    rc = file_.ReadAt(0, fixed, sizeof fixed);
    if (rc == DBIERR_NONE) {
      std::size_t headerSize = std::max<std::size_t>(LoadU16(fixed + 0x02), kFixedHeaderSize);
      if (headerSize > fileSize) {
        rc = ParseHeader(fixed, sizeof fixed, fileSize, header_);
      } else {
        std::vector<std::uint8_t> bytes(headerSize);
        rc = file_.ReadAt(0, bytes.data(), bytes.size());
        if (rc == DBIERR_NONE) rc = ParseHeader(bytes.data(), bytes.size(), fileSize, header_);
      }
    }
  }
  if (rc != DBIERR_NONE) {
    file_.Close();
    return rc;
  }
  path_ = path;
  unsigned at = 0;
  for (const FieldDef& f : header_.fields) {
    offsets_.push_back(at);
    plan_.push_back({at, f.type, f.size, IsBlobType(f.type)});
    at += FieldWidth(f.type, f.size);
  }
  chunkBlocks_ = std::max<unsigned>(1, static_cast<unsigned>(kChunkBytes / header_.blockSize()));
  return DBIERR_NONE;
}

DBIResult TableReader::LoadBlock(std::uint16_t number, const std::uint8_t*& block) {
  const std::uint32_t bs = header_.blockSize();
  if (number < chunkFirst_ || number >= chunkFirst_ + chunkCount_ || chunkCount_ == 0) {
    unsigned count = std::min<unsigned>(chunkBlocks_, header_.fileBlocks - number + 1u);
    chunk_.resize(std::size_t(count) * bs);
    std::uint64_t offset = header_.headerSize + std::uint64_t(number - 1) * bs;
    chunkCount_ = 0;
    if (DBIResult rc = file_.ReadAt(offset, chunk_.data(), chunk_.size()); rc != DBIERR_NONE) {
      return rc;
    }
    chunkFirst_ = number;
    chunkCount_ = static_cast<std::uint16_t>(count);
  }
  block = chunk_.data() + std::size_t(number - chunkFirst_) * bs;
  return DBIERR_NONE;
}

DBIResult TableReader::ForEachBlock(const BlockVisitor& visit) {
  if (!file_.is_open()) return DBIERR_INVALIDHNDL;
  if (header_.encrypted()) return DBIERR_PASSWORDPROTECTED;
  const TableHeader& h = header_;
  if (h.firstBlock == 0) return h.numRecords == 0 ? DBIERR_NONE : DBIERR_BLOCKCORRUPT;

  const int rs = h.recordSize;
  const unsigned capacity = h.blockCapacity();
  std::vector<bool> visited(std::size_t(h.fileBlocks) + 1, false);
  std::uint64_t total = 0;
  std::uint16_t prev = 0;
  std::uint16_t current = h.firstBlock;
  // At most fileBlocks steps: a block met twice ends the walk.
  while (true) {
    if (current == 0 || current > h.fileBlocks || visited[current]) return DBIERR_BLOCKCORRUPT;
    visited[current] = true;
    const std::uint8_t* b = nullptr;
    if (DBIResult rc = LoadBlock(current, b); rc != DBIERR_NONE) return rc;
    BlockView view;
    view.number = current;
    view.next = LoadU16(b);
    view.prev = LoadU16(b + 2);
    view.addDataSize = static_cast<std::int16_t>(LoadU16(b + 4));
    const int used = view.addDataSize + rs;
    if (view.prev != prev || used < 0 || used % rs != 0 ||
        static_cast<unsigned>(used / rs) > capacity) {
      return DBIERR_BLOCKCORRUPT;
    }
    view.recordCount = static_cast<unsigned>(used / rs);
    view.records = b + kBlockHeaderSize;
    if (!visit(view)) return DBIERR_NONE;
    total += view.recordCount;
    if (view.next == 0) break;
    prev = current;
    current = view.next;
  }
  return total == h.numRecords ? DBIERR_NONE : DBIERR_BLOCKCORRUPT;
}

DBIResult TableReader::ForEachRecord(const RecordVisitor& visit) {
  std::uint64_t ordinal = 0;
  const unsigned rs = header_.recordSize;
  return ForEachBlock([&](const BlockView& block) {
    RecordView rec;
    rec.block = block.number;
    for (unsigned i = 0; i < block.recordCount; ++i) {
      rec.data = block.records + std::size_t(i) * rs;
      rec.indexInBlock = i;
      rec.ordinal = ordinal++;
      if (!visit(rec)) return false;
    }
    return true;
  });
}

DBIResult TableReader::ReadBlob(const FieldDef& field, const BlobRef& ref, std::string& out) {
  out.clear();
  if (!file_.is_open()) return DBIERR_INVALIDHNDL;
  if (header_.encrypted()) return DBIERR_PASSWORDPROTECTED;
  if (ref.in_leader()) {
    if (ref.length > ref.leader.size()) return DBIERR_BLOBCORRUPT;
    out.assign(ref.leader.substr(0, ref.length));
    return DBIERR_NONE;
  }
  if (!mbTried_) {
    mbTried_ = true;
    auto mbPath = FindCompanion(path_, "MB");
    mbStatus_ = mbPath ? mb_.Open(*mbPath, DBIERR_NOBLOBFILE) : DBIResult(DBIERR_NOBLOBFILE);
  }
  if (mbStatus_ != DBIERR_NONE) return mbStatus_;
  return ReadMbBlob(mb_, field, ref, out);
}

DBIResult TableReader::DecodeRecord(const std::uint8_t* record, std::vector<Value>& out) {
  out.resize(plan_.size());  // values already there are decoded over, their text storage kept
  Value* value = out.data();
  for (const DecodeStep& step : plan_) {
    Value& v = *value++;
    const std::uint8_t* at = record + step.offset;
    if (!step.blob) {
      DecodeValueInto(step.type, step.size, at, v);
      continue;
    }
    const FieldDef& field = header_.fields[static_cast<std::size_t>(&v - out.data())];
    BlobRef ref = DecodeBlobRef(field, at);
    if (ref.is_blank()) {
      v.SetNull();
      continue;
    }
    std::string bytes;
    if (DBIResult rc = ReadBlob(field, ref, bytes); rc != DBIERR_NONE) return rc;
    v = Value::Bytes(std::move(bytes));
  }
  return DBIERR_NONE;
}

}  // namespace engine::paradox
