/*
 * Opening a table turns its header into a decoding plan, with one step per field, and sets up a
 * block source over the open file. Record visits are built on the block walk, which follows the
 * chain and hands out pointers into the block just read. Decoding a record then runs the plan over
 * those bytes and fetches blob contents through the blob reader. Opening again closes the previous
 * table first.
 */
#include "engine/paradox/table_reader.h"

#include "engine/paradox/blob_file.h"
#include "engine/paradox/bytes.h"
#include "engine/paradox/companions.h"

namespace engine::paradox {

TableReader::TableReader() = default;
TableReader::~TableReader() = default;

void TableReader::Close() {
  file_.Close();
  mb_.Reset({});
  header_ = TableHeader{};
  offsets_.clear();
  plan_.clear();
  blocks_.reset();
  path_.clear();
}

DBIResult TableReader::Open(const std::filesystem::path& path) {
  Close();
  if (DBIResult rc = file_.Open(path); rc != DBIERR_NONE) return rc;
  const DBIResult rc = ReadHeader(file_, HeaderCheck::LayoutAndCounts, header_);
  // Closing the file here makes later walks return DBIERR_INVALIDHNDL, whatever the failed read
  // left in header_.
  if (rc != DBIERR_NONE) {
    file_.Close();
    return rc;
  }
  path_ = path;
  mb_.Reset(path);
  unsigned at = 0;
  // Offsets are running sums of field widths: widths 10, 4 and 8 give offsets 0, 10 and 14.
  for (const FieldDef& f : header_.fields) {
    offsets_.push_back(at);
    plan_.push_back({at, f.type, f.size, IsBlobType(f.type)});
    at += FieldWidth(f.type, f.size);
  }
  // The header's counts were checked against the file: it holds every block they count.
  blocks_ = std::make_unique<BlockSource>(file_, header_, header_.fileBlocks);
  return DBIERR_NONE;
}

DBIResult TableReader::ForEachBlock(const BlockVisitor& visit) {
  if (!file_.is_open()) return DBIERR_INVALIDHNDL;
  if (header_.encrypted()) return DBIERR_PASSWORDPROTECTED;
  const TableHeader& h = header_;
  // Without a first block there is no chain to walk, which agrees only with a record count of
  // zero.
  if (h.firstBlock == 0) return h.numRecords == 0 ? DBIERR_NONE : DBIERR_BLOCKCORRUPT;

  ChainWalk walk(*blocks_, h.firstBlock, h.fileBlocks, h.recordSize, h.blockCapacity());
  std::uint64_t total = 0;
  ChainStep step;
  while (walk.Next(step)) {
    if (step.wrongBackLink || step.countFault != CountFault::None) return DBIERR_BLOCKCORRUPT;
    BlockView view;
    view.number = static_cast<std::uint16_t>(step.number);
    view.next = step.head.next;
    view.prev = step.head.prev;
    view.addDataSize = static_cast<std::int16_t>(LoadU16(step.block + 4));
    view.recordCount = step.count;
    view.records = step.block + kBlockHeaderSize;
    // An early stop skips the total check below, since the blocks not visited were never counted.
    if (!visit(view)) return DBIERR_NONE;
    total += view.recordCount;
  }
  if (walk.stop() == ChainStop::ReadFailed) return walk.readStatus();
  if (walk.stop() != ChainStop::End) return DBIERR_BLOCKCORRUPT;
  return total == h.numRecords ? DBIERR_NONE : DBIERR_BLOCKCORRUPT;
}

DBIResult TableReader::ForEachRecord(const RecordVisitor& visit) {
  // Lives outside the lambda so it runs on across blocks: blocks of 3 and 2 records give ordinals
  // 0 to 4, while indexInBlock restarts at 0.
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
    // The length comes from the record, so it is checked against the bytes the leader really
    // holds; substr alone would silently return a shorter value.
    if (ref.length > ref.leader.size()) return DBIERR_BLOBCORRUPT;
    out.assign(ref.leader.substr(0, ref.length));
    return DBIERR_NONE;
  }
  return mb_.Read(field, ref, out);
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
    // plan_ and header_.fields run in the same order, so the position of v in out is also the
    // field's index.
    const FieldDef& field = header_.fields[static_cast<std::size_t>(&v - out.data())];
    BlobRef ref = DecodeBlobRef(field, at);
    if (ref.is_blank()) {
      v.SetNull();
      continue;
    }
    std::string bytes;
    // On failure the fields before this one are already decoded, while this one and those after it
    // keep whatever out held, so out is usable only on DBIERR_NONE.
    if (DBIResult rc = ReadBlob(field, ref, bytes); rc != DBIERR_NONE) return rc;
    v = Value::Bytes(std::move(bytes));
  }
  return DBIERR_NONE;
}

}  // namespace engine::paradox
