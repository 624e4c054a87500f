/*
 * Wraps POSIX descriptors for reading a file at offsets and for replacing one in a single step. A
 * replacement runs in a fixed order: Begin creates the temporary file, the writes fill it, Flush
 * syncs and closes it, and Commit renames it. Flush ends all reading and writing, and Commit
 * refuses to run without it. Until the rename the target is untouched, and dropping the object
 * removes the temporary file.
 */
#include "engine/paradox/file_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <string>
#include <vector>

namespace engine::paradox {

namespace {

DBIResult OpenErrorStatus(int err, DBIResult missing) {
  switch (err) {
    case ENOENT:
    case ENOTDIR:
      return missing;
    case EISDIR:
      return DBIERR_NOTAFILE;
    case EACCES:
    case EPERM:
    case EROFS:
      return DBIERR_OSACCESS;
    default:
      return DBIERR_OSACCESS;
  }
}

}  // namespace

ReadOnlyFile::~ReadOnlyFile() { Close(); }

void ReadOnlyFile::Close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  size_ = 0;
}

DBIResult ReadOnlyFile::Open(const std::filesystem::path& path, DBIResult missing) {
  // Closing first lets one object be reused; after a failed open it stays closed with size 0.
  Close();
  // O_NONBLOCK keeps a FIFO named like a table from blocking the open.
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) {
    const DBIResult status = OpenErrorStatus(errno, missing);
    return status == DBIERR_OSACCESS ? Failure(status, path.string()) : status;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0) {
    ::close(fd);
    return Failure(DBIERR_OSACCESS, path.string());
  }
  // Opening a folder read-only succeeds, so folders are turned away here. The check uses the
  // descriptor, so it judges the very file that was opened.
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return DBIERR_NOTAFILE;
  }
  fd_ = fd;
  size_ = static_cast<std::uint64_t>(st.st_size);
  return DBIERR_NONE;
}

DBIResult ReadOnlyFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) const {
  auto* out = static_cast<char*>(buffer);
  while (n > 0) {
    // pread may return fewer bytes than asked, hence the loop, and it moves no shared file
    // position. On failure the buffer may be partly filled.
    ssize_t r = ::pread(fd_, out, n, static_cast<off_t>(offset));
    if (r < 0) {
      if (errno == EINTR) continue;
      return DBIERR_READERR;
    }
    if (r == 0) return DBIERR_TRUNCATED;
    out += r;
    n -= static_cast<std::size_t>(r);
    offset += static_cast<std::uint64_t>(r);
  }
  return DBIERR_NONE;
}

AtomicFile::~AtomicFile() { Discard(); }

void AtomicFile::Discard() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
  if (!temp_.empty() && !committed_) ::unlink(temp_.c_str());
  temp_.clear();
}

DBIResult AtomicFile::Begin(const std::filesystem::path& target) {
  Discard();
  target_ = target;
  flushed_ = committed_ = false;
  std::filesystem::path dir = target.parent_path();
  // For data/T.DB the pattern is data/.T.DB.tmp-XXXXXX. Staying in the target's folder keeps the
  // later rename within one file system.
  std::string pattern =
      (dir.empty() ? std::filesystem::path(".") : dir) / ("." + target.filename().string() +
                                                           ".tmp-XXXXXX");
  std::vector<char> name(pattern.begin(), pattern.end());
  // mkostemp replaces the six X's in place, so it needs a writable, NUL-terminated copy; the
  // result is read back as the temporary name.
  name.push_back('\0');
  int fd = ::mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) {
    return errno == ENOENT || errno == ENOTDIR ? Failure(DBIERR_DIRNOTFOUND, dir.string())
                                               : Failure(DBIERR_OSACCESS, target.string());
  }
  ::fchmod(fd, 0644);
  fd_ = fd;
  temp_ = name.data();
  return DBIERR_NONE;
}

DBIResult AtomicFile::Write(const void* data, std::size_t n) {
  if (fd_ < 0) return DBIERR_WRITEERR;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    ssize_t w = ::write(fd_, p, n);
    if (w < 0) {
      if (errno == EINTR) continue;
      return DBIERR_WRITEERR;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
  }
  return DBIERR_NONE;
}

DBIResult AtomicFile::WriteAt(std::uint64_t offset, const void* data, std::size_t n) {
  if (fd_ < 0) return DBIERR_WRITEERR;
  const char* p = static_cast<const char*>(data);
  while (n > 0) {
    // pwrite leaves the file position alone, so a later Write still continues where the last Write
    // ended.
    ssize_t w = ::pwrite(fd_, p, n, static_cast<off_t>(offset));
    if (w < 0) {
      if (errno == EINTR) continue;
      return DBIERR_WRITEERR;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    offset += static_cast<std::uint64_t>(w);
  }
  return DBIERR_NONE;
}

DBIResult AtomicFile::ReadAt(std::uint64_t offset, void* buffer, std::size_t n) const {
  if (fd_ < 0) return DBIERR_READERR;
  char* p = static_cast<char*>(buffer);
  while (n > 0) {
    ssize_t r = ::pread(fd_, p, n, static_cast<off_t>(offset));
    if (r < 0 && errno == EINTR) continue;
    // End of file counts as a read error here, since only bytes already written may be asked for.
    if (r <= 0) return DBIERR_READERR;
    p += r;
    n -= static_cast<std::size_t>(r);
    offset += static_cast<std::uint64_t>(r);
  }
  return DBIERR_NONE;
}

DBIResult AtomicFile::Flush() {
  if (fd_ < 0) return DBIERR_WRITEERR;
  int rc = ::fsync(fd_);
  // The descriptor is closed even when the sync failed. flushed_ then stays false, so Commit
  // refuses and Discard still removes the temporary file.
  int closeRc = ::close(fd_);
  fd_ = -1;
  if (rc != 0 || closeRc != 0) return DBIERR_WRITEERR;
  flushed_ = true;
  return DBIERR_NONE;
}

DBIResult AtomicFile::Commit() {
  if (!flushed_) return DBIERR_WRITEERR;
  if (::rename(temp_.c_str(), target_.c_str()) != 0) return DBIERR_WRITEERR;
  committed_ = true;
  temp_.clear();
  std::filesystem::path dir = target_.parent_path();
  // The target is already replaced by now; an error from here means only that the folder's sync
  // failed.
  return SyncDirectory(dir.empty() ? std::filesystem::path(".") : dir);
}

DBIResult SyncDirectory(const std::filesystem::path& dir) {
  int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return DBIERR_WRITEERR;
  int rc = ::fsync(fd);
  ::close(fd);
  return rc == 0 ? DBIERR_NONE : DBIERR_WRITEERR;
}

}  // namespace engine::paradox
