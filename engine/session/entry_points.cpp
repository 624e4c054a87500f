/*
 * Keeps one changeable table of engine functions, filled from Defaults() on first use and
 * overwritten with it on restore.
 */
#include "engine/session/entry_points.h"

namespace engine {

EntryPoints EntryPoints::Defaults() {
  // Filled by position: the order must follow the members of EntryPoints.
  return EntryPoints{
      &DbiOpenDatabaseList, &DbiGetNextRecord, &DbiCloseCursor,      &DbiGetDatabaseDesc,
      &DbiRegisterCallBack, &TUInit,           &TUExit,              &TUFillCURProps,
      &TUVerifyTable,       &TUGetCRTblDescCount, &TUFillCRTblDesc,  &TURebuildTable,
  };
}

EntryPoints& Engine() {
  static EntryPoints table = EntryPoints::Defaults();
  return table;
}

void RestoreEntryPoints() { Engine() = EntryPoints::Defaults(); }

}  // namespace engine
