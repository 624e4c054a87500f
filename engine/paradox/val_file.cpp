/*
 * Parses the .VAL found beside a table, picks out checks whose bounds make no sense, and builds
 * the file's bytes without given bounds. Both readers open it through OpenVal, and a table without
 * one is a success with nothing in it. ReadValidityChecks notes where each check and its bounds
 * sit; TakeOutImpossibleChecks hands back copies that keep those positions, and ValWithoutBounds
 * cuts by them, so the file must not change between the two. Nothing is written to disk here: the
 * result is a byte vector.
 */
#include "engine/paradox/val_file.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "engine/paradox/bytes.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/file_io.h"
#include "engine/paradox/sort_orders.h"
#include "engine/paradox/value_codec.h"

namespace engine::paradox {

namespace {

// Header.
constexpr std::size_t kValHeaderSize = 0x35;
constexpr std::size_t kRestructureCopy = 0x00;  // u8, the table's 0x2E
constexpr std::size_t kVersionCopy = 0x01;      // u8, the table's version byte (newer layout)
constexpr std::size_t kCheckCount = 0x02;       // u8
constexpr std::size_t kFooterAt = 0x09;         // u32 (newer layout)
constexpr std::size_t kIntegrityAt = 0x0D;      // u32, 0 = none (newer layout)
// Integrity section.
constexpr std::size_t kChildLinkSize = 0x1E0;
// Counted from the start of the integrity section, not of the file.
constexpr std::size_t kDependentsCountAt = 0xBA;
constexpr std::size_t kDependentSize = 0x12A;
// Validity-check records.
constexpr std::size_t kRecordHead = 0x1C;
// This offset and those up to kPictureMarker count from the start of the check's record.
constexpr std::size_t kPictureLength = 0x01;
constexpr std::size_t kRequired = 0x02;
constexpr std::size_t kLookupMarker = 0x04;
constexpr std::size_t kMinimumMarker = 0x0C;
constexpr std::size_t kMaximumMarker = 0x10;
constexpr std::size_t kDefaultMarker = 0x14;
constexpr std::size_t kPictureMarker = 0x18;
constexpr std::size_t kLookupSize = 0x1A + 0x36;
// The most of a .VAL the checks are read from: far more than 255 fields of checks can take.
constexpr std::uint64_t kMostRead = 1u << 24;

// The newer layout copies a level-4+ version byte; the older one holds 1 there.
bool NewerLayout(const std::uint8_t* head) {
  return TableLevelFromVersion(head[kVersionCopy]) >= 4;
}

bool Blank(const std::string& bytes) {
  return std::all_of(bytes.begin(), bytes.end(), [](char c) { return c == 0; });
}

// Opens the .VAL beside the table: false when there is none.
DBIResult OpenVal(const std::filesystem::path& tablePath, ReadOnlyFile& file, bool& found) {
  found = false;
  auto path = FindCompanion(tablePath, "VAL");
  if (!path) return DBIERR_NONE;
  // Set before the open, so that a .VAL that is there but cannot be read still counts as found.
  found = true;
  if (DBIResult rc = file.Open(*path, DBIERR_NOSUCHFILE); rc != DBIERR_NONE) return rc;
  // Callers index the fixed header without further tests, which this minimum size allows.
  return file.size() < kValHeaderSize ? DBIResult(DBIERR_VALFILECORRUPT) : DBIResult(DBIERR_NONE);
}

}  // namespace

DBIResult ReadValCounts(const std::filesystem::path& tablePath, ValCounts& out) {
  out = ValCounts{};
  ReadOnlyFile file;
  if (DBIResult rc = OpenVal(tablePath, file, out.present); rc != DBIERR_NONE || !out.present) {
    return rc;
  }
  const std::uint64_t size = file.size();
  std::uint8_t head[kValHeaderSize];
  if (DBIResult rc = file.ReadAt(0, head, sizeof head); rc != DBIERR_NONE) return rc;
  out.validityChecks = head[kCheckCount];

  const std::uint32_t riAt = NewerLayout(head) ? LoadU32(head + kIntegrityAt) : 0;
  if (riAt == 0) return DBIERR_NONE;
  // The sum is taken in 64 bits: in 32, an offset of 0xFFFFFFFF plus 2 would wrap to 1 and pass.
  if (riAt < kValHeaderSize || std::uint64_t(riAt) + 2 > size) return DBIERR_VALFILECORRUPT;
  std::uint8_t word[2];
  if (DBIResult rc = file.ReadAt(riAt, word, 2); rc != DBIERR_NONE) return rc;
  const std::uint16_t children = LoadU16(word);
  if (children != 0) {
    // Two links, for example, need 2 + 2 * 480 = 962 bytes from riAt. The count goes to `out` only
    // once it fits, so a failure leaves validityChecks and present set and the link counts 0.
    if (std::uint64_t(riAt) + 2 + std::uint64_t(children) * kChildLinkSize > size) {
      return DBIERR_VALFILECORRUPT;
    }
    out.childLinks = children;
    return DBIERR_NONE;
  }
  // Parent side: the number of dependent tables sits further on, then their records.
  const std::uint64_t countAt = std::uint64_t(riAt) + kDependentsCountAt;
  if (countAt + 2 > size) return DBIERR_VALFILECORRUPT;
  if (DBIResult rc = file.ReadAt(countAt, word, 2); rc != DBIERR_NONE) return rc;
  const std::uint16_t dependents = LoadU16(word);
  if (countAt + 2 + std::uint64_t(dependents) * kDependentSize > size) {
    return DBIERR_VALFILECORRUPT;
  }
  out.dependents = dependents;
  return DBIERR_NONE;
}

DBIResult ReadValidityChecks(const std::filesystem::path& tablePath, const TableHeader& table,
                             std::vector<ValidityCheck>& out) {
  // `out` stays empty on every failure and for a stale file, as the checks gather in a local
  // vector until the last record has parsed.
  out.clear();
  ReadOnlyFile file;
  bool found = false;
  if (DBIResult rc = OpenVal(tablePath, file, found); rc != DBIERR_NONE || !found) return rc;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(std::min(file.size(), kMostRead)));
  if (DBIResult rc = file.ReadAt(0, bytes.data(), bytes.size()); rc != DBIERR_NONE) return rc;
  if (bytes[kRestructureCopy] != table.changeCount2) return DBIERR_NONE;  // out of date
  const unsigned count = bytes[kCheckCount];
  std::vector<ValidityCheck> checks;
  std::size_t at = kValHeaderSize;
  for (unsigned c = 0; c < count; ++c) {
    if (at + kRecordHead > bytes.size()) return DBIERR_VALFILECORRUPT;
    const std::uint8_t* r = bytes.data() + at;
    ValidityCheck check;
    check.field = r[0];
    // The later functions index table.fields with this number untested, so they must be given the
    // same table.
    if (check.field >= table.fields.size()) return DBIERR_VALFILECORRUPT;
    const FieldDef& f = table.fields[check.field];
    const unsigned width = FieldWidth(f.type, f.size);
    check.required = r[kRequired] != 0;
    std::size_t item = at + kRecordHead;
    // The skip may run past the end of the bytes; the size tests that follow, at the latest the
    // one after the picture, catch it.
    if (LoadU32(r + kLookupMarker) != 0) item += kLookupSize;
    check.recordAt = at;
    check.boundsAt = item;
    // Steps over one optional item of the field's width. A zero marker means that the item takes
    // no bytes, so `item` stays put; a blank bound or one of a blob field is not kept, yet its
    // bytes are still passed, or all that follows would be read from the wrong place.
    auto take = [&](std::size_t marker, std::optional<std::string>* into) {
      if (LoadU32(r + marker) == 0) return true;
      if (item + width > bytes.size()) return false;
      if (into && !IsBlobType(f.type)) {
        std::string bound(reinterpret_cast<const char*>(bytes.data() + item), width);
        // A bound in a blank encoding bounds nothing.
        if (!Blank(bound)) *into = std::move(bound);
      }
      item += width;
      return true;
    };
    if (!take(kMinimumMarker, &check.minimum) || !take(kMaximumMarker, &check.maximum)) {
      return DBIERR_VALFILECORRUPT;
    }
    // Taken before the default is passed, so that it spans the minimum and maximum only. For a
    // first record at 0x35 with no lookup and both bounds on a 4-byte field, boundsAt is 0x51,
    // boundsBytes is 8 and a default would start at 0x59.
    check.boundsBytes = static_cast<unsigned>(item - check.boundsAt);
    if (!take(kDefaultMarker, nullptr)) return DBIERR_VALFILECORRUPT;
    if (LoadU32(r + kPictureMarker) != 0) item += r[kPictureLength];
    if (item > bytes.size()) return DBIERR_VALFILECORRUPT;
    checks.push_back(std::move(check));
    // Records carry no length of their own: the next one starts where this one's last item ends,
    // so one misjudged item would shift every later record.
    at = item;
  }
  out = std::move(checks);
  return DBIERR_NONE;
}

std::string ImpossibleValidityCheck(const ValidityCheck& c, const TableHeader& table) {
  const FieldDef& f = table.fields[c.field];
  for (const auto* bound : {&c.minimum, &c.maximum}) {
    // BCD digits need not be in the one form the engine writes.
    if (!*bound || f.type == FieldType::Bcd) continue;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>((*bound)->data());
    std::vector<std::uint8_t> again((*bound)->size());
    if (EncodeField(f, DecodeField(f, bytes), again.data()) != DBIERR_NONE ||
        std::memcmp(again.data(), bytes, again.size()) != 0) {
      return std::string(bound == &c.minimum ? "o mínimo" : "o máximo") + " do campo " + f.name +
             " não é um valor do seu tipo";
    }
  }
  const bool ordered = f.type != FieldType::Alpha || KeyOrderGuard(table.sortOrderName).alwaysCertain();
  // std::string compares its chars as unsigned bytes, the same order as the memcmp that judges
  // records. Equal bounds pass, as one value still meets both.
  if (c.minimum && c.maximum && ordered && *c.minimum > *c.maximum) {
    return "o mínimo do campo " + f.name + " está acima do máximo";
  }
  return {};
}

std::vector<ValidityCheck> TakeOutImpossibleChecks(std::vector<ValidityCheck>& checks,
                                                   const TableHeader& table) {
  std::vector<ValidityCheck> impossible;
  for (ValidityCheck& c : checks) {
    if (ImpossibleValidityCheck(c, table).empty()) continue;
    // Copied before the resets, so that the caller gets the bounds as read. The entry itself stays
    // in `checks` for its required flag.
    impossible.push_back(c);
    c.minimum.reset();
    c.maximum.reset();
  }
  return impossible;
}

DBIResult ValWithoutBounds(const std::filesystem::path& valPath,
                           const std::vector<ValidityCheck>& checks, std::vector<std::uint8_t>& out) {
  ReadOnlyFile file;
  if (DBIResult rc = file.Open(valPath, DBIERR_NOSUCHFILE); rc != DBIERR_NONE) return rc;
  // A file over the limit is refused rather than cut short, because `out` has to be the whole
  // file.
  if (file.size() < kValHeaderSize || file.size() > kMostRead) return DBIERR_VALFILECORRUPT;
  out.resize(static_cast<std::size_t>(file.size()));
  if (DBIResult rc = file.ReadAt(0, out.data(), out.size()); rc != DBIERR_NONE) return rc;
  if (!NewerLayout(out.data())) return DBIERR_NOTSUPPORTED;
  // From the last check back, so that the places of those before stay as read.
  std::vector<const ValidityCheck*> order;
  for (const ValidityCheck& c : checks) order.push_back(&c);
  std::sort(order.begin(), order.end(),
            [](const ValidityCheck* a, const ValidityCheck* b) { return a->boundsAt > b->boundsAt; });
  for (const ValidityCheck* c : order) {
    if (c->recordAt + kRecordHead > out.size() || c->boundsAt + c->boundsBytes > out.size()) {
      return DBIERR_VALFILECORRUPT;
    }
    // The record head lies before its bounds, so clearing the markers is unaffected by the erase
    // below.
    StoreU32(out.data() + c->recordAt + kMinimumMarker, 0);
    StoreU32(out.data() + c->recordAt + kMaximumMarker, 0);
    out.erase(out.begin() + c->boundsAt, out.begin() + c->boundsAt + c->boundsBytes);
    for (std::size_t offset : {kFooterAt, kIntegrityAt}) {
      const std::uint32_t at = LoadU32(out.data() + offset);
      // With 8 bytes cut at 0x51, a footer offset of 0x200 becomes 0x1F8. An integrity offset of 0
      // is never above boundsAt, so it goes on meaning none.
      if (at > c->boundsAt) StoreU32(out.data() + offset, at - c->boundsBytes);
    }
  }
  return DBIERR_NONE;
}

}  // namespace engine::paradox
