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
  chunk_.clear();
  chunkFirst_ = chunkCount_ = 0;
  path_.clear();
}

DBIResult TableReader::Open(const std::filesystem::path& path) {
  Close();
  if (DBIResult rc = file_.Open(path); rc != DBIERR_NONE) return rc;
  const DBIResult rc = ReadHeader(file_, HeaderCheck::LayoutAndCounts, header_);
  if (rc != DBIERR_NONE) {
    file_.Close();
    return rc;
  }
  path_ = path;
  unsigned at = 0;
  for (const FieldDef& f : header_.fields) {
    offsets_.push_back(at);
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
  const auto& fields = header_.fields;
  out.resize(fields.size());  // values already there are decoded over, their text storage kept
  for (std::size_t i = 0; i < fields.size(); ++i) {
    const std::uint8_t* at = record + offsets_[i];
    if (!IsBlobType(fields[i].type)) {
      DecodeFieldInto(fields[i], at, out[i]);
      continue;
    }
    BlobRef ref = DecodeBlobRef(fields[i], at);
    if (ref.is_blank()) {
      out[i].SetNull();
      continue;
    }
    std::string bytes;
    if (DBIResult rc = ReadBlob(fields[i], ref, bytes); rc != DBIERR_NONE) return rc;
    out[i] = Value::Bytes(std::move(bytes));
  }
  return DBIERR_NONE;
}

}  // namespace engine::paradox
