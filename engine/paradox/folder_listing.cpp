#include "engine/paradox/folder_listing.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>

namespace engine::paradox {

namespace {

using SteadyClock = std::chrono::steady_clock;

// How long a kept reading serves, so that a file system that leaves a folder's times as they were
// on a change is read again soon all the same.
constexpr std::chrono::seconds kServesFor{2};

struct FolderStatus {
  dev_t device = 0;
  ino_t inode = 0;
  std::int64_t modifiedNs = 0;
  std::int64_t changedNs = 0;

  bool operator==(const FolderStatus&) const = default;
};

std::int64_t Nanoseconds(const timespec& t) {
  return std::int64_t(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

std::optional<FolderStatus> StatusOf(const std::filesystem::path& dir) {
  struct stat st {};
  if (::stat(dir.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  return FolderStatus{st.st_dev, st.st_ino, Nanoseconds(st.st_mtim), Nanoseconds(st.st_ctim)};
}

// Whether the folder's last change is far enough in the past (and not in the future, as a
// server's clock may put it) for a later change to be told apart by its times.
bool Settled(const FolderStatus& status) {
  const std::int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                               std::chrono::system_clock::now().time_since_epoch())
                               .count();
  const std::int64_t last = std::max(status.modifiedNs, status.changedNs);
  return last <= now - std::chrono::nanoseconds(kFolderSettledAfter).count();
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

FolderEntry::Kind KindOf(unsigned char type) {
  if (type == DT_REG) return FolderEntry::Kind::File;
  if (type == DT_LNK || type == DT_UNKNOWN) return FolderEntry::Kind::Unknown;
  return FolderEntry::Kind::NotAFile;
}

struct Named {
  std::string upperBaseName;
  FolderEntry entry;
};

struct Listing {
  std::string dir;
  FolderStatus status;
  SteadyClock::time_point readAt;
  std::vector<Named> entries;  // by upper-cased base name, then by name

  std::vector<FolderEntry> WithBaseName(std::string_view upperBaseName) const {
    const auto first = std::lower_bound(
        entries.begin(), entries.end(), upperBaseName,
        [](const Named& n, std::string_view key) { return n.upperBaseName < key; });
    std::vector<FolderEntry> out;
    for (auto it = first; it != entries.end() && it->upperBaseName == upperBaseName; ++it) {
      out.push_back(it->entry);
    }
    return out;
  }
};

// The entries with a dot in their names (no other can be a companion), sorted.
std::optional<std::vector<Named>> ReadEntries(const std::filesystem::path& dir) {
  const std::unique_ptr<DIR, int (*)(DIR*)> folder(::opendir(dir.c_str()), &::closedir);
  if (folder == nullptr) return std::nullopt;
  std::vector<Named> out;
  while (const dirent* entry = ::readdir(folder.get())) {
    const std::string_view name(entry->d_name);
    const std::size_t dot = name.rfind('.');
    if (dot == std::string_view::npos || name == "." || name == "..") continue;
    out.push_back(Named{Upper(name.substr(0, dot)),
                        FolderEntry{std::string(name), KindOf(entry->d_type)}});
  }
  std::sort(out.begin(), out.end(), [](const Named& a, const Named& b) {
    if (a.upperBaseName != b.upperBaseName) return a.upperBaseName < b.upperBaseName;
    return a.entry.name < b.entry.name;
  });
  return out;
}

std::mutex kept_mutex;
std::optional<Listing> kept;  // the last reading that may serve again

}  // namespace

std::vector<FolderEntry> EntriesWithBaseName(const std::filesystem::path& dir,
                                             std::string_view upperBaseName) {
  // The status is taken before the reading: a change made while the folder is read moves the
  // times on, and the next lookup reads it again.
  const std::optional<FolderStatus> status = StatusOf(dir);
  if (!status) return {};
  const std::lock_guard<std::mutex> hold(kept_mutex);
  if (kept && kept->dir == dir.native() && kept->status == *status &&
      SteadyClock::now() - kept->readAt < kServesFor) {
    return kept->WithBaseName(upperBaseName);
  }
  Listing fresh{dir.native(), *status, SteadyClock::now(), {}};
  std::optional<std::vector<Named>> entries = ReadEntries(dir);
  if (!entries) return {};
  fresh.entries = std::move(*entries);
  std::vector<FolderEntry> out = fresh.WithBaseName(upperBaseName);
  if (Settled(*status)) {
    kept = std::move(fresh);
  } else {
    kept.reset();
  }
  return out;
}

}  // namespace engine::paradox
