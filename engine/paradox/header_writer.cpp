/*
 * Turns a layout description into the complete header bytes of a new data or index-tree file,
 * zero-padded to a multiple of 0x800. The variable part (field descriptors, names, numbers) is
 * assembled first, because its length decides the header size and the offsets that the fixed and
 * extended parts record. Counts and block links stay zero until the second function patches them
 * into the finished buffer, so a caller builds first and patches once its blocks are counted.
 */
#include "engine/paradox/header_writer.h"

#include <cstring>

#include "engine/paradox/bytes.h"

namespace engine::paradox {

namespace {
constexpr std::size_t kHeaderUnit = 0x800;
}  // namespace

DBIResult BuildFileHeader(const FileHeaderLayout& l, std::vector<std::uint8_t>& out) {
  const bool tree = l.fileType == FileType::PrimaryIndex ||
                    l.fileType == FileType::SecondaryTree ||
                    l.fileType == FileType::CompositeTree;
  // Index trees stay without the extended part at every version, so their variable part starts at
  // 0x58, as it does in data files of version 3 or 4.
  const bool extended = !tree && l.version >= 5;
  const std::size_t n = l.fields.size();
  const std::size_t nameArea = l.version >= 12 ? 261 : 79;
  // The name must be shorter than its area so that at least one zero byte ends it.
  if (n == 0 || n > 255 || l.tableName.size() >= nameArea) return DBIERR_INVALIDPARAM;

  // The variable part, laid out from its start.
  std::vector<std::uint8_t> var;
  auto put16 = [&](std::uint16_t v) {
    var.push_back(std::uint8_t(v));
    var.push_back(std::uint8_t(v >> 8));
  };
  // A tree record is the key plus three 16-bit values (block, count, a stored 0), hence 6; this
  // must agree with the entry size in BuildIndexTree.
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
  const std::size_t start = extended ? kExtendedHeaderEnd : kFixedHeaderSize;
  std::size_t numbersAt = 0, sortAt = 0, indexNameAt = 0;
  if (!tree) {
    for (const FieldDef& f : l.fields) {
      var.insert(var.end(), f.name.begin(), f.name.end());
      var.push_back(0);
    }
    if (extended) {
      numbersAt = start + var.size();
      for (std::size_t i = 0; i < n; ++i) {
        // A non-empty number list needs at least n entries, since at() throws past its end.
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
  // Rounds up to whole units: 0x801 bytes in use give 0x1000, while exactly 0x800 stays 0x800.
  const std::size_t headerSize = (real + kHeaderUnit - 1) / kHeaderUnit * kHeaderUnit;
  // 0xF800 is the largest multiple of 0x800 that a 16-bit size can hold; the next one, 0x10000,
  // would be stored as 0.
  if (headerSize > 0xF800 || recordSize > 0xFFFF) return DBIERR_INVALIDPARAM;

  out.assign(headerSize, 0);
  std::uint8_t* h = out.data();
  StoreU16(h + 0x00, static_cast<std::uint16_t>(recordSize));
  StoreU16(h + 0x02, static_cast<std::uint16_t>(headerSize));
  h[0x04] = static_cast<std::uint8_t>(l.fileType);
  h[0x05] = l.blockSizeCode;
  h[0x15] = l.indexFieldNumber;
  StoreU16(h + 0x21, static_cast<std::uint16_t>(n));
  StoreU16(h + 0x23, l.keyFields);
  if (extended) StoreU32(h + 0x25, kLevel4EncryptionMarker);
  h[0x29] = l.sortOrderCode;
  h[0x2C] = l.indexChangeCount;
  h[0x2D] = l.changeCount1;
  h[0x2E] = l.changeCount2;
  h[0x2F] = l.indexCounterCopy;
  h[0x39] = l.version;
  if (!tree) StoreU16(h + 0x3E, 0x0F1F);
  if (!tree) StoreU32(h + 0x49, l.autoIncrement);
  StoreU16(h + 0x51, static_cast<std::uint16_t>(real));
  if (extended) {
    h[0x56] = 0x20;
    StoreU16(h + 0x58, static_cast<std::uint16_t>(0x0100 + l.version));
    StoreU16(h + 0x5A, static_cast<std::uint16_t>(0x0100 + l.version));
    StoreU32(h + 0x60, l.updateTime);
    StoreU16(h + 0x64, l.hiFieldID != 0 ? l.hiFieldID : static_cast<std::uint16_t>(n + 1));
    // The offsets were taken from the start of the file but are stored relative to 0x58: numbers
    // at 0x178 are recorded as 0x120. A 0 for the index name means there is none.
    StoreU16(h + 0x66, static_cast<std::uint16_t>(numbersAt - 0x58));
    StoreU16(h + 0x68, static_cast<std::uint16_t>(indexNameAt ? indexNameAt - 0x58 : 0));
    StoreU16(h + 0x6A, l.codePage);
    h[0x6C] = 1;
    h[0x6D] = 1;
    StoreU16(h + 0x6E, static_cast<std::uint16_t>(sortAt - 0x58));
  }
  std::memcpy(h + start, var.data(), var.size());
  return DBIERR_NONE;
}

void SetChainCounts(std::vector<std::uint8_t>& header, const ChainCounts& c) {
  std::uint8_t* h = header.data();
  StoreU32(h + 0x06, c.numRecords);
  StoreU16(h + 0x0A, c.fileBlocks);
  StoreU16(h + 0x0C, c.fileBlocks);
  StoreU16(h + 0x0E, c.fileBlocks ? 1 : 0);
  StoreU16(h + 0x10, c.fileBlocks);
  StoreU16(h + 0x3A, c.fileBlocks);
  // The type is read back from the header, so BuildFileHeader must have filled it. For data files
  // the root and level values passed in are ignored.
  const auto type = static_cast<FileType>(h[0x04]);
  if (type == FileType::PrimaryIndex || type == FileType::SecondaryTree ||
      type == FileType::CompositeTree) {
    StoreU16(h + 0x1E, c.indexRoot);
    h[0x20] = c.indexLevels;
  }
}

}  // namespace engine::paradox
