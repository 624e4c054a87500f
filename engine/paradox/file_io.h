#pragma once
// Thin file access for the format code: a read-only file read at offsets, and a file written
// under a temporary name beside its target, flushed and then renamed into place.
#include <cstdint>
#include <filesystem>
#include <string>

#include "engine/status.h"

namespace engine::paradox {

class ReadOnlyFile {
 public:
  ReadOnlyFile() = default;
  ~ReadOnlyFile();
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

  // DBIERR_NOSUCHTABLE (or `missing` when given) when the file does not exist,
  // DBIERR_NOTAFILE for a folder or device, DBIERR_OSACCESS when access is refused.
  DBIResult Open(const std::filesystem::path& path, DBIResult missing = DBIERR_NOSUCHTABLE);
  void Close();
  bool is_open() const { return fd_ >= 0; }
  std::uint64_t size() const { return size_; }
  // Reads exactly `n` bytes at `offset`: DBIERR_TRUNCATED when the file ends first,
  // DBIERR_READERR when the system fails.
  DBIResult ReadAt(std::uint64_t offset, void* buffer, std::size_t n) const;

 private:
  int fd_ = -1;
  std::uint64_t size_ = 0;
};

class AtomicFile {
 public:
  AtomicFile() = default;
  ~AtomicFile();  // removes the temporary file unless committed
  AtomicFile(const AtomicFile&) = delete;
  AtomicFile& operator=(const AtomicFile&) = delete;

  // Creates a new temporary file in the target's folder.
  DBIResult Begin(const std::filesystem::path& target);
  DBIResult Write(const void* data, std::size_t n);
  // Writes over bytes already written (a header finished last), and reads back what was
  // written, before Flush.
  DBIResult WriteAt(std::uint64_t offset, const void* data, std::size_t n);
  DBIResult ReadAt(std::uint64_t offset, void* buffer, std::size_t n) const;
  // Flushes the data to disk and closes the file, still under its temporary name.
  DBIResult Flush();
  // Renames the flushed file onto its target (replacing it) and flushes the folder.
  DBIResult Commit();
  const std::filesystem::path& target() const { return target_; }

 private:
  void Discard();
  std::filesystem::path target_;
  std::filesystem::path temp_;
  int fd_ = -1;
  bool flushed_ = false;
  bool committed_ = false;
};

// Flushes a folder's entries (after renames in it).
DBIResult SyncDirectory(const std::filesystem::path& dir);

}  // namespace engine::paradox
