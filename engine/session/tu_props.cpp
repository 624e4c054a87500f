// The physical properties of a table, read from its own files: the .DB header, the index
// files beside it and its .VAL file.
#include <cstring>

#include "engine/dbi.h"
#include "engine/session/names.h"
#include "engine/paradox/companions.h"
#include "engine/paradox/header.h"
#include "engine/paradox/val_file.h"
#include "engine/session/tu_session.h"

namespace engine {

namespace {

std::uint16_t KeySize(const paradox::TableHeader& header) {
  unsigned size = 0;
  for (std::size_t i = 0; i < header.primaryKeyFields && i < header.fields.size(); ++i) {
    size += paradox::FieldWidth(header.fields[i].type, header.fields[i].size);
  }
  return static_cast<std::uint16_t>(size);
}

// The primary index of a keyed table, and each secondary index whose data file has its tree.
std::uint16_t IndexCount(const paradox::TableHeader& header, const char* tablePath) {
  const paradox::IndexFiles files = paradox::ListIndexFiles(tablePath);
  return static_cast<std::uint16_t>((header.isKeyed() ? 1 : 0) + files.secondary.size());
}

}  // namespace

DBIResult TUFillCURProps(hTUSes hTUSession, const char* pszTableName, CURProps* pTblProps) {
  if (!TUSessionOpen(hTUSession)) return DBIERR_INVALIDHNDL;
  if (pszTableName == nullptr || pTblProps == nullptr) return DBIERR_INVALIDPARAM;

  paradox::TableHeader header;
  // The properties are the header's: they stand whenever the header is whole, whatever the
  // blocks after it hold (the verification judges those).
  if (DBIResult status =
          paradox::ReadTableHeader(pszTableName, header, paradox::HeaderCheck::LayoutOnly);
      status != DBIERR_NONE) {
    return status;
  }
  if (header.fileType != paradox::FileType::KeyedTable &&
      header.fileType != paradox::FileType::UnkeyedTable) {
    return DBIERR_NOTPARADOX;  // an index file, not a table
  }
  const int level = header.tableLevel();
  if (level == 0) return DBIERR_NOTPARADOX;

  paradox::ValCounts val;
  // A .VAL that cannot be read counts no checks or links; the header's properties stand.
  if (paradox::ReadValCounts(pszTableName, val) != DBIERR_NONE) val = paradox::ValCounts{};

  CURProps props;
  std::memset(&props, 0, sizeof props);
  // The location is only recorded when it fits; the properties stand without it.
  if (std::strlen(pszTableName) < sizeof props.szName) {
    CopyToField(props.szName, sizeof props.szName, pszTableName);
  }
  CopyToField(props.szTableType, sizeof props.szTableType, "PARADOX");
  props.iFields = header.numFields;
  props.iRecBufSize = header.recordSize;
  props.iKeySize = KeySize(header);
  props.iIndexes = IndexCount(header, pszTableName);
  props.iValChecks = val.validityChecks;
  props.iRefIntChecks = static_cast<std::uint16_t>(val.childLinks + val.dependents);
  props.iRestrVersion = header.changeCount2;
  props.iPasswords = header.auxPasswords;
  props.iCodePage = header.hasExtended ? header.codePage : 0;
  // The header reader accepts block sizes up to 32 KB, which fit 16 bits.
  props.iBlockSize = static_cast<std::uint16_t>(header.blockSize());
  props.iTblLevel = static_cast<std::uint16_t>(level);
  CopyToField(props.szSortOrder, sizeof props.szSortOrder, header.sortOrderName);
  props.bProtected = header.encrypted() ? 1 : 0;
  *pTblProps = props;
  return DBIERR_NONE;
}

}  // namespace engine
