#include "engine/rebuild/tu_rebuild_checks.h"

#include "engine/paradox/companions.h"

namespace engine {

namespace fs = std::filesystem;

DBIResult CheckNoParadoxLockFiles(const fs::path& dbPath, FindingReporter& why) {
  const std::vector<fs::path> lockFiles = paradox::ListParadoxLockFiles(dbPath);
  for (const fs::path& lockFile : lockFiles) {
    why.Report(Finding{FindingLevel::Manual,
                       "arquivo de bloqueio do Paradox " + lockFile.filename().string() +
                           ": a tabela pode estar em uso por um programa Paradox e não foi "
                           "reorganizada",
                       lockFile.filename().string(), -1, -1});
  }
  return lockFiles.empty() ? DBIERR_NONE : DBIERR_TABLEINUSE;
}

}  // namespace engine
