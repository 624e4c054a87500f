/*
 * Reads single values out of an .MB file and builds a new one as an image in memory. A reference's
 * index selects the layout: 0xFF means a block of the value's own, a lower number a slot in a
 * shared block. MbBuilder::Add writes the same two layouts that ReadMbBlob checks and reads, and
 * LazyBlobFile opens the file on first use and reads through ReadMbBlob.
 */
#include "engine/paradox/blob_file.h"

#include <cstring>

#include "engine/paradox/bytes.h"
#include "engine/paradox/companions.h"

namespace engine::paradox {

namespace {

constexpr std::uint32_t kSlotTable = 0x0C;
// 12 bytes of block head and 64 slots of 5 bytes end at 332; the next multiple of 16 is 336, or
// 0x150. The data must start on a chunk boundary because slots give positions in chunks.
constexpr std::uint32_t kSharedData = 0x150;
constexpr unsigned kChunk = 16;
constexpr unsigned kSlots = 64;
// (4096 - 336) / 16 = 235 chunks. The data starts at chunk 21, so the last is chunk 255, which
// still fits the slot's one-byte position.
constexpr unsigned kSharedChunks = (kMbUnit - kSharedData) / kChunk;
constexpr std::uint16_t kModNumber = 1;
constexpr std::uint8_t kGraphicPrefix[4] = {0x01, 0x00, 0x00, 0x01};

void StripGraphicPrefix(const FieldDef& field, std::string& data) {
  if (field.type != FieldType::Graphic || data.size() < 8) return;
  const auto* p = reinterpret_cast<const std::uint8_t*>(data.data());
  // Both the marker and the length must agree before anything is cut, so a picture that merely
  // begins with these four bytes stays whole. A 100-byte picture is stored as 108 bytes, and 108 -
  // 8 matches its length field.
  if (std::memcmp(p, kGraphicPrefix, 4) == 0 && LoadU32(p + 4) == data.size() - 8) {
    data.erase(0, 8);
  }
}

}  // namespace

DBIResult ReadMbBlob(const ReadOnlyFile& mb, const FieldDef& field, const BlobRef& ref,
                     std::string& out) {
  out.clear();
  const std::uint64_t size = mb.size();
  // Blocks start on unit boundaries, and unit 0 is the file's header, so offset 0 can never name a
  // value.
  if (ref.offset % kMbUnit != 0 || ref.offset == 0 || ref.offset >= size) {
    return DBIERR_BLOBCORRUPT;
  }
  if (ref.index == 0xFF) {
    std::uint8_t head[9];
    if (ref.offset + sizeof head > size) return DBIERR_BLOBCORRUPT;
    if (DBIResult rc = mb.ReadAt(ref.offset, head, sizeof head); rc != DBIERR_NONE) return rc;
    std::uint32_t units = LoadU16(head + 1);
    std::uint32_t length = LoadU32(head + 3);
    // The sums are done in 64 bits because a damaged length near 4 GB would wrap in 32. Checking
    // against the file size before the resize also keeps such a length from causing a huge
    // allocation.
    if (head[0] != 2 || length != ref.length || units == 0 ||
        std::uint64_t(length) + 9 > std::uint64_t(units) * kMbUnit ||
        std::uint64_t(ref.offset) + 9 + length > size) {
      return DBIERR_BLOBCORRUPT;
    }
    out.resize(length);
    if (DBIResult rc = mb.ReadAt(ref.offset + 9, out.data(), length); rc != DBIERR_NONE) {
      out.clear();
      return rc == DBIERR_TRUNCATED ? DBIResult(DBIERR_BLOBCORRUPT) : rc;
    }
  } else {
    if (ref.index >= kSlots || ref.offset + kMbUnit > size) return DBIERR_BLOBCORRUPT;
    std::uint8_t block[kMbUnit];
    if (DBIResult rc = mb.ReadAt(ref.offset, block, sizeof block); rc != DBIERR_NONE) return rc;
    // A slot holds the data position in chunks, the chunk count, two bytes of modification number,
    // and the bytes used in the last chunk. A 40-byte value has 3 chunks with 8 bytes in the last:
    // 2 * 16 + 8 = 40.
    const std::uint8_t* slot = block + kSlotTable + 5 * ref.index;
    std::uint32_t dataAt = std::uint32_t(slot[0]) * kChunk;
    std::uint32_t chunks = slot[1];
    std::uint32_t last = slot[4];
    if (block[0] != 3 || last == 0 || last > kChunk || chunks == 0 ||
        (chunks - 1) * kChunk + last != ref.length || dataAt < kSharedData ||
        dataAt + ref.length > kMbUnit) {
      return DBIERR_BLOBCORRUPT;
    }
    out.assign(reinterpret_cast<const char*>(block + dataAt), ref.length);
  }
  // Done last, because ref.length counts the stored bytes, prefix included.
  StripGraphicPrefix(field, out);
  return DBIERR_NONE;
}

MbBuilder::MbBuilder() : image_(kMbUnit, 0) {
  std::uint8_t* h = image_.data();
  h[0x00] = 0;
  StoreU16(h + 0x01, 1);
  StoreU16(h + 0x03, kModNumber);
  const std::uint8_t constant[5] = {0x82, 0x73, 0x02, 0x00, 0x29};
  std::memcpy(h + 0x05, constant, sizeof constant);
  StoreU16(h + 0x0B, 0x1000);
  StoreU16(h + 0x0D, 0x1000);
  h[0x10] = kChunk;
  StoreU16(h + 0x11, kSlots);
  StoreU16(h + 0x13, kMbLargeThreshold);
  StoreU16(h + 0x29, 0x02A1);
}

std::uint32_t MbBuilder::AppendUnits(std::uint32_t units) {
  auto offset = static_cast<std::uint32_t>(image_.size());
  // The resize may move the image, so pointers into it must be taken after this call.
  image_.resize(image_.size() + std::size_t(units) * kMbUnit, 0);
  return offset;
}

DBIResult MbBuilder::Put(const FieldDef& field, std::string_view value, std::uint8_t* at) {
  if (keepsExistingFile_) {
    // Here the value is already the field's stored bytes, so any other size would overrun the
    // field or leave part of it unwritten.
    if (value.size() != FieldWidth(field.type, field.size)) return DBIERR_BADVALUE;
    std::memcpy(at, value.data(), value.size());
    return DBIERR_NONE;
  }
  BlobRef ref;
  if (DBIResult rc = Add(field, value, ref); rc != DBIERR_NONE) return rc;
  EncodeBlobRef(ref, field, at);
  return DBIERR_NONE;
}

DBIResult MbBuilder::Add(const FieldDef& field, std::string_view value, BlobRef& ref) {
  // The leader is the part of the field in front of the reference. The subtraction is unsigned, so
  // field.size must be at least kBlobDescriptorSize.
  const std::size_t leader = field.size - kBlobDescriptorSize;
  ref = BlobRef{};
  ref.leader = value.substr(0, std::min(leader, value.size()));
  if (value.empty()) return DBIERR_NONE;
  // The whole value fits the leader: only the length is set, nothing goes into the image, and a
  // graphic gets no prefix.
  if (value.size() <= leader) {
    ref.length = static_cast<std::uint32_t>(value.size());
    return DBIERR_NONE;
  }
  std::string prefixed;
  std::string_view data = value;
  if (field.type == FieldType::Graphic) {
    prefixed.assign(reinterpret_cast<const char*>(kGraphicPrefix), 4);
    std::uint8_t len[4];
    StoreU32(len, static_cast<std::uint32_t>(value.size()));
    prefixed.append(reinterpret_cast<const char*>(len), 4);
    prefixed.append(value);
    data = prefixed;
  }
  const std::uint64_t length = data.size();
  ref.modNumber = kModNumber;

  // The length includes the graphic prefix, so a 2041-byte picture counts as 2049 and gets its own
  // block.
  if (length > kMbLargeThreshold) {
    // Rounds up with the 9-byte block head included: 4087 bytes fit one unit, 4088 need two.
    std::uint64_t units = (length + 9 + kMbUnit - 1) / kMbUnit;
    // Offsets are stored in 32 bits and the unit count in 16, so both are checked before the image
    // grows.
    if (image_.size() + units * kMbUnit > 0xFFFFF000u || units > 0xFFFF) return DBIERR_TABLEFULL;
    std::uint32_t at = AppendUnits(static_cast<std::uint32_t>(units));
    std::uint8_t* b = image_.data() + at;
    b[0] = 2;
    StoreU16(b + 1, static_cast<std::uint16_t>(units));
    StoreU32(b + 3, static_cast<std::uint32_t>(length));
    StoreU16(b + 7, kModNumber);
    std::memcpy(b + 9, data.data(), length);
    ref.offset = at;
    ref.index = 0xFF;
    ref.length = static_cast<std::uint32_t>(length);
    return DBIERR_NONE;
  }

  const unsigned chunks = static_cast<unsigned>((length + kChunk - 1) / kChunk);
  // A new shared block starts when slots or chunks run out. Room left in the earlier block is not
  // used again.
  if (sharedBlock_ == 0 || nextSlot_ < 0 || nextChunk_ + chunks > kSharedChunks) {
    if (image_.size() + kMbUnit > 0xFFFFF000u) return DBIERR_TABLEFULL;
    sharedBlock_ = AppendUnits(1);
    std::uint8_t* b = image_.data() + sharedBlock_;
    b[0] = 3;
    StoreU16(b + 1, 1);
    nextSlot_ = kSlots - 1;
    nextChunk_ = 0;
  }
  std::uint8_t* b = image_.data() + sharedBlock_;
  const std::uint32_t dataAt = kSharedData + nextChunk_ * kChunk;
  std::memcpy(b + dataAt, data.data(), length);
  std::uint8_t* slot = b + kSlotTable + 5 * nextSlot_;
  slot[0] = static_cast<std::uint8_t>(dataAt / kChunk);
  slot[1] = static_cast<std::uint8_t>(chunks);
  StoreU16(slot + 2, kModNumber);
  // Gives 1 to 16, never 0: a 32-byte value has 2 chunks and 16 here. The reader rejects 0.
  slot[4] = static_cast<std::uint8_t>(length - (chunks - 1) * kChunk);
  ref.offset = sharedBlock_;
  ref.index = static_cast<std::uint8_t>(nextSlot_);
  ref.length = static_cast<std::uint32_t>(length);
  // Slots go down from 63 while chunks go up. After slot 0 this becomes -1, which makes the next
  // small value open a new block.
  --nextSlot_;
  nextChunk_ += chunks;
  return DBIERR_NONE;
}

void LazyBlobFile::Reset(std::filesystem::path tablePath) {
  table_ = std::move(tablePath);
  path_.clear();
  // Closing the file and clearing tried_ makes the next Open search again, beside the new table.
  file_.Close();
  status_ = DBIERR_NONE;
  tried_ = false;
}

DBIResult LazyBlobFile::Open() {
  if (!tried_) {
    // Set before the attempt, so a failure is remembered too and later calls repeat its status
    // until Reset.
    tried_ = true;
    if (auto found = FindCompanion(table_, "MB")) {
      // Kept even when opening fails, so found() tells an unreadable .MB from a missing one.
      path_ = *found;
      status_ = file_.Open(path_, DBIERR_NOBLOBFILE);
    } else {
      status_ = DBIERR_NOBLOBFILE;
    }
  }
  return status_;
}

DBIResult LazyBlobFile::Read(const FieldDef& field, const BlobRef& ref, std::string& out) {
  if (DBIResult rc = Open(); rc != DBIERR_NONE) return rc;
  return ReadMbBlob(file_, field, ref, out);
}

}  // namespace engine::paradox
