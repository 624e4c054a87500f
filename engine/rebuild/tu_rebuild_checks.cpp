/*
 * Checks, without changing anything on disk, whether a table's files can be replaced, and reports
 * the reason for each refusal through the caller's FindingReporter. CheckTableMayBeReplaced drives
 * the file checks: folders first, then each file to be replaced, followed through symbolic links
 * before its permissions, owner and file system are examined. It stops at the first refusal and
 * returns that code. The lock file check stands apart and has to be called separately.
 */
#include "engine/rebuild/tu_rebuild_checks.h"

#include <fcntl.h>
#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "engine/paradox/companions.h"

namespace engine {

namespace {

namespace fs = std::filesystem;

// Only records the finding; the caller still has to return the error code itself.
void Refuse(FindingReporter& why, const std::string& what, const std::string& file) {
  why.Report(Finding{FindingLevel::Manual, what + ": a tabela não foi reorganizada", file, -1, -1});
}

// Whether the process may pass over a file's owner in a sticky folder (CAP_FOWNER).
bool MayOverrideOwner() {
  // A pid of 0 asks about the calling thread. Version 3 of the interface fills two 32-bit words,
  // hence the array. A failed call counts as not having the capability.
  __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
  __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
  if (::syscall(SYS_capget, &header, data) != 0) return false;
  // CAP_FOWNER is 3, so this tests word 0 with mask 1 << 3 = 8.
  return (data[CAP_FOWNER / 32].effective & (1u << (CAP_FOWNER % 32))) != 0;
}

// A bare name such as "T.DB" has an empty parent path, which the system calls reject, so it
// becomes ".".
fs::path FolderOf(const fs::path& file) {
  return file.parent_path().empty() ? fs::path(".") : file.parent_path();
}

}  // namespace

DBIResult CheckNoParadoxLockFiles(const fs::path& dbPath, FindingReporter& why) {
  const std::vector<fs::path> lockFiles = paradox::ListParadoxLockFiles(dbPath);
  for (const fs::path& lockFile : lockFiles) {
    Refuse(why,
           "arquivo de bloqueio do Paradox " + lockFile.filename().string() +
               ": a tabela pode estar em uso por um programa Paradox",
           lockFile.filename().string());
  }
  // Every lock file has been reported by now, not just the first.
  return lockFiles.empty() ? DBIERR_NONE : DBIERR_TABLEINUSE;
}

DBIResult ResolveTableFile(const fs::path& file, fs::path& resolved, FindingReporter& why) {
  std::error_code ec;
  resolved = file;
  // A missing file also passes here, with `resolved` equal to `file`.
  if (!fs::is_symlink(file, ec)) return DBIERR_NONE;
  resolved = fs::canonical(file, ec);
  if (ec) {
    Refuse(why, "o arquivo é um link simbólico que não leva a arquivo nenhum",
           file.filename().string());
    return DBIERR_NOSUCHFILE;
  }
  return DBIERR_NONE;
}

DBIResult CheckWritableFolder(const fs::path& dir, FindingReporter& why) {
  // AT_EACCESS tests the effective user, the one file operations run as. Adding or renaming an
  // entry needs both write and search permission.
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) == 0) return DBIERR_NONE;
  Refuse(why, "a pasta " + dir.string() + " não pode ser gravada", dir.string());
  return DBIERR_OSACCESS;
}

DBIResult CheckReplaceable(const fs::path& file, const fs::path& tableDir, FindingReporter& why) {
  const fs::path dir = FolderOf(file);
  // A file outside the table's folder (where a link leads) is named by its whole path.
  std::error_code ec;
  const std::string name =
      fs::equivalent(dir, tableDir, ec) ? file.filename().string() : file.string();
  struct stat st {};
  // A file that does not exist yet needs only a writable folder. `st` describes a link itself, not
  // its target.
  if (::lstat(file.c_str(), &st) != 0) return CheckWritableFolder(dir, why);
  struct stat target = st;
  ::stat(file.c_str(), &target);  // the mode of what a link leads to
  // The mode test comes first because root passes faccessat even on a read-only file: 0444 & 0222
  // is 0 and is refused, while 0644 leaves 0200 and goes on.
  if ((target.st_mode & 0222) == 0 ||
      ::faccessat(AT_FDCWD, file.c_str(), W_OK, AT_EACCESS) != 0) {
    Refuse(why, "o arquivo " + name + " está protegido contra gravação", name);
    return DBIERR_OSACCESS;
  }
  if (DBIResult rc = CheckWritableFolder(dir, why); rc != DBIERR_NONE) return rc;
  struct stat folder {}, table {};
  if (::stat(dir.c_str(), &folder) != 0 || ::stat(tableDir.c_str(), &table) != 0) {
    Refuse(why, "a pasta do arquivo " + name + " não pôde ser lida", name);
    return DBIERR_OSACCESS;
  }
  // In a sticky folder only the owner of the file or of the folder, or a holder of CAP_FOWNER, may
  // rename or remove an entry.
  if ((folder.st_mode & S_ISVTX) != 0 && st.st_uid != ::geteuid() &&
      folder.st_uid != ::geteuid() && !MayOverrideOwner()) {
    Refuse(why,
           "o arquivo " + name + " é de outro usuário numa pasta que só deixa o dono "
                                 "substituí-lo",
           name);
    return DBIERR_OSACCESS;
  }
  // A rename cannot cross file systems, so a file reached through a link must be on the same
  // device as the table's folder.
  if (folder.st_dev != table.st_dev) {
    Refuse(why, "o arquivo " + name + " está em outro sistema de arquivos que a pasta da tabela",
           name);
    return DBIERR_NOTSUPPORTED;
  }
  return DBIERR_NONE;
}

DBIResult CheckTableMayBeReplaced(const fs::path& dbPath, const std::vector<fs::path>& resultDirs,
                                  FindingReporter& why) {
  const fs::path tableDir = FolderOf(dbPath);
  if (DBIResult rc = CheckWritableFolder(tableDir, why); rc != DBIERR_NONE) return rc;
  for (const fs::path& dir : resultDirs) {
    if (DBIResult rc = CheckWritableFolder(dir.empty() ? fs::path(".") : dir, why);
        rc != DBIERR_NONE) {
      return rc;
    }
  }
  // The data file and the index files are written anew; the .MB stays as it is.
  std::vector<fs::path> replaced = {dbPath};
  const paradox::IndexFiles indexes = paradox::ListIndexFiles(dbPath);
  if (indexes.primary) replaced.push_back(*indexes.primary);
  for (const auto& pair : indexes.secondary) {
    replaced.push_back(pair.data);
    replaced.push_back(pair.tree);
  }
  for (const fs::path& file : replaced) {
    fs::path resolved;
    if (DBIResult rc = ResolveTableFile(file, resolved, why); rc != DBIERR_NONE) return rc;
    if (DBIResult rc = CheckReplaceable(resolved, tableDir, why); rc != DBIERR_NONE) return rc;
  }
  // An index file without its pair is moved aside, the name itself.
  for (const fs::path& file : indexes.unpaired) {
    if (DBIResult rc = CheckReplaceable(file, tableDir, why); rc != DBIERR_NONE) return rc;
  }
  return DBIERR_NONE;
}

}  // namespace engine
