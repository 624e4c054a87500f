#pragma once
// The table of the engine's entry points. Callers reach the engine only through it, as a
// program reaches a library it imports by name; a test may replace one entry to produce what
// real files cannot, and Restore() puts every entry back.
#include "engine/dbi.h"

namespace engine {

struct EntryPoints {
  decltype(&DbiOpenDatabaseList) OpenDatabaseList;
  decltype(&DbiGetNextRecord) GetNextRecord;
  decltype(&DbiCloseCursor) CloseCursor;
  decltype(&DbiGetDatabaseDesc) GetDatabaseDesc;
  decltype(&DbiRegisterCallBack) RegisterCallBack;
  decltype(&TUInit) Init;
  decltype(&TUExit) Exit;
  decltype(&TUFillCURProps) FillCURProps;
  decltype(&TUVerifyTable) VerifyTable;
  decltype(&TUGetCRTblDescCount) GetCRTblDescCount;
  decltype(&TUFillCRTblDesc) FillCRTblDesc;
  decltype(&TURebuildTable) RebuildTable;

  // The engine's own functions.
  static EntryPoints Defaults();
};

// The table in use.
EntryPoints& Engine();

// Puts every entry of the table back to the engine's own function.
void RestoreEntryPoints();

}  // namespace engine
