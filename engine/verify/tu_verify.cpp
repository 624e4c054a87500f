// TUVerifyTable: examines a table without changing it and writes what it finds into a result
// table in the engine's private folder.
#include "engine/dbi.h"
#include "engine/paradox/table_lock.h"
#include "engine/session/findings.h"
#include "engine/session/names.h"
#include "engine/session/tu_session.h"
#include "engine/verify/tu_verify_scan.h"

namespace engine {

// Checks its arguments and the result path first, and only then locks and reads the table. Damage
// that is found is no failure of the call: it goes into the result table, and its level into
// piErrorLevel, which is written only when everything has succeeded.
DBIResult TUVerifyTable(hTUSes hTUSession, const char* pszTableName, const char* pszDriverType,
                        const char* pszErrTblName, std::uint32_t /*iOptions1*/,
                        std::uint32_t /*iOptions2*/, std::int32_t* piErrorLevel) {
  if (!TUSessionOpen(hTUSession)) return DBIERR_INVALIDHNDL;
  if (pszTableName == nullptr || pszDriverType == nullptr || piErrorLevel == nullptr) {
    return DBIERR_INVALIDPARAM;
  }
  if (!SameText(pszDriverType, "PARADOX")) return DBIERR_NOTSUPPORTED;
  std::filesystem::path resultPath;
  if (DBIResult rc = ResultTablePath(pszErrTblName, resultPath); rc != DBIERR_NONE) return rc;

  const std::filesystem::path table(pszTableName);
  TableLock lock;
  if (DBIResult rc = lock.Acquire(table, TableLock::Mode::Shared); rc != DBIERR_NONE) return rc;
  FindingList findings;
  if (DBIResult rc = VerifyTableFiles(table, findings); rc != DBIERR_NONE) return rc;
  // The findings are in memory by now, so other holders need not wait while the result table is
  // written. The early return above leaves the unlocking to the destructor.
  lock.Release();
  if (DBIResult rc = WriteFindingTable(resultPath, findings.rows()); rc != DBIERR_NONE) {
    return rc;
  }
  *piErrorLevel = findings.level();
  return DBIERR_NONE;
}

}  // namespace engine
