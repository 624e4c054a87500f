// TUGetCRTblDescCount and TUFillCRTblDesc: the create/rebuild descriptor of a table, from its
// own files.
#include "engine/session/tu_descriptor.h"

#include <cstring>
#include <vector>

#include "engine/dbi.h"
#include "engine/session/names.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/header.h"
#include "engine/paradox/val_file.h"
#include "engine/session/tu_session.h"
#include "engine/paradox/block_source.h"

namespace engine {

namespace {

namespace fs = std::filesystem;
using paradox::FileType;

// What one descriptor is built from. CountsOf and the Fill functions work from the same
// TableParts, so the counts checked and the records written agree.
struct TableParts {
  paradox::TableStructure table;
  paradox::IndexFiles indexes;
  paradox::ValCounts val;
};

// Fails only when the table's structure cannot be read.
DBIResult ReadParts(const fs::path& db, TableParts& out) {
  paradox::ReadOnlyFile file;
  if (DBIResult rc = paradox::OpenTableStructure(db, file, out.table); rc != DBIERR_NONE) return rc;
  out.indexes = paradox::ListIndexFiles(db);
  // A .VAL that cannot be read holds no checks or links the table could be described with;
  // the rest of the descriptor stands without it (a rebuild then carries no checks over).
  if (paradox::ReadValCounts(db, out.val) != DBIERR_NONE) out.val = paradox::ValCounts{};
  return DBIERR_NONE;
}

// The primary index is counted from the header, even when its file is missing, because FillPrimary
// still writes a record for it. A keyed table with two secondary indexes gives 3. optParams and
// optData keep their 0.
DescriptorCounts CountsOf(const TableParts& p) {
  DescriptorCounts c;
  const paradox::TableHeader& h = p.table.header;
  c.fields = h.numFields;
  c.indexes = static_cast<std::uint16_t>((h.isKeyed() ? 1 : 0) + p.indexes.secondary.size());
  c.passwords = h.auxPasswords;
  c.validityChecks = p.val.validityChecks;
  c.links = static_cast<std::uint16_t>(p.val.childLinks + p.val.dependents);
  return c;
}

// i is 0-based and must lie within both the header's fields and t.offsets. Zeroing the record
// first is what leaves iSubType, iUnits2 and the reserved bytes 0.
void FillField(const paradox::TableStructure& t, std::size_t i, FLDDesc& d) {
  const paradox::FieldDef& f = t.header.fields[i];
  std::memset(&d, 0, sizeof d);
  d.iFldNum = static_cast<std::uint16_t>(i + 1);
  // The stored name bytes are preferred; f.name serves only when the header kept none for this
  // field.
  CopyToField(d.szName, sizeof d.szName,
              i < t.header.fieldNameBytes.size() ? t.header.fieldNameBytes[i] : f.name);
  d.iFldType = static_cast<std::uint16_t>(f.type);
  d.iUnits1 = f.size;
  d.iOffset = static_cast<std::uint16_t>(t.offsets[i]);
  d.iLen = static_cast<std::uint16_t>(paradox::FieldWidth(f.type, f.size));
}

void FillPrimary(const paradox::TableStructure& t, const paradox::IndexFiles& files, IDXDesc& d) {
  std::memset(&d, 0, sizeof d);
  d.bPrimary = 1;
  d.bUnique = 1;
  d.bMaintained = 1;
  // Without a primary index file the record still describes the key, with an empty file name and
  // bOutOfDate set.
  if (files.primary) CopyToField(d.szFileName, sizeof d.szFileName, files.primary->filename().string());
  d.bOutOfDate = files.primary ? 0 : 1;
  d.iFldsInKey = t.header.primaryKeyFields;
  d.iKeyLen = static_cast<std::uint16_t>(t.keyWidth);
  // A primary key is made of the table's leading fields, so a three-field key lists 1, 2, 3.
  // aiKeyFld has 16 slots, hence the second bound.
  for (std::size_t i = 0; i < t.header.primaryKeyFields && i < 16; ++i) {
    d.aiKeyFld[i] = static_cast<std::uint16_t>(i + 1);
  }
}

// Describes one secondary index from the header of its data file. id is the caller's running
// number, from 1, since 0 stands for the primary index.
void FillSecondary(const paradox::TableStructure& t, const paradox::SecondaryIndexFiles& files,
                   std::uint16_t id, IDXDesc& d) {
  std::memset(&d, 0, sizeof d);
  d.iIndexId = id;
  CopyToField(d.szFileName, sizeof d.szFileName, files.data.filename().string());
  paradox::TableHeader x;
  // An unreadable index keeps its number and file name and still takes up its record, so the
  // indexes after it stay in their places.
  if (paradox::ReadTableHeader(files.data, x) != DBIERR_NONE) {
    d.bOutOfDate = 1;
    return;
  }
  // The indexed fields lead the .X record; after them come the table's key (keyed tables) or
  // three locating fields (unkeyed tables), and the .X key counts both.
  const unsigned tail = t.header.isKeyed() ? t.header.primaryKeyFields : 2u;
  // With a two-field table key, an .X key of 5 fields leaves 3 indexed ones. The comparison keeps
  // the unsigned subtraction from wrapping when the .X header counts fewer fields than the tail.
  const unsigned indexed = x.primaryKeyFields > tail ? x.primaryKeyFields - tail : 0u;
  d.iFldsInKey = static_cast<std::uint16_t>(std::min(indexed, 16u));
  for (unsigned i = 0; i < d.iFldsInKey && i < x.fieldNumbers.size(); ++i) {
    // The low 15 bits are the field number and the high bit marks descending order: 0x8003 is
    // field 3, descending. One such field marks the whole index.
    d.aiKeyFld[i] = x.fieldNumbers[i] & 0x7FFF;
    if (x.fieldNumbers[i] & 0x8000) d.bDescending = 1;
  }
  // Only the indexed fields are summed; the tail that follows them in the .X record is left out of
  // iKeyLen.
  for (unsigned i = 0; i < d.iFldsInKey && i < x.fields.size(); ++i) {
    d.iKeyLen = static_cast<std::uint16_t>(d.iKeyLen + paradox::FieldWidth(x.fields[i].type, x.fields[i].size));
  }
  if (x.indexFlags & 0x10) d.bDescending = 1;
  d.bUnique = (x.indexFlags & 0x20) ? 1 : 0;
  d.bCaseInsensitive = (x.indexFlags & 0x01) ? 1 : 0;
  d.bMaintained = x.fileType == FileType::SecondaryDataMaintained ||
                  x.fileType == FileType::CompositeDataMaintained;
  d.iBlockSize = static_cast<std::uint16_t>(x.blockSize());
  std::string name = files.composite ? x.indexName : "";
  // A single-field index takes its name from the table's field. The range test comes before the
  // subscript because the number was read from the file, and 0 would index before the first field.
  if (!files.composite && d.iFldsInKey == 1 && d.aiKeyFld[0] >= 1 &&
      d.aiKeyFld[0] <= t.header.fields.size()) {
    name = t.header.fields[d.aiKeyFld[0] - 1].name;
  }
  CopyToField(d.szName, sizeof d.szName, name);
}

}  // namespace

// Goes through the same ReadParts and CountsOf as TUFillCRTblDesc, so both arrive at the same
// counts while the files do not change. out is written only on success.
DBIResult ReadDescriptorCounts(const fs::path& dbPath, DescriptorCounts& out) {
  TableParts parts;
  if (DBIResult rc = ReadParts(dbPath, parts); rc != DBIERR_NONE) return rc;
  out = CountsOf(parts);
  return DBIERR_NONE;
}

// Gives the counts a caller needs to size the blocks it passes to TUFillCRTblDesc. No output is
// touched unless the whole read succeeds.
DBIResult TUGetCRTblDescCount(hTUSes hTUSession, const char* pszTableName,
                              std::uint16_t* piFldCount, std::uint16_t* piIdxCount,
                              std::uint16_t* piSecRecCount, std::uint16_t* piValChkCount,
                              std::uint16_t* piRintCount, std::uint16_t* piOptParams,
                              std::uint16_t* piOptDataLen) {
  if (!TUSessionOpen(hTUSession)) return DBIERR_INVALIDHNDL;
  if (pszTableName == nullptr || !piFldCount || !piIdxCount || !piSecRecCount || !piValChkCount ||
      !piRintCount || !piOptParams || !piOptDataLen) {
    return DBIERR_INVALIDPARAM;
  }
  DescriptorCounts c;
  if (DBIResult rc = ReadDescriptorCounts(pszTableName, c); rc != DBIERR_NONE) return rc;
  *piFldCount = c.fields;
  *piIdxCount = c.indexes;
  *piSecRecCount = c.passwords;
  *piValChkCount = c.validityChecks;
  *piRintCount = c.links;
  *piOptParams = c.optParams;
  *piOptDataLen = c.optData;
  return DBIERR_NONE;
}

// The caller sets the counts and block pointers in pTblDesc beforehand; they are read here, not
// changed. The table is read afresh, so blocks sized before it grew are refused.
DBIResult TUFillCRTblDesc(hTUSes hTUSession, CRTblDesc* pTblDesc, const char* pszTableName,
                          std::uint32_t /*iOptions*/) {
  if (!TUSessionOpen(hTUSession)) return DBIERR_INVALIDHNDL;
  if (pTblDesc == nullptr || pszTableName == nullptr) return DBIERR_INVALIDPARAM;
  TableParts parts;
  if (DBIResult rc = ReadParts(pszTableName, parts); rc != DBIERR_NONE) return rc;
  const DescriptorCounts need = CountsOf(parts);
  CRTblDesc& d = *pTblDesc;
  // Each block must hold what the table has; nothing is written past a count.
  auto fits = [](std::uint16_t have, const void* block, std::uint16_t needed) {
    // A null block is accepted when nothing goes into it. A larger block passes too, and its
    // surplus records are left as they were.
    return have >= needed && (needed == 0 || block != nullptr);
  };
  // Every block is checked before the first write, so a refused call leaves them all untouched.
  if (!fits(d.iFldCount, d.pfldDesc, need.fields) || !fits(d.iIdxCount, d.pidxDesc, need.indexes) ||
      !fits(d.iSecRecCount, d.psecDesc, need.passwords) ||
      !fits(d.iValChkCount, d.pvchkDesc, need.validityChecks) ||
      !fits(d.iRintCount, d.printDesc, need.links)) {
    return DBIERR_INVALIDPARAM;
  }
  const paradox::TableStructure& t = parts.table;
  auto* fields = static_cast<FLDDesc*>(d.pfldDesc);
  for (std::size_t i = 0; i < need.fields; ++i) FillField(t, i, fields[i]);
  auto* indexes = static_cast<IDXDesc*>(d.pidxDesc);
  // Next free index record. A keyed table puts the primary in record 0 and secondary 1 in record
  // 1; an unkeyed one starts with secondary 1 in record 0.
  std::uint16_t at = 0;
  if (t.header.isKeyed()) FillPrimary(t, parts.indexes, indexes[at++]);
  std::uint16_t id = 1;
  for (const paradox::SecondaryIndexFiles& files : parts.indexes.secondary) {
    FillSecondary(t, files, id++, indexes[at++]);
  }
  auto* passwords = static_cast<SECDesc*>(d.psecDesc);
  for (std::uint16_t i = 0; i < need.passwords; ++i) {
    std::memset(&passwords[i], 0, sizeof passwords[i]);
    passwords[i].iSecNum = static_cast<std::uint16_t>(i + 1);
  }
  auto* checks = static_cast<VCHKDesc*>(d.pvchkDesc);
  std::vector<paradox::ValidityCheck> read;
  // Failure here is not returned: the records are still numbered below, with the rest zero.
  if (paradox::ReadValidityChecks(pszTableName, t.header, read) != DBIERR_NONE) read.clear();
  paradox::TakeOutImpossibleChecks(read, t.header);  // bounds no record can meet are not handed on
  // Runs to the count checked against the block, not to read.size(), so a longer list cannot write
  // past it.
  for (std::uint16_t i = 0; i < need.validityChecks; ++i) {
    VCHKDesc& c = checks[i];
    std::memset(&c, 0, sizeof c);
    c.iSeqNum = static_cast<std::uint16_t>(i + 1);
    if (i >= read.size()) continue;
    c.iFldNum = static_cast<std::uint16_t>(read[i].field + 1);
    c.bRequired = read[i].required ? 1 : 0;
    if (read[i].minimum) {
      c.bHasMinVal = 1;
      // The copy stops at the shorter of bound and buffer; a 4-byte bound fills the first 4 bytes
      // and the rest stay zero.
      std::memcpy(c.aMinVal, read[i].minimum->data(), std::min(read[i].minimum->size(), sizeof c.aMinVal));
    }
    if (read[i].maximum) {
      c.bHasMaxVal = 1;
      std::memcpy(c.aMaxVal, read[i].maximum->data(), std::min(read[i].maximum->size(), sizeof c.aMaxVal));
    }
  }
  auto* links = static_cast<RINTDesc*>(d.printDesc);
  for (std::uint16_t i = 0; i < need.links; ++i) {
    std::memset(&links[i], 0, sizeof links[i]);
    links[i].iRintNum = static_cast<std::uint16_t>(i + 1);
    // With 2 child links and 1 dependent the types are 1, 1, 2.
    links[i].eType = i < parts.val.childLinks ? 1 : 2;
  }
  return DBIERR_NONE;
}

}  // namespace engine
