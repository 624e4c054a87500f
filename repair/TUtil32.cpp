/*
 * Forwards each call, arguments unchanged, to the method of the engine's entry-point object that
 * does the work. TUInit comes first, since the session handle it fills in is what the other
 * functions take, and TUExit comes last. Results are returned as status codes and not checked
 * here, so each caller decides whether a failure is raised or tolerated.
 */
#include "repair/TUtil32.h"

#include "engine/session/entry_points.h"

namespace tutil32 {

DBIResult TUInit(hTUSes* phTUSession) { return engine::Engine().Init(phTUSession); }

DBIResult TUExit(hTUSes hTUSession) { return engine::Engine().Exit(hTUSession); }

// TBDEUtil::GetTableProps turns any status but DBIERR_NONE into false.
DBIResult TUFillCURProps(hTUSes hTUSession, const char* pszTableName, CURProps* pTblProps) {
  return engine::Engine().FillCURProps(hTUSession, pszTableName, pTblProps);
}

DBIResult TUVerifyTable(hTUSes hTUSession, const char* pszTableName, const char* pszDriverType,
                        const char* pszErrTblName, std::uint32_t iOptions1,
                        std::uint32_t iOptions2, std::int32_t* piErrorLevel) {
  return engine::Engine().VerifyTable(hTUSession, pszTableName, pszDriverType, pszErrTblName,
                                      iOptions1, iOptions2, piErrorLevel);
}

// The seven pointers share one type, so two swapped by mistake would still compile; keep their
// order the same here and in the forwarded call.
DBIResult TUGetCRTblDescCount(hTUSes hTUSession, const char* pszTableName,
                              std::uint16_t* piFldCount, std::uint16_t* piIdxCount,
                              std::uint16_t* piSecRecCount, std::uint16_t* piValChkCount,
                              std::uint16_t* piRintCount, std::uint16_t* piOptParams,
                              std::uint16_t* piOptDataLen) {
  return engine::Engine().GetCRTblDescCount(hTUSession, pszTableName, piFldCount, piIdxCount,
                                            piSecRecCount, piValChkCount, piRintCount,
                                            piOptParams, piOptDataLen);
}

// The descriptor comes before the table name here, whereas TURebuildTable takes it last.
DBIResult TUFillCRTblDesc(hTUSes hTUSession, CRTblDesc* pTblDesc, const char* pszTableName,
                          std::uint32_t iOptions) {
  return engine::Engine().FillCRTblDesc(hTUSession, pTblDesc, pszTableName, iOptions);
}

// Five neighbouring strings of one type: their order alone tells the table from its backup, key
// violation and problem tables.
DBIResult TURebuildTable(hTUSes hTUSession, const char* pszTableName, const char* pszDriverType,
                         const char* pszBackupTblName, const char* pszKeyviolName,
                         const char* pszProblemTblName, CRTblDesc* pTblDesc) {
  return engine::Engine().RebuildTable(hTUSession, pszTableName, pszDriverType,
                                       pszBackupTblName, pszKeyviolName, pszProblemTblName,
                                       pTblDesc);
}

}  // namespace tutil32
