#pragma once
// Rebuilding a table as the main window does it: verify, count, size and fill the
// descriptor, rebuild with the five result-table names.
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/rebuild/tu_rebuild_swap.h"

#include "engine/session/tu_descriptor.h"
#include "tests/engine/verify_fixture.h"

namespace engine::testing {

inline DBIResult RebuildAsTheWindowDoes(hTUSes session, const fs::path& db) {
  std::int32_t level = 0;
  if (DBIResult rc = TUVerifyTable(session, db.c_str(), "PARADOX", "VERIFY.DB", 0, 0, &level);
      rc != DBIERR_NONE) {
    return rc;
  }
  std::uint16_t c[7];
  if (DBIResult rc = TUGetCRTblDescCount(session, db.c_str(), &c[0], &c[1], &c[2], &c[3], &c[4],
                                         &c[5], &c[6]);
      rc != DBIERR_NONE) {
    return rc;
  }
  CRTblDesc desc;
  std::memset(&desc, 0, sizeof desc);
  std::strncpy(desc.szTblName, db.c_str(), sizeof desc.szTblName - 1);
  std::strcpy(desc.szTblType, "PARADOX");
  std::strcpy(desc.szErrTblName, "Rebuild.DB");
  const std::size_t sizes[] = {kFLDDescSize, kIDXDescSize, kSECDescSize, kVCHKDescSize,
                               kRINTDescSize, kFLDDescSize, kOptDataUnitSize};
  std::vector<std::vector<std::uint8_t>> blocks(7);
  for (int i = 0; i < 7; ++i) blocks[i].resize(c[i] * sizes[i]);
  auto ptr = [&](int i) -> void* { return c[i] ? blocks[i].data() : nullptr; };
  desc.iFldCount = c[0];
  desc.pfldDesc = ptr(0);
  desc.iIdxCount = c[1];
  desc.pidxDesc = ptr(1);
  desc.iSecRecCount = c[2];
  desc.psecDesc = ptr(2);
  desc.iValChkCount = c[3];
  desc.pvchkDesc = ptr(3);
  desc.iRintCount = c[4];
  desc.printDesc = ptr(4);
  desc.iOptParams = c[5];
  desc.pfldOptParams = ptr(5);
  desc.pOptData = ptr(6);
  if (DBIResult rc = TUFillCRTblDesc(session, &desc, db.c_str(), 0); rc != DBIERR_NONE) return rc;
  return TURebuildTable(session, db.c_str(), "PARADOX", "Backup.Db", "KEYVIOL.DB", "PROBLEM.DB",
                        &desc);
}

// Runs the rebuild in a child process that `atStep` shows each step to as it is reached, and
// that is killed by SIGKILL at step `stopAt` (counting every step the rebuild passes; 0: never).
// Gives -1 when the child was killed, else its exit code: 0 when the rebuild succeeded, 1 when
// it returned another status.
inline int RebuildInAChild(const fs::path& db, int stopAt,
                           std::function<void(const char*)> atStep = {}) {
  pid_t child = fork();
  if (child == 0) {
    int steps = 0;
    SetRebuildStepHook([&](const char* step) {
      if (atStep) atStep(step);
      if (++steps == stopAt) ::kill(::getpid(), SIGKILL);
    });
    hTUSes session = 0;
    if (TUInit(&session) != DBIERR_NONE) _exit(2);
    _exit(RebuildAsTheWindowDoes(session, db) == DBIERR_NONE ? 0 : 1);
  }
  int status = 0;
  waitpid(child, &status, 0);
  if (WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : 3;
}

// Reads the sample table as another program would, its .DB with the .MB beside it, and
// counts the records whose memo is not the one written for its key; -1 when the table
// cannot be read.
inline int WrongBlobs(const fs::path& db) {
  paradox::TableReader reader;
  if (reader.Open(db) != DBIERR_NONE) return -1;
  int wrong = 0;
  std::vector<paradox::Value> values;
  const DBIResult walk = reader.ForEachRecord([&](const paradox::RecordView& r) {
    if (reader.DecodeRecord(r.data, values) != DBIERR_NONE || values[3].is_null() ||
        values[3].as_bytes() != SampleMemo(std::stoi(values[0].as_bytes().substr(1)))) {
      ++wrong;
    }
    return true;
  });
  return walk == DBIERR_NONE ? wrong : -1;
}

}  // namespace engine::testing
