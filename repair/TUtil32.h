#pragma once
// The table-utility library's functions, reached through the engine's table of entry points as
// a program reaches a library it imports by name, and the progress record the engine writes
// before each progress report.
#include <cstddef>
#include <cstdint>

#include "engine/records.h"
#include "engine/status.h"

namespace tutil32 {

using engine::CRTblDesc;
using engine::CURProps;
using engine::DBIResult;
using engine::hTUSes;

#pragma pack(push, 1)
// The 268-byte progress record: the per cent done of the phase being reported, and the phase.
struct TUProgressInfo {
  std::uint16_t PercentDone;
  std::uint8_t unread1[261];
  std::uint8_t Phase;
  std::uint8_t unread2[4];
};
#pragma pack(pop)
static_assert(sizeof(TUProgressInfo) == engine::kProgressBufferSize);
static_assert(offsetof(TUProgressInfo, PercentDone) == engine::kProgressPercentOffset);
static_assert(offsetof(TUProgressInfo, Phase) == engine::kProgressPhaseOffset);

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

}  // namespace tutil32
