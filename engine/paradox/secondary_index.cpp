/*
 * Finds the secondary indexes beside a table, reads what each one indexes, and works out the byte
 * layout of an index record. Listing pairs the .X and .Y files by suffix and believes the .X
 * header first; for a single-field index the file name serves when the header does not.
 * SecondaryLayout must go through Init before its other methods, which use the offsets Init sets:
 * MakeRecord fills a record by them and CompareIndexed counts on the indexed fields coming first.
 */
#include "engine/paradox/secondary_index.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <system_error>

#include "engine/paradox/companions.h"
#include "engine/paradox/index_entry.h"
#include "engine/paradox/value_codec.h"

namespace engine::paradox {

namespace {

// One character for each named index, tried in this order, so a table has room for 36 of them.
constexpr const char* kCompositeSuffixes = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsSecondaryDataType(FileType t) {
  return t == FileType::SecondaryData || t == FileType::SecondaryDataMaintained ||
         t == FileType::CompositeData || t == FileType::CompositeDataMaintained;
}

// Field position from a single-field suffix ("0A" -> 9), or -1.
int FieldFromSuffix(const std::string& suffix) {
  // Tested before std::stoi, which would throw on text that does not start with a hex digit.
  if (suffix.size() != 2 || !std::isxdigit(static_cast<unsigned char>(suffix[0])) ||
      !std::isxdigit(static_cast<unsigned char>(suffix[1]))) {
    return -1;
  }
  int number = std::stoi(suffix, nullptr, 16);
  // Suffixes count fields from 1, so 00 names none.
  return number >= 1 ? number - 1 : -1;
}

// What an .X header says of its index. False when it does not describe one of this table.
bool SpecFromHeader(const TableHeader& x, const TableHeader& table, bool composite,
                    SecondaryIndexSpec& spec) {
  if (!IsSecondaryDataType(x.fileType)) return false;
  // An .X key is the indexed fields followed by the table's own key, or by Tup No and Blk Num when
  // the table has none, as Init lays it out. With a two-field table key, an .X of three key fields
  // therefore indexes one field.
  const int extra = table.isKeyed() ? table.primaryKeyFields : 2;
  const int k = int(x.primaryKeyFields) - extra;
  if (k < 1 || k > int(kMaxIndexFields)) return false;
  spec.fields.clear();
  spec.descending.clear();
  if (x.fieldNumbers.empty()) {
    // Level-3 files record no field numbers: a single field, named at 0x15.
    if (k != 1 || x.indexFieldNumber == 0) return false;
    spec.fields.push_back(x.indexFieldNumber - 1u);
    spec.descending.push_back(false);
  } else {
    // Only the first k numbers are table fields; those after them number places in the .X record
    // itself.
    if (x.fieldNumbers.size() < std::size_t(k)) return false;
    for (int i = 0; i < k; ++i) {
      // The descending bit goes first, so that a zero number is still seen as zero; taking 1 from
      // it would wrap round.
      unsigned number = x.fieldNumbers[i] & ~kDescendingFieldBit;
      if (number == 0) return false;
      spec.fields.push_back(number - 1);
      spec.descending.push_back((x.fieldNumbers[i] & kDescendingFieldBit) != 0);
    }
  }
  // Must come before the name is looked up below, which uses the position without a test of its
  // own.
  for (unsigned f : spec.fields) {
    if (f >= table.fields.size()) return false;
  }
  spec.composite = composite;
  spec.name = composite ? x.indexName : table.fields[spec.fields[0]].name;
  spec.caseInsensitive = (x.indexFlags & kIndexFlagCaseInsensitive) != 0;
  spec.unique = (x.indexFlags & kIndexFlagUnique) != 0;
  if (x.indexFlags & kIndexFlagDescending) {
    // The whole index is descending where no field says which.
    if (!spec.anyDescending()) std::fill(spec.descending.begin(), spec.descending.end(), true);
  }
  spec.maintained = x.fileType == FileType::SecondaryDataMaintained ||
                    x.fileType == FileType::CompositeDataMaintained;
  // A single-field index can borrow its field's name; a named one without a name cannot be told
  // apart.
  return !composite || !spec.name.empty();
}

// The two halves of one index; a path stays empty when that half was not found.
struct Found {
  std::filesystem::path data, tree;
};

}  // namespace

bool SecondaryIndexSpec::anyDescending() const {
  return std::find(descending.begin(), descending.end(), true) != descending.end();
}

// A file that is already there keeps its name, so a rebuild replaces it. Otherwise the letter case
// follows the first letter of the table's extension: orders.db with XG0 gives orders.xg0,
// ORDERS.DB gives ORDERS.XG0.
std::filesystem::path CompanionPathFor(const std::filesystem::path& tablePath,
                                       const std::string& ext) {
  if (auto existing = FindCompanion(tablePath, ext)) return *existing;
  std::string own = tablePath.extension().string();
  bool lower = own.size() > 1 && std::islower(static_cast<unsigned char>(own[1]));
  std::string e = ext;
  for (char& c : e) {
    c = static_cast<char>(lower ? std::tolower(static_cast<unsigned char>(c))
                                : std::toupper(static_cast<unsigned char>(c)));
  }
  std::filesystem::path p = tablePath;
  p.replace_extension("." + e);
  return p;
}

// The reverse of FieldFromSuffix for positions 0 to 254: position 9 gives 0A. The mask keeps the
// result to two digits.
std::string SingleFieldSuffix(unsigned fieldPosition) {
  char buffer[8];
  std::snprintf(buffer, sizeof buffer, "%02X", (fieldPosition + 1) & 0xFF);
  return buffer;
}

std::vector<SecondaryIndex> ListSecondaryIndexes(const std::filesystem::path& tablePath,
                                                 const TableHeader& table) {
  IndexFiles files = ListIndexFiles(tablePath);
  // (composite, suffix) -> files; single-field suffixes sort by their hex value as strings do.
  std::map<std::pair<bool, std::string>, Found> found;
  for (const auto& s : files.secondary) found[{s.composite, s.suffix}] = Found{s.data, s.tree};
  for (const auto& p : files.unpaired) {
    std::string ext = Upper(p.extension().string());
    if (ext.size() < 2) continue;
    bool isData = ext[1] == 'X';
    // The extension still has its dot here: .XG3 is a named index with suffix 3, .X0A a
    // single-field one with suffix 0A. G is no hex digit, so the two forms cannot be confused.
    bool composite = ext.size() == 4 && ext[2] == 'G';
    std::string suffix = composite ? ext.substr(3) : ext.substr(2);
    Found& f = found[{composite, suffix}];
    (isData ? f.data : f.tree) = p;
  }

  std::vector<SecondaryIndex> out;
  for (const auto& [key, f] : found) {
    SecondaryIndex index;
    index.data = f.data;
    index.tree = f.tree;
    index.suffix = key.second;
    const bool composite = key.first;
    bool told = false;
    if (!f.data.empty()) {
      TableHeader x;
      index.headerStatus = ReadTableHeader(f.data, x);
      if (index.headerStatus == DBIERR_NONE) {
        told = SpecFromHeader(x, table, composite, index.spec);
        if (!told) index.headerStatus = DBIERR_INDEXCORRUPT;
      }
    } else {
      index.headerStatus = DBIERR_NOSUCHFILE;
    }
    // headerStatus keeps the failure, so the entry is listed but still marked as bad. A named
    // index whose header tells nothing is left out, since its suffix says nothing of its fields.
    if (!told && !composite) {
      // The file name still tells the field of a single-field index.
      int field = FieldFromSuffix(key.second);
      if (field < 0 || std::size_t(field) >= table.fields.size()) continue;
      // SpecFromHeader may have filled part of the spec before it gave up.
      index.spec = SecondaryIndexSpec{};
      index.spec.fields = {unsigned(field)};
      index.spec.descending = {false};
      index.spec.name = table.fields[field].name;
      index.spec.maintained = table.isKeyed();
      told = true;
    }
    if (told) out.push_back(std::move(index));
  }
  return out;
}

// Empty when all the suffixes are taken, which the caller must test for.
std::string FreeCompositeSuffix(const std::filesystem::path& tablePath) {
  for (const char* s = kCompositeSuffixes; *s; ++s) {
    std::string suffix(1, *s);
    if (!FindCompanion(tablePath, "XG" + suffix)) return suffix;
  }
  return {};
}

DBIResult SecondaryLayout::Init(const TableHeader& table, const SecondaryIndexSpec& spec) {
  *this = SecondaryLayout{};
  if (spec.fields.empty()) return DBIERR_INVALIDPARAM;
  if (spec.fields.size() > kMaxIndexFields) return DBIERR_INVALIDKEY;
  std::vector<unsigned> offsets;
  unsigned at = 0;
  // Offsets of all the table's fields come first, because an index may name its fields in any
  // order.
  for (const FieldDef& f : table.fields) {
    offsets.push_back(at);
    at += FieldWidth(f.type, f.size);
  }
  keyed_ = table.isKeyed();
  unsigned to = 0;
  for (std::size_t i = 0; i < spec.fields.size(); ++i) {
    unsigned f = spec.fields[i];
    if (f >= table.fields.size()) return DBIERR_INVALIDPARAM;
    const FieldDef& def = table.fields[f];
    if (IsBlobType(def.type)) return DBIERR_INVALIDKEY;
    // A list of directions shorter than the fields means ascending for the rest.
    bool desc = i < spec.descending.size() && spec.descending[i];
    unsigned w = FieldWidth(def.type, def.size);
    indexed_.push_back(Part{offsets[f], to, w, desc});
    fields_.push_back(def);
    indexedNumbers_.push_back(f + 1);
    descending_.push_back(desc);
    to += w;
  }
  indexedWidth_ = to;
  anyDescending_ = spec.anyDescending();
  if (keyed_) {
    // The whole table key follows, even a field that is indexed as well, which then stands in the
    // record twice.
    for (unsigned f = 0; f < table.primaryKeyFields && f < table.fields.size(); ++f) {
      const FieldDef& def = table.fields[f];
      unsigned w = FieldWidth(def.type, def.size);
      key_.push_back(Part{offsets[f], to, w, false});
      fields_.push_back(def);
      to += w;
    }
    // Taken before Blk Num is added: in a keyed table the block number is in the record but not in
    // its key.
    keyWidth_ = to;
    blockAt_ = to;
    fields_.push_back(MakeField("Blk Num", FieldType::Short));
    to += 2;
    keyFields_ = static_cast<std::uint16_t>(spec.fields.size() + key_.size());
  } else {
    tupNoAt_ = to;
    fields_.push_back(MakeField("Tup No", FieldType::Long));
    to += 4;
    blockAt_ = to;
    fields_.push_back(MakeField("Blk Num", FieldType::Short));
    to += 2;
    // Here Blk Num belongs to the key and only Tup Offset stays outside. For one indexed field 10
    // bytes wide, Tup No is at 10, Blk Num at 14, the key is 16 bytes wide and the record 18.
    keyWidth_ = to;
    tupOffsetAt_ = to;
    fields_.push_back(MakeField("Tup Offset", FieldType::Short));
    to += 2;
    keyFields_ = static_cast<std::uint16_t>(spec.fields.size() + 2);
  }
  recordSize_ = to;
  return DBIERR_NONE;
}

// For a descending index on the third field of a table with a one-field key, this gives 3 with the
// descending bit, then 2 and 3.
std::vector<std::uint16_t> SecondaryLayout::fieldNumbers() const {
  std::vector<std::uint16_t> numbers;
  for (std::size_t i = 0; i < indexedNumbers_.size(); ++i) {
    numbers.push_back(static_cast<std::uint16_t>(indexedNumbers_[i] |
                                                 (descending_[i] ? kDescendingFieldBit : 0)));
  }
  // The other fields are numbered by their own place in the .X record.
  for (std::size_t i = indexedNumbers_.size(); i < fields_.size(); ++i) {
    numbers.push_back(static_cast<std::uint16_t>(i + 1));
  }
  return numbers;
}

// `out` must have room for recordSize() bytes, and each of them is written. `ordinal` and
// `indexInBlock` count only for an unkeyed table.
void SecondaryLayout::MakeRecord(const std::uint8_t* rec, std::uint16_t block,
                                 std::uint64_t ordinal, unsigned indexInBlock,
                                 std::uint8_t* out) const {
  for (const Part& p : indexed_) std::memcpy(out + p.to, rec + p.from, p.width);
  for (const Part& p : key_) std::memcpy(out + p.to, rec + p.from, p.width);
  EncodeIndexWord(block, out + blockAt_);  // a block number: all 16 bits, as in tree entries
  if (!keyed_) {
    // Tup No counts from 1: ordinal 0 is stored as 1.
    EncodeSortableInt(static_cast<std::int64_t>(ordinal + 1), 4, out + tupNoAt_);
    EncodeSortableInt(indexInBlock, 2, out + tupOffsetAt_);
  }
}

// Takes two index records, not table records. Zero means equal indexed values, not the same
// record, which is what the unique test needs. In a descending field the sign is turned, so 5
// comes before 3.
int SecondaryLayout::CompareIndexed(const std::uint8_t* a, const std::uint8_t* b) const {
  // The indexed fields lead the record: without a descending one they compare as one run.
  if (!anyDescending_) return std::memcmp(a, b, indexedWidth_);
  for (const Part& p : indexed_) {
    int c = std::memcmp(a + p.to, b + p.to, p.width);
    if (c != 0) return p.descending ? -c : c;
  }
  return 0;
}

}  // namespace engine::paradox
