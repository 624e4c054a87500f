/*
 * Declares calls that hand results back through pointer parameters, so the returned status has to
 * be checked before a result is used. The database list is read by opening a cursor, fetching
 * until DBIERR_EOF and closing it. Opening the list or asking for one alias starts a stopped
 * engine, while fetching and closing work on a handle already given out.
 */
#pragma once
// The engine's direct functions: the database list, alias descriptions, progress callbacks,
// and the table-utility functions. Each returns a 16-bit status, 0 for success.
#include "engine/records.h"
#include "engine/status.h"

namespace engine {

DBIResult DbiOpenDatabaseList(hDBICur* phCur);
// pRecBuf must have room for a whole DBDesc, since the record is copied through it with no size to
// check against.
DBIResult DbiGetNextRecord(hDBICur hCur, std::uint32_t eLock, void* pRecBuf, void* precProps);
// Takes the handle by address to set it to 0, a number no open cursor has, so a second close gives
// DBIERR_INVALIDHNDL.
DBIResult DbiCloseCursor(hDBICur* phCur);
DBIResult DbiGetDatabaseDesc(const char* pszName, DBDesc* pdbDesc);
DBIResult DbiRegisterCallBack(hDBICur hCursor, std::uint32_t ecbType, std::uint32_t iClientData,
                              std::uint16_t iCbBufLen, void* pCbBuf, pfDBICallBack pfCb);

DBIResult TUInit(hTUSes* phTUSession);
DBIResult TUExit(hTUSes hTUSession);
DBIResult TUFillCURProps(hTUSes hTUSession, const char* pszTableName, CURProps* pTblProps);
DBIResult TUVerifyTable(hTUSes hTUSession, const char* pszTableName, const char* pszDriverType,
                        const char* pszErrTblName, std::uint32_t iOptions1,
                        std::uint32_t iOptions2, std::int32_t* piErrorLevel);
DBIResult TUGetCRTblDescCount(hTUSes hTUSession, const char* pszTableName,
                              std::uint16_t* piFldCount, std::uint16_t* piIdxCount,
                              std::uint16_t* piSecRecCount, std::uint16_t* piValChkCount,
                              std::uint16_t* piRintCount, std::uint16_t* piOptParams,
                              std::uint16_t* piOptDataLen);
DBIResult TUFillCRTblDesc(hTUSes hTUSession, CRTblDesc* pTblDesc, const char* pszTableName,
                          std::uint32_t iOptions);
DBIResult TURebuildTable(hTUSes hTUSession, const char* pszTableName, const char* pszDriverType,
                         const char* pszBackupTblName, const char* pszKeyviolName,
                         const char* pszProblemTblName, CRTblDesc* pTblDesc);

}  // namespace engine
