// Companion files found without regard to case, index files listed in pairs, .VAL counts,
// and text in code pages.
#include "engine/paradox/companions.h"

#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "engine/paradox/bytes.h"
#include "engine/paradox/codepage.h"
#include "engine/paradox/folder_listing.h"
#include "engine/paradox/val_file.h"
#include "temp_dir.h"

namespace engine::paradox {
namespace {

using testing::TempDir;
using testing::WriteAll;

TEST(Companions, FoundInAnyCase) {
  TempDir dir;
  for (const char* name : {"Pedidos.db", "PEDIDOS.px", "pedidos.Mb", "PeDiDoS.VAL", "outro.px",
                           "PEDIDOSX.MB"}) {
    WriteAll(dir / name, {0});
  }
  std::filesystem::create_directory(dir / "pedidos.x01");  // a folder is no companion
  const auto table = dir / "Pedidos.db";
  EXPECT_EQ(FindCompanion(table, "PX"), dir / "PEDIDOS.px");
  EXPECT_EQ(FindCompanion(table, "mb"), dir / "pedidos.Mb");
  EXPECT_EQ(FindCompanion(table, "val"), dir / "PeDiDoS.VAL");
  EXPECT_FALSE(FindCompanion(table, "X01"));
  EXPECT_FALSE(FindCompanion(table, "TV"));
  // Two spellings of one name: the exact one wins, else the first in byte order.
  WriteAll(dir / "Pedidos.PX", {0});
  // The exact name is the table's stem as spelled plus the extension as passed, here Pedidos.PX.
  EXPECT_EQ(FindCompanion(table, "PX"), dir / "Pedidos.PX");
  // Asked for "px", the exact name would be Pedidos.px, which is not there. Both spellings on disk
  // match without case, and PEDIDOS.px comes first because 'E' (0x45) sorts before 'e' (0x65).
  EXPECT_EQ(FindCompanion(table, "px"), dir / "PEDIDOS.px");
}

TEST(Companions, IndexFilesInPairs) {
  TempDir dir;
  // Three complete pairs (02, 0A, G0) in mixed case, two halves without a partner (X03, YG1), and
  // names that must be passed over altogether: XZZ, X1 and MB appear in neither list.
  for (const char* name : {"C.DB", "c.px", "C.X02", "c.y02", "C.XG0", "c.YG0", "C.x0a", "C.Y0A",
                           "C.X03", "C.YG1", "C.XZZ", "C.X1", "C.MB"}) {
    WriteAll(dir / name, {0});
  }
  IndexFiles idx = ListIndexFiles(dir / "C.DB");
  ASSERT_TRUE(idx.primary);
  EXPECT_EQ(*idx.primary, dir / "c.px");
  // Stops the test here on a wrong count, since the checks below index the vector. They also fix
  // its order by suffix: 02, 0A, G0.
  ASSERT_EQ(idx.secondary.size(), 3u);
  EXPECT_EQ(idx.secondary[0].data, dir / "C.X02");
  EXPECT_EQ(idx.secondary[0].tree, dir / "c.y02");
  // Suffixes come back in capitals whatever the file's spelling: C.x0a gives "0A".
  EXPECT_EQ(idx.secondary[0].suffix, "02");
  EXPECT_FALSE(idx.secondary[0].composite);
  EXPECT_EQ(idx.secondary[1].suffix, "0A");
  EXPECT_EQ(idx.secondary[2].data, dir / "C.XG0");
  EXPECT_TRUE(idx.secondary[2].composite);
  std::vector<std::filesystem::path> unpaired = idx.unpaired;
  // Sorted first so that the comparison does not depend on the order in which lone files are
  // reported.
  std::sort(unpaired.begin(), unpaired.end());
  EXPECT_EQ(unpaired, (std::vector<std::filesystem::path>{dir / "C.X03", dir / "C.YG1"}));

  // A table with no files of its own in a folder full of another table's indexes gets an empty
  // result.
  IndexFiles none = ListIndexFiles(dir / "SEM.DB");
  EXPECT_FALSE(none.primary);
  EXPECT_TRUE(none.secondary.empty());
}

// A folder left alone long enough is read once for many lookups; a change to it is still seen
// by the very next lookup, whatever the change.
TEST(Companions, AChangeToASettledFolderIsSeenAtOnce) {
  namespace fs = std::filesystem;
  struct Case {
    const char* what;
    std::vector<const char*> files;                // in the folder "f" before the change
    std::function<void(const fs::path& f)> change;
    std::function<std::string(const fs::path& table)> look;
    std::string before, after;
  };
  // Returns the name as spelled on disk, so a rename that only changes letter case shows up as a
  // different answer.
  const auto px = [](const fs::path& table) {
    const auto found = FindCompanion(table, "PX");
    return found ? found->filename().string() : std::string("none");
  };
  const auto pairs = [](const fs::path& table) {
    const IndexFiles idx = ListIndexFiles(table);
    return std::to_string(idx.secondary.size()) + " paired, " +
           std::to_string(idx.unpaired.size()) + " alone";
  };
  const std::vector<Case> cases = {
      {"a companion written", {"T.DB"}, [](const fs::path& f) { WriteAll(f / "t.px", {0}); }, px,
       "none", "t.px"},
      {"a companion removed", {"T.DB", "t.px"}, [](const fs::path& f) { fs::remove(f / "t.px"); },
       px, "t.px", "none"},
      {"a companion renamed to other letter cases", {"T.DB", "t.px"},
       [](const fs::path& f) { fs::rename(f / "t.px", f / "T.Px"); }, px, "t.px", "T.Px"},
      {"a companion replaced by a folder", {"T.DB", "t.px"},
       [](const fs::path& f) {
         fs::remove(f / "t.px");
         fs::create_directory(f / "t.px");
       },
       px, "t.px", "none"},
      {"an index's second file written", {"T.DB", "t.x02"},
       [](const fs::path& f) { WriteAll(f / "t.y02", {0}); }, pairs, "0 paired, 1 alone",
       "1 paired, 0 alone"},
      {"the folder replaced by another of its name", {"T.DB", "t.px"},
       [](const fs::path& f) {
         // The path stays the same but now leads to a different directory, so a kept reading that
         // trusted the path alone would still answer t.px. The tested folder is a subfolder "f" so
         // that the old one can be moved aside within the same temporary folder.
         fs::rename(f, f.parent_path() / "old");
         fs::create_directory(f);
         WriteAll(f / "T.DB", {0});
       },
       px, "t.px", "none"},
  };
  // All folders are filled before the single wait below, so one sleep settles them all instead of
  // one per case.
  std::vector<std::unique_ptr<TempDir>> dirs;
  for (const Case& c : cases) {
    dirs.push_back(std::make_unique<TempDir>());
    fs::create_directory(*dirs.back() / "f");
    for (const char* name : c.files) WriteAll(*dirs.back() / "f" / name, {0});
  }
  // Must outlast kFolderSettledAfter, counted from the last file written above; otherwise the
  // lookups would run on a folder still too fresh for its reading to be kept, and the test would
  // not exercise that path.
  std::this_thread::sleep_for(kFolderSettledAfter + std::chrono::milliseconds(200));
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.what);
    const fs::path folder = *dirs[i] / "f";
    EXPECT_EQ(c.look(folder / "T.DB"), c.before);
    EXPECT_EQ(c.look(folder / "T.DB"), c.before);  // from the kept reading
    // No pause between the change and the next lookup: the new answer has to come at once.
    c.change(folder);
    EXPECT_EQ(c.look(folder / "T.DB"), c.after);
  }
}

// A .VAL laid out as the format has it for a level-5 table: counts in the header, links after
// it. `version` is the table's version byte the file copies (1 in the older layout of level-3.0
// tables, whose word at 0x0D is no offset).
std::vector<std::uint8_t> ValFile(std::uint8_t checks, std::uint32_t riAt, std::uint16_t children,
                                  std::uint16_t dependents, std::size_t size,
                                  std::uint8_t version = 11) {
  std::vector<std::uint8_t> v(size, 0);
  v[0x01] = version;
  v[0x02] = checks;
  // Written without a bounds check, so `size` must be at least 0x11.
  StoreU32(v.data() + 0x0D, riAt);
  // The counts are stored only where they fit, which lets a case give an offset beyond the buffer,
  // such as 0x1000 in a 0x100-byte file.
  if (riAt && riAt + 2 <= size) StoreU16(v.data() + riAt, children);
  // Dependents are written only when there are no child links; with a nonzero `children` the
  // argument is ignored.
  if (riAt && children == 0 && riAt + 0xBC <= size) StoreU16(v.data() + riAt + 0xBA, dependents);
  return v;
}

TEST(ValCountsTest, CountsAndDamage) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> bytes;
    DBIResult status;
    ValCounts counts;
  };
  // Good sizes are exact: two child links take 0x102 + 2 * 0x1E0 = 1218 bytes, the count word
  // included. The damaged ones promise too much: 9 * 0x1E0 = 4320 bytes of links in a 1024-byte
  // file. When only the link section is bad, the check count already read (2) is still reported,
  // with both link counts at 0.
  const std::vector<Case> cases = {
      {"checks only", ValFile(3, 0, 0, 0, 0x100), DBIERR_NONE, {3, 0, 0, true}},
      {"two child links", ValFile(1, 0x100, 2, 0, 0x102 + 2 * 0x1E0), DBIERR_NONE, {1, 2, 0, true}},
      {"five dependents", ValFile(0, 0x100, 0, 5, 0x100 + 0xBC + 5 * 0x12A), DBIERR_NONE,
       {0, 0, 5, true}},
      {"older layout, no offset at 0x0D", ValFile(2, 0x2AFC6A05, 0, 0, 463, 1), DBIERR_NONE,
       {2, 0, 0, true}},
      {"shorter than its header", std::vector<std::uint8_t>(0x20, 0), DBIERR_VALFILECORRUPT,
       {0, 0, 0, true}},
      {"link section past the end", ValFile(2, 0x1000, 0, 0, 0x100), DBIERR_VALFILECORRUPT,
       {2, 0, 0, true}},
      {"more child links than the file holds", ValFile(0, 0x100, 9, 0, 0x400),
       DBIERR_VALFILECORRUPT, {0, 0, 0, true}},
      {"more dependents than the file holds", ValFile(0, 0x100, 0, 40, 0x400),
       DBIERR_VALFILECORRUPT, {0, 0, 0, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    WriteAll(dir / "t.val", c.bytes);
    ValCounts counts;
    EXPECT_EQ(ReadValCounts(dir / "T.DB", counts), c.status);
    EXPECT_EQ(counts.validityChecks, c.counts.validityChecks);
    EXPECT_EQ(counts.childLinks, c.counts.childLinks);
    EXPECT_EQ(counts.dependents, c.counts.dependents);
    // A damaged file still counts as present; only a missing one does not.
    EXPECT_TRUE(counts.present);
  }
  TempDir empty;
  ValCounts counts;
  // Having no .VAL is normal for a table, so it is no error, and the counts stay at zero.
  EXPECT_EQ(ReadValCounts(empty / "T.DB", counts), DBIERR_NONE);
  EXPECT_FALSE(counts.present);
  EXPECT_EQ(counts.validityChecks + counts.childLinks + counts.dependents, 0);
}

TEST(CodePages, ConversionBothWays) {
  struct Case {
    std::uint16_t codePage;
    std::string bytes;
    std::string utf8;
  };
  // Byte 0x80 is Ç in 437 but € in 1252, so a converter that ignored the page would fail here.
  for (const Case& c : {Case{437, "\x80\x87\xA2", "Ççó"}, Case{850, "\xC6\xE4", "ãõ"},
                        Case{1252, "\xC7\xE3\x80", "Çã€"}, Case{0, "plain", "plain"}}) {
    // Shared by both directions, so each call must replace the old contents, not append to them.
    std::string out;
    EXPECT_EQ(CodePageToUtf8(c.bytes, c.codePage, out), DBIERR_NONE);
    EXPECT_EQ(out, c.utf8);
    EXPECT_EQ(Utf8ToCodePage(c.utf8, c.codePage, out), DBIERR_NONE);
    EXPECT_EQ(out, c.bytes);
  }
  std::string out;
  // 0x81 has no character in 1252.
  EXPECT_EQ(CodePageToUtf8("a\x81z", 1252, out), DBIERR_NONE);
  // EF BF BD is U+FFFD in UTF-8: an undefined byte is replaced and the call still succeeds.
  EXPECT_EQ(out, "a\xEF\xBF\xBDz");
  // Writing is stricter than reading: a character the page lacks is refused, not replaced.
  EXPECT_EQ(Utf8ToCodePage("€", 437, out), DBIERR_INVALIDPARAM);
  EXPECT_EQ(Utf8ToCodePage("\xC3", 1252, out), DBIERR_INVALIDPARAM);  // cut UTF-8
  EXPECT_EQ(CodePageToUtf8("\xE9", 4242, out), DBIERR_NOTSUPPORTED);
}

}  // namespace
}  // namespace engine::paradox
