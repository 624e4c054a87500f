/*
 * Checks rtl::TIniFile against real files, byte for byte, in a temporary folder made for each test
 * and removed after it. A test typically writes exact bytes, lets an object read or write them,
 * then compares both the file on disk and what the object answers. The two can differ, because an
 * object reads its file once and afterwards answers from what it holds plus its own writes. The
 * write tests also hold it to all or nothing: a refused or failed write raises, and the file and
 * its folder stay as they were.
 */
#include "rtl/inifile.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "rtl/exceptions.h"

namespace fs = std::filesystem;

namespace {

class IniFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters inside this string, so after the call it holds the
    // name of the folder that was created.
    std::string pattern = (fs::temp_directory_path() / "inifile-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    folder_ = pattern;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::string PathOf(const std::string& name) const { return (folder_ / name).string(); }

  // Binary mode keeps CR LF and lone LF as the test spells them. The function returns void because
  // ASSERT_TRUE needs that.
  static void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    ASSERT_TRUE(out.good()) << path;
  }

  // A file that cannot be opened reads as an empty string, so tests that care whether a file
  // exists ask for that separately.
  static std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // The names in the test folder, to see that a failed write leaves no file of its own behind.
  std::vector<std::string> FolderEntries() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) {
      names.push_back(entry.path().filename().string());
    }
    // Directory iteration has no fixed order; sorting lets two listings be compared as vectors.
    // Subfolders are listed by name but not entered.
    std::sort(names.begin(), names.end());
    return names;
  }

  // Runs the write and returns the message it raised, or nothing when it raised none.
  static std::optional<std::string> WriteError(rtl::TIniFile& ini, const std::string& section,
                                               const std::string& key, const std::string& value) {
    // An exception of another kind is not caught here and fails the test.
    try {
      ini.WriteString(section, key, value);
    } catch (const rtl::Exception& e) {
      return std::string(e.what());
    }
    return std::nullopt;
  }

  fs::path folder_;
};

struct ReadCase {
  const char* what;
  const char* content;
  const char* section;
  const char* key;
  // Keeps an absent key apart from an empty one: "k=" must give an empty string, while a missing k
  // gives "<def>".
  const char* expected;  // with "<def>" as the default
};

TEST_F(IniFileTest, ReadStringFindsTheFirstOccurrenceWithoutRegardToCase) {
  // A line splits at its first equals sign, so "k=a=b=c" is key k with value "a=b=c". Blanks
  // around names and values go, and blanks inside stay: "  k  =  v v  " gives "v v". Sections with
  // the same name are not merged: m stands in the second [a], so a lookup in A, which stops at the
  // first, gives the default.
  const ReadCase cases[] = {
      {"exact names", "[Main]\r\nDatabase=DADOS\r\n", "Main", "Database", "DADOS"},
      {"section and key in another case", "[MAIN]\r\ndatabase=DADOS\r\n", "main", "DATABASE",
       "DADOS"},
      {"accented capitals fold too", "[AÇÕES.DB]\r\nÍndice=(Código) []\r\n", "ações.db",
       "índice", "(Código) []"},
      {"repeated key reads its first occurrence", "[A]\r\nk=first\r\nK=second\r\n", "A", "k",
       "first"},
      {"lines ended by LF", "[A]\nk=v\nm=w\n", "A", "m", "w"},
      {"last line without a line end", "[A]\r\nk=v", "A", "k", "v"},
      {"blanks around names and value", "  [ A ]  \r\n  k  =  v v  \r\n", "A", "k", "v v"},
      {"value keeps every later equals sign", "[A]\r\nk=a=b=c\r\n", "A", "k", "a=b=c"},
      {"existing key with an empty value", "[A]\r\nk=\r\n", "A", "k", ""},
      {"lines that are not entries are passed over",
       "; note\r\n[A]\r\nplain text\r\n\r\n;k=comment\r\nk=v\r\n", "A", "k", "v"},
      {"first of two sections with one name", "[A]\r\nk=1\r\n[B]\r\n[a]\r\nk=2\r\nm=3\r\n", "A",
       "m", "<def>"},
      {"key of another section", "[A]\r\nk=1\r\n[B]\r\nm=2\r\n", "A", "m", "<def>"},
      {"missing key", "[A]\r\nk=1\r\n", "A", "x", "<def>"},
      {"missing section", "[A]\r\nk=1\r\n", "B", "k", "<def>"},
      {"entry before every header belongs to no section", "k=1\r\n[A]\r\n", "", "k", "<def>"},
      {"header without its closing bracket is no header", "[A\r\nk=1\r\n", "A", "k", "<def>"},
      {"empty file", "", "A", "k", "<def>"},
  };
  const std::string path = PathOf("read.ini");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    WriteBytes(path, c.content);
    // Each case needs a new object, since one that had already read the file would go on answering
    // from the earlier content.
    EXPECT_EQ(rtl::TIniFile(path).ReadString(c.section, c.key, "<def>"), c.expected);
  }
}

TEST_F(IniFileTest, ReadingAMissingOrUnreadableFileGivesTheDefaultAndEmptyLists) {
  fs::create_directory(PathOf("folder.ini"));
  // Three ways for a read to fail: no such file, a folder in the file's place, and a path whose
  // folder does not exist.
  for (const std::string name : {"missing.ini", "folder.ini", "no-folder/x.ini"}) {
    SCOPED_TRACE(name);
    const rtl::TIniFile ini(PathOf(name));
    EXPECT_EQ(ini.ReadString("Main", "Database", "def"), "def");
    // The stale element shows that the call empties the list even when there is nothing to read; a
    // list that started empty would prove nothing.
    std::vector<std::string> list{"stale"};
    ini.ReadSections(list);
    EXPECT_TRUE(list.empty());
    list = {"stale"};
    ini.ReadSection("Main", list);
    EXPECT_TRUE(list.empty());
    list = {"stale"};
    ini.ReadSectionValues("Main", list);
    EXPECT_TRUE(list.empty());
    EXPECT_FALSE(ini.SectionExists("Main"));
  }
  // Reading does not create the file.
  EXPECT_FALSE(fs::exists(PathOf("missing.ini")));
}

TEST_F(IniFileTest, AnObjectReadsItsFileOnceAndANewObjectSeesItAsItIsNow) {
  const std::string path = PathOf("live.ini");
  WriteBytes(path, "[A]\r\nk=1\r\n");
  rtl::TIniFile ini(path);
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
  WriteBytes(path, "[A]\r\nk=2\r\n[B]\r\n");
  // The object keeps what it read, and sees its own writes.
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
  EXPECT_FALSE(ini.SectionExists("B"));
  // The write saves the object's own picture of the file, not the newer one on disk. The disk held
  // k=2 and a section B; afterwards a new object reads k=1 again, so the change made from outside
  // is lost.
  ini.WriteString("A", "m", "3");
  EXPECT_EQ(ini.ReadString("A", "m", ""), "3");
  EXPECT_EQ(rtl::TIniFile(path).ReadString("A", "k", ""), "1");
  // Naming the file reads nothing: an object made before the file changes sees the change.
  const rtl::TIniFile later(path);
  WriteBytes(path, "[A]\r\nk=4\r\n");
  EXPECT_EQ(later.ReadString("A", "k", ""), "4");
}

TEST_F(IniFileTest, SectionListsKeepFileOrderAndTheFirstOccurrence) {
  const std::string path = PathOf("lists.ini");
  // Holds an entry before any header, keys repeated in another case, a key whose first occurrence
  // is empty, a line that is no entry, and a second section of the same name, with both kinds of
  // line end.
  WriteBytes(path,
             "; saved indexes\r\n"
             "orphan=1\r\n"
             "[ITEMS.DB]\r\n"
             "PrimaryKey=(Code) [ixPrimary,ixUnique]\r\n"
             "ByName=(Name;City) [ixCaseInsensitive,ixDescending]\r\n"
             "Empty=\r\n"
             "byname=(Other) []\r\n"
             "Dup=\r\n"
             "DUP=(Late) []\r\n"
             "not an entry\r\n"
             "ByDate=(Date) []\r\n"
             "[Outro]\n"
             "x=1\n"
             "[items.db]\n"
             "Late=(L) []\n");
  const rtl::TIniFile ini(path);

  std::vector<std::string> list;
  ini.ReadSections(list);
  // The second [items.db] adds no name, and the spelling kept is that of the first header.
  EXPECT_EQ(list, (std::vector<std::string>{"ITEMS.DB", "Outro"}));

  ini.ReadSection("items.DB", list);
  // Keys with an empty value are listed here, in their first spelling. Late is absent because it
  // stands in the second section of that name.
  EXPECT_EQ(list, (std::vector<std::string>{"PrimaryKey", "ByName", "Empty", "Dup", "ByDate"}));

  ini.ReadSectionValues("Items.db", list);
  // Entries with an empty value are left out here. Dup goes too: its first occurrence is empty and
  // still counts as the occurrence, so the later DUP=(Late) [] does not take its place.
  EXPECT_EQ(list, (std::vector<std::string>{"PrimaryKey=(Code) [ixPrimary,ixUnique]",
                                            "ByName=(Name;City) [ixCaseInsensitive,ixDescending]",
                                            "ByDate=(Date) []"}));

  ini.ReadSectionValues("OUTRO", list);
  EXPECT_EQ(list, (std::vector<std::string>{"x=1"}));

  EXPECT_TRUE(ini.SectionExists("outro"));
  EXPECT_FALSE(ini.SectionExists("Nenhuma"));
  // The entry before the first header does not bring a section with an empty name into being.
  EXPECT_FALSE(ini.SectionExists(""));
}

struct WriteCase {
  const char* what;
  std::optional<std::string> before;  // nothing: the file does not exist
  const char* section;
  const char* key;
  const char* value;
  // The whole file after the write, so a change to any other line shows as well.
  const char* after;
};

TEST_F(IniFileTest, WriteStringChangesOnlyTheLineItWrites) {
  // A written line ends in CR LF even where the rest of the file uses LF, and those other lines
  // keep their own ends. A new key goes after the section's last line that is not blank: in the
  // case with "; end of A", c=3 lands below that comment and above the blank line that separates
  // the sections.
  const WriteCase cases[] = {
      {"creates the file", std::nullopt, "Main", "Database", "DADOS",
       "[Main]\r\nDatabase=DADOS\r\n"},
      {"fills an empty file", "", "Main", "Database", "DADOS", "[Main]\r\nDatabase=DADOS\r\n"},
      {"replaces in place, other lines byte for byte", "; c\n[Main]\nDatabase=OLD\nOther=1\n",
       "Main", "Database", "NEW", "; c\n[Main]\nDatabase=NEW\r\nOther=1\n"},
      {"keeps the key's spelling in the file", "[main]\r\nDATABASE=a\r\n", "Main", "database",
       "b", "[main]\r\nDATABASE=b\r\n"},
      {"replaces the first of a repeated key", "[A]\r\nk=1\r\nk=2\r\n", "A", "k", "3",
       "[A]\r\nk=3\r\nk=2\r\n"},
      {"writes into the first of two sections", "[A]\r\n[B]\r\n[a]\r\nk=1\r\n", "A", "k", "2",
       "[A]\r\nk=2\r\n[B]\r\n[a]\r\nk=1\r\n"},
      {"appends a key after its section's last line", "[A]\r\na=1\r\n; end of A\r\n\r\n[B]\r\nb=1\r\n",
       "A", "c", "3", "[A]\r\na=1\r\n; end of A\r\nc=3\r\n\r\n[B]\r\nb=1\r\n"},
      {"appends a key to the last section", "[A]\r\na=1\r\n[B]\r\nb=1\r\n", "B", "c", "3",
       "[A]\r\na=1\r\n[B]\r\nb=1\r\nc=3\r\n"},
      {"ends an unended last line first", "[A]\na=1", "A", "c", "3", "[A]\na=1\r\nc=3\r\n"},
      {"fills an empty section before the next", "[A]\r\n[B]\r\n", "A", "c", "3",
       "[A]\r\nc=3\r\n[B]\r\n"},
      {"appends a section at the end of the file", "[A]\r\na=1\r\n\r\n", "B", "b", "2",
       "[A]\r\na=1\r\n\r\n[B]\r\nb=2\r\n"},
      {"appends a section after an unended last line", "[A]\na=1", "B", "b", "2",
       "[A]\na=1\r\n[B]\r\nb=2\r\n"},
      {"writes an empty value", "[A]\r\na=1\r\n", "A", "a", "", "[A]\r\na=\r\n"},
      {"keeps UTF-8 text", "[A]\r\n", "Índices", "Código", "ação",
       "[A]\r\n[Índices]\r\nCódigo=ação\r\n"},
  };
  const std::string path = PathOf("write.ini");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the previous case's file, so a case without a "before" starts with none. Removing a
    // file that is not there is no error.
    fs::remove(path);
    if (c.before) WriteBytes(path, *c.before);
    rtl::TIniFile ini(path);
    ini.WriteString(c.section, c.key, c.value);
    EXPECT_EQ(ReadBytes(path), c.after);
    // Asked of the object that wrote. For the empty value this must give an empty string and not
    // the default.
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<def>"), c.value);
  }
}

TEST_F(IniFileTest, SavedIndexDefinitionsReadBackInTheirOrder) {
  const std::string path = PathOf("_index.ini");
  WriteBytes(path, "[OLD.DB]\r\nGone=(X) []\r\n");
  rtl::TIniFile ini(path);
  ini.WriteString("ITEMS.DB", "PrimaryKey", "(Code) [ixPrimary,ixUnique]");
  ini.WriteString("ITEMS.DB", "ByName", "(Name;City) [ixCaseInsensitive,ixDescending]");
  ini.WriteString("ITEMS.DB", "ByDate", "(Date) []");
  ini.WriteString("OLD.DB", "Gone", "(Y) []");
  // Matches ByName without regard to case, so it replaces the value where it stands. The entry
  // stays second and keeps its first spelling.
  ini.WriteString("ITEMS.DB", "byname", "(Name) [ixDescending]");

  EXPECT_EQ(ReadBytes(path),
            "[OLD.DB]\r\nGone=(Y) []\r\n"
            "[ITEMS.DB]\r\n"
            "PrimaryKey=(Code) [ixPrimary,ixUnique]\r\n"
            "ByName=(Name) [ixDescending]\r\n"
            "ByDate=(Date) []\r\n");
  std::vector<std::string> lines;
  ini.ReadSectionValues("items.db", lines);
  EXPECT_EQ(lines, (std::vector<std::string>{"PrimaryKey=(Code) [ixPrimary,ixUnique]",
                                             "ByName=(Name) [ixDescending]",
                                             "ByDate=(Date) []"}));
}

TEST_F(IniFileTest, AWriteThatCannotBeDoneRaisesAndLeavesEverythingAsItWas) {
  fs::create_directory(PathOf("folder.ini"));
  WriteBytes(PathOf("plain"), "not a folder");
  // Taken after the folder and the plain file are made, so that a later difference can come only
  // from the writes.
  const auto entriesBefore = FolderEntries();
  // The target is a folder, the parent is a plain file, or the parent does not exist.
  for (const std::string name : {"folder.ini", "plain/x.ini", "missing-folder/x.ini"}) {
    SCOPED_TRACE(name);
    const std::string path = PathOf(name);
    rtl::TIniFile ini(path);
    EXPECT_EQ(WriteError(ini, "Main", "Database", "DADOS"), "Incapaz de gravar para " + path);
    EXPECT_EQ(FolderEntries(), entriesBefore);
  }
  // FolderEntries() does not look inside folder.ini, so a file left in there needs its own check.
  EXPECT_TRUE(fs::is_empty(PathOf("folder.ini")));
  EXPECT_EQ(ReadBytes(PathOf("plain")), "not a folder");
}

TEST_F(IniFileTest, AWriteThatFailsHalfwayLeavesTheOldFile) {
  const std::string path = PathOf("settings.ini");
  const std::string old = "[Main]\r\nDatabase=DADOS\r\n";
  WriteBytes(path, old);
  const auto entriesBefore = FolderEntries();

  // A limit on the size of files makes the write of the new content fail part of the way.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  // Going past the file size limit raises SIGXFSZ, whose default action ends the process. With the
  // signal ignored, the write call returns an error instead.
  auto* const previousHandler = std::signal(SIGXFSZ, SIG_IGN);
  rlimit small = saved;
  // The new content holds a value of 10000 characters, so it crosses 4096 bytes part of the way
  // through; the old content is far below that.
  small.rlim_cur = 4096;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  rtl::TIniFile ini(path);
  // WriteError() catches the exception, so control comes back here and the limit and the signal
  // handler are restored before anything is checked.
  const auto error = WriteError(ini, "Main", "Database", std::string(10000, 'x'));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  std::signal(SIGXFSZ, previousHandler);

  // An empty optional does not equal the message, so a write that raised nothing fails here as
  // well.
  EXPECT_EQ(error, "Incapaz de gravar para " + path);
  EXPECT_EQ(ReadBytes(path), old);
  EXPECT_EQ(FolderEntries(), entriesBefore);
}

// Each text would read back as something other than what was written. The value "(a)\n[B]" would
// start a section B, the key "a=b" would split at its first equals sign into key a, and " [B]"
// would be taken for a header once its leading blank is trimmed.
TEST_F(IniFileTest, TextThatWouldChangeTheFileStructureIsRefused) {
  struct Refused {
    const char* what;
    const char* section;
    const char* key;
    const char* value;
  };
  const Refused cases[] = {
      {"line feed in the section", "ITEMS\n[X", "k", "v"},
      {"carriage return in the section", "ITEMS\r", "k", "v"},
      {"closing bracket in the section", "A]B", "k", "v"},
      {"line feed in the key", "A", "By\nName", "v"},
      {"CR LF in the key", "A", "By\r\nName", "v"},
      {"equals sign in the key", "A", "a=b", "v"},
      {"key that reads as a header", "A", " [B]", "v"},
      {"key that reads as a comment", "A", ";k", "v"},
      {"line feed in the value", "A", "k", "(a)\n[B]"},
      {"carriage return in the value", "A", "k", "v\r"},
  };
  const std::string existing = PathOf("existing.ini");
  const std::string old = "[A]\r\nk=old\r\n";
  WriteBytes(existing, old);
  const std::string missing = PathOf("missing.ini");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Tried on a file that exists and on one that does not: a refusal must neither alter the first
    // nor create the second.
    for (const auto& path : {existing, missing}) {
      rtl::TIniFile ini(path);
      EXPECT_EQ(WriteError(ini, c.section, c.key, c.value), "Incapaz de gravar para " + path);
    }
    EXPECT_EQ(ReadBytes(existing), old);
    EXPECT_FALSE(fs::exists(missing));
  }
}

TEST_F(IniFileTest, BracketsAndEqualsSignsThatChangeNoStructureAreWritten) {
  const std::string path = PathOf("allowed.ini");
  rtl::TIniFile ini(path);
  // The line becomes "Key]=a=b [c] ;d". Its first equals sign ends the key, so the later one, the
  // brackets and the semicolon all belong to the value. An opening bracket inside a section name
  // is allowed too, while a closing one is refused.
  ini.WriteString("A[1", "Key]", "a=b [c] ;d");
  ini.WriteString("A[1", "Open(", "(x) [ixUnique]");
  EXPECT_EQ(ReadBytes(path), "[A[1]\r\nKey]=a=b [c] ;d\r\nOpen(=(x) [ixUnique]\r\n");
  EXPECT_EQ(ini.ReadString("a[1", "key]", "<def>"), "a=b [c] ;d");
}

TEST_F(IniFileTest, ReplacingTheFileKeepsItsModeAndItsLink) {
  const std::string target = PathOf("real.ini");
  const std::string link = PathOf("link.ini");
  WriteBytes(target, "[A]\r\nk=1\r\n");
  fs::permissions(target, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  fs::create_symlink(target, link);

  // The write goes through the link's name. Putting a new file in place of the link itself would
  // turn the link into a regular file and leave k=1 in the target.
  rtl::TIniFile(link).WriteString("A", "k", "2");

  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(ReadBytes(target), "[A]\r\nk=2\r\n");
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(IniFileTest, ManyEntriesWrittenAtOnceGiveTheBytesOfWritingThemOneByOne) {
  // The last line has no line end and a blank line separates the sections, so the batch must also
  // get the ending and the place of insertion right.
  const std::string before = "; kept\r\n[B.DB]\r\nOld=(X) []\r\n\r\n[A.DB]\r\nk=1";
  // The sections are interleaved and keys recur in another case, so the order of the entries
  // matters. K sets the existing k to 2, New goes into B.DB above the blank line, C.DB is added at
  // the end, and byname then replaces the value of ByName.
  const std::vector<rtl::TIniEntry> entries = {
      {"A.DB", "PrimaryKey", "(Code) [ixPrimary,ixUnique]"},
      {"C.DB", "ByName", "(Name;City) []"},
      {"b.db", "New", "(Y) [ixDescending]"},
      {"A.DB", "K", "2"},
      {"C.DB", "byname", "(Name) []"},
  };
  const std::string oneByOne = PathOf("one.ini");
  const std::string atOnce = PathOf("once.ini");
  WriteBytes(oneByOne, before);
  WriteBytes(atOnce, before);
  rtl::TIniFile single(oneByOne);
  for (const auto& e : entries) single.WriteString(e.section, e.key, e.value);
  rtl::TIniFile batch(atOnce);
  batch.WriteStrings(entries);
  EXPECT_EQ(ReadBytes(atOnce), ReadBytes(oneByOne));
  // The object that wrote the batch also answers with the later of the two values for ByName.
  EXPECT_EQ(batch.ReadString("c.db", "BYNAME", ""), "(Name) []");

  // Nothing to write creates nothing.
  rtl::TIniFile(PathOf("none.ini")).WriteStrings({});
  EXPECT_FALSE(fs::exists(PathOf("none.ini")));
}

TEST_F(IniFileTest, OneRefusedEntryOfManyWritesNoneOfThem) {
  const std::string path = PathOf("batch.ini");
  const std::string old = "[A]\r\nk=1\r\n";
  WriteBytes(path, old);
  rtl::TIniFile ini(path);
  // The refused entry stands between two good ones. Writing them one after another would already
  // have stored k=2 before reaching it.
  EXPECT_THROW(ini.WriteStrings({{"A", "k", "2"}, {"A", "bad=key", "3"}, {"B", "m", "4"}}),
               rtl::Exception);
  EXPECT_EQ(ReadBytes(path), old);
  // What the object holds in memory is unchanged as well, so a later write from it cannot carry
  // k=2 or section B to the disk.
  EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
  EXPECT_FALSE(ini.SectionExists("B"));
}

TEST_F(IniFileTest, AFileWhoseModeMakesItReadOnlyIsNeverReplaced) {
  const std::string target = PathOf("locked.ini");
  const std::string link = PathOf("locked-link.ini");
  const std::string old = "[A]\r\nk=1\r\n";
  WriteBytes(target, old);
  // The folder stays writable, and replacing a file by renaming another over it needs just the
  // folder's permission. The file's own mode therefore has to be what stops the write, also for a
  // process running as root.
  fs::permissions(target, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  fs::create_symlink(target, link);
  for (const std::string& path : {target, link}) {
    SCOPED_TRACE(path);
    rtl::TIniFile ini(path);
    try {
      ini.WriteString("A", "k", "2");
      ADD_FAILURE() << "the read-only file was replaced";
    } catch (const rtl::EFileAccessDenied& e) {
      // The exception names the path the object was given: for the link, the link and not its
      // target.
      EXPECT_EQ(e.FileName(), path);
      EXPECT_EQ(std::string(e.what()), "Incapaz de gravar para " + path);
    }
    EXPECT_EQ(ReadBytes(target), old);
    // After the refusal the object still answers with the old value.
    EXPECT_EQ(ini.ReadString("A", "k", ""), "1");
  }
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(fs::status(target).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(IniFileTest, AReplacedFileKeepsItsOwnerAndGroup) {
  // Giving a file to another user takes privileges an ordinary process lacks, so the test is
  // skipped for any effective user but root.
  if (::geteuid() != 0) GTEST_SKIP() << "only a process that may give files away can test this";
  const std::string path = PathOf("shared.ini");
  WriteBytes(path, "[A]\r\nk=1\r\n");
  ASSERT_EQ(::chown(path.c_str(), 4321, 4322), 0);
  // Sets the mode outright, because the one the file was created with depends on the umask.
  ASSERT_EQ(::chmod(path.c_str(), 0660), 0);
  rtl::TIniFile(path).WriteString("A", "k", "2");
  struct stat after {};
  ASSERT_EQ(::stat(path.c_str(), &after), 0);
  // A new file made by this process would belong to root, so these numbers survive only if the
  // write carries the owner and group over.
  EXPECT_EQ(after.st_uid, 4321u);
  EXPECT_EQ(after.st_gid, 4322u);
  // The mask 07777 takes in the set-id and sticky bits too, so none of them may have appeared.
  EXPECT_EQ(after.st_mode & 07777, 0660u);
  EXPECT_EQ(ReadBytes(path), "[A]\r\nk=2\r\n");
}

}  // namespace
