/*
 * Lays out a file header in memory from a layout description, then stamps the counts into it once
 * the blocks are known. BuildFileHeader first assembles the variable part (field types, name area,
 * names, numbers) to learn its length, sizes the header from that, fills the fixed and extended
 * parts at their offsets and copies the variable part in after them. When the layout points to a
 * kept header, that header's size guides the new one and some of its bytes then overwrite what was
 * just stored. SetChainCounts works on a finished buffer, since it reads the file type back out of
 * it.
 */
#include "engine/paradox/header_writer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "engine/paradox/bytes.h"
#include "engine/paradox/header_offsets.h"

namespace engine::paradox {

namespace {

constexpr std::size_t kHeaderUnit = 0x800;

// The header size for `real` bytes of header content.
std::size_t HeaderSizeFor(std::size_t real, const TableHeader* kept) {
  const std::size_t rounded = (real + kHeaderUnit - 1) / kHeaderUnit * kHeaderUnit;
  if (kept == nullptr) return rounded;
  if (real <= kept->headerSize) return kept->headerSize;
  return kept->headerSize % kHeaderUnit == 0 ? rounded : real;
}

// Bytes of the fixed part that a writer has no value of its own for, as [from, to).
constexpr std::pair<std::size_t, std::size_t> kKeptFixedBytes[] = {
    {hdr::kUnknown12, hdr::kModifiedFlags1},
    {hdr::kRunTimePointers1, hdr::kIndexRoot},
    {hdr::kUnknown2B, hdr::kIndexChangeCount},
    {hdr::kRunTimePointers2, hdr::kFileVersion},  // and the write protection
    {hdr::kUnknown3C, hdr::kAutoIncrement},       // passwords and their marks
    {hdr::kUnknown50, hdr::kRealHeaderSize},
    {hdr::kUnknown53, hdr::kFixedEnd},            // referential integrity, level marks
};
constexpr std::pair<std::size_t, std::size_t> kKeptExtendedBytes[] = {
    {hdr::kUnknown6C, hdr::kSortOrderNameOffset},  // unknown
    {hdr::kChangeCount4, hdr::kExtendedEnd},       // change counters
};

// Runs on a header already filled by BuildFileHeader: it reads back the version and the
// autoincrement value stored there. `out` must reach at least kFixedEnd.
void KeepHeaderBytes(const TableHeader& kept, std::size_t numFields, std::vector<std::uint8_t>& out) {
  const std::vector<std::uint8_t>& old = kept.raw;
  std::uint8_t* h = out.data();
  // A kept header without its raw bytes has nothing to copy, so the new header stays as built.
  if (old.size() < hdr::kFixedEnd) return;
  for (auto [from, to] : kKeptFixedBytes) std::memcpy(h + from, old.data() + from, to - from);
  // Replaces the changeCount2 that came from the layout.
  h[hdr::kChangeCount2] = kept.changeCount2;
  // Tables before level 5 have no autoincrement field and hold something else there.
  if (kept.tableLevel() >= 5) {
    // The larger counter wins, so numbers already handed out do not come round again: kept 120
    // against a layout value of 100 gives 120.
    StoreU32(h + hdr::kAutoIncrement, std::max(kept.autoIncrement, LoadU32(h + hdr::kAutoIncrement)));
  } else {
    std::memcpy(h + hdr::kAutoIncrement, old.data() + hdr::kAutoIncrement, 4);
  }
  const bool extended = h[hdr::kFileVersion] >= 5 && out.size() >= hdr::kExtendedEnd;
  // The extended part is copied when both headers have one. A level-3 table rebuilt at a higher
  // level has no old bytes there, and the values stored from the layout stand.
  if (!kept.hasExtended || !extended || old.size() < hdr::kExtendedEnd) return;
  for (auto [from, to] : kKeptExtendedBytes) std::memcpy(h + from, old.data() + from, to - from);
  StoreU32(h + hdr::kFileUpdateTime, kept.fileUpdateTime);
  // One past the field count is the floor: with 5 fields, a kept value of 9 stays 9 and a kept
  // value of 4 becomes 6. The layout's own hiFieldID gives way to this.
  StoreU16(h + hdr::kHiFieldID,
           std::max<std::uint16_t>(kept.hiFieldID, static_cast<std::uint16_t>(numFields + 1)));
}

}  // namespace

DBIResult BuildFileHeader(const FileHeaderLayout& l, std::vector<std::uint8_t>& out) {
  const bool tree = l.fileType == FileType::PrimaryIndex ||
                    l.fileType == FileType::SecondaryTree ||
                    l.fileType == FileType::CompositeTree;
  // Trees go without the extended part whatever their version, so their variable part starts at
  // kFixedEnd.
  const bool extended = !tree && l.version >= 5;
  const std::size_t n = l.fields.size();
  const std::size_t nameArea = l.version >= 12 ? 261 : 79;
  // The name must be shorter than its area, which leaves at least one zero byte to end it: 78
  // bytes at most in an area of 79, 260 in one of 261.
  if (n == 0 || n > 255 || l.tableName.size() >= nameArea) return DBIERR_INVALIDPARAM;

  // The variable part, laid out from its start.
  std::vector<std::uint8_t> var;
  auto put16 = [&](std::uint16_t v) {
    var.push_back(std::uint8_t(v));
    var.push_back(std::uint8_t(v >> 8));
  };
  // A tree's record is its key plus the three 16-bit words of an index entry, hence the 6 bytes on
  // top of the field widths.
  unsigned recordSize = tree ? 6 : 0;
  for (const FieldDef& f : l.fields) {
    var.push_back(static_cast<std::uint8_t>(f.type));
    var.push_back(f.size);
    recordSize += FieldWidth(f.type, f.size);
  }
  var.insert(var.end(), 4, 0);                   // table-name pointer
  if (!tree) var.insert(var.end(), 4 * n, 0);    // field-name pointers
  std::size_t nameAt = var.size();
  var.insert(var.end(), nameArea, 0);
  std::memcpy(var.data() + nameAt, l.tableName.data(), l.tableName.size());
  // Offsets taken from here on are `start` plus the length so far, which is the position in the
  // whole header because `var` is copied to `start` at the end.
  const std::size_t start = extended ? hdr::kExtendedEnd : hdr::kFixedEnd;
  std::size_t numbersAt = 0, sortAt = 0, indexNameAt = 0;
  if (!tree) {
    for (const FieldDef& f : l.fields) {
      var.insert(var.end(), f.name.begin(), f.name.end());
      var.push_back(0);
    }
    if (extended) {
      numbersAt = start + var.size();
      for (std::size_t i = 0; i < n; ++i) {
        // A fieldNumbers list that is not empty must have an entry for each field; at() throws on
        // a shorter one.
        put16(l.fieldNumbers.empty() ? std::uint16_t(i + 1) : l.fieldNumbers.at(i));
      }
      sortAt = start + var.size();
      var.insert(var.end(), l.sortOrderName.begin(), l.sortOrderName.end());
      var.push_back(0);
      if (!l.indexName.empty()) {
        indexNameAt = start + var.size();
        var.insert(var.end(), l.indexName.begin(), l.indexName.end());
        var.push_back(0);
      }
    } else {
      var.insert(var.end(), 6, 0);  // level-3 files end their header part with six zeros
    }
  }
  const std::size_t real = start + var.size();
  const std::size_t headerSize = HeaderSizeFor(real, l.kept);
  // Header size and record size are stored as 16-bit words. 0xF800 is 31 units of 0x800; the next
  // multiple, 0x10000, would be stored as 0.
  if (headerSize > 0xF800 || recordSize > 0xFFFF) return DBIERR_INVALIDPARAM;

  out.assign(headerSize, 0);
  std::uint8_t* h = out.data();
  StoreU16(h + hdr::kRecordSize, static_cast<std::uint16_t>(recordSize));
  StoreU16(h + hdr::kHeaderSize, static_cast<std::uint16_t>(headerSize));
  h[hdr::kFileType] = static_cast<std::uint8_t>(l.fileType);
  h[hdr::kBlockSizeCode] = l.blockSizeCode;
  h[hdr::kIndexFieldNumber] = l.indexFieldNumber;
  StoreU16(h + hdr::kNumFields, static_cast<std::uint16_t>(n));
  StoreU16(h + hdr::kPrimaryKeyFields, l.keyFields);
  if (extended) StoreU32(h + hdr::kEncryption1, kLevel4EncryptionMarker);
  h[hdr::kSortOrder] = l.sortOrderCode;
  h[hdr::kIndexChangeCount] = l.indexChangeCount;
  h[hdr::kChangeCount1] = l.changeCount1;
  h[hdr::kChangeCount2] = l.changeCount2;
  h[hdr::kIndexCounterCopy] = l.indexCounterCopy;
  h[hdr::kFileVersion] = l.version;
  if (!tree) StoreU16(h + hdr::kUnencryptedMark, 0x0F1F);
  if (!tree) StoreU32(h + hdr::kAutoIncrement, l.autoIncrement);
  // The content length before padding; the bytes between it and headerSize stay zero from the
  // assign above.
  StoreU16(h + hdr::kRealHeaderSize, static_cast<std::uint16_t>(real));
  if (extended) {
    h[hdr::kLevel4Mark] = 0x20;
    StoreU16(h + hdr::kFileVerID2, static_cast<std::uint16_t>(0x0100 + l.version));
    StoreU16(h + hdr::kFileVerID3, static_cast<std::uint16_t>(0x0100 + l.version));
    StoreU32(h + hdr::kFileUpdateTime, l.updateTime);
    StoreU16(h + hdr::kHiFieldID, l.hiFieldID != 0 ? l.hiFieldID : static_cast<std::uint16_t>(n + 1));
    StoreU16(h + hdr::kFieldNumbersOffset,
             static_cast<std::uint16_t>(numbersAt - hdr::kVariableOffsetBase));
    // Files without an index name store 0 here. A real indexNameAt cannot be 0, as it lies past
    // `start`.
    StoreU16(h + hdr::kIndexNameOffset,
             static_cast<std::uint16_t>(indexNameAt ? indexNameAt - hdr::kVariableOffsetBase : 0));
    StoreU16(h + hdr::kCodePage, l.codePage);
    h[hdr::kUnknown6C] = 1;
    h[hdr::kUnknown6D] = 1;
    StoreU16(h + hdr::kSortOrderNameOffset,
             static_cast<std::uint16_t>(sortAt - hdr::kVariableOffsetBase));
  }
  std::memcpy(h + start, var.data(), var.size());
  // Comes last because it overwrites values stored above, such as the one at kUnknown6C, and
  // relies on the version byte being in place.
  if (l.kept) KeepHeaderBytes(*l.kept, n, out);
  return DBIERR_NONE;
}

void SetChainCounts(std::vector<std::uint8_t>& header, const ChainCounts& c) {
  std::uint8_t* h = header.data();
  StoreU32(h + hdr::kNumRecords, c.numRecords);
  StoreU16(h + hdr::kUsedBlocks, c.fileBlocks);
  StoreU16(h + hdr::kFileBlocks, c.fileBlocks);
  // The blocks form one chain numbered from 1, so 7 blocks give first 1 and last 7, while an empty
  // file gets 0 for both ends.
  StoreU16(h + hdr::kFirstBlock, c.fileBlocks ? 1 : 0);
  StoreU16(h + hdr::kLastBlock, c.fileBlocks);
  StoreU16(h + hdr::kMaxBlocks, c.fileBlocks);
  const auto type = static_cast<FileType>(h[hdr::kFileType]);
  // Root and level count are written for tree files alone; in a data file those bytes are left as
  // they were.
  if (type == FileType::PrimaryIndex || type == FileType::SecondaryTree ||
      type == FileType::CompositeTree) {
    StoreU16(h + hdr::kIndexRoot, c.indexRoot);
    h[hdr::kIndexLevels] = c.indexLevels;
  }
}

}  // namespace engine::paradox
