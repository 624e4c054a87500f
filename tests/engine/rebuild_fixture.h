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
#include "tests/engine/rebuild_as_window.h"
#include "tests/engine/verify_fixture.h"

namespace engine::testing {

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
