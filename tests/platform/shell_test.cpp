// The file: URL handed to the desktop names the folder's exact bytes, also where they are not
// UTF-8, and no character of the name is taken for a part of the URL.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QUrl>
#include <string>

#include "platform/shell.h"

namespace platform {
namespace {

// The bytes a desktop reads back from a file: URL.
std::string PathOf(const QUrl& url) {
  return QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1()).toStdString();
}

TEST(FileUrlTest, NamesTheExactBytesOfThePath) {
  const std::string paths[] = {
      "/dados/",
      "/dados/relat\xF3rios/",                // Latin-1
      "/dados/relat\xC3\xB3rios/",            // UTF-8
      "/d/a b%20#frag?q=1;x/",                // characters a URL gives a meaning to
      "/d/\x01\x7F\xFF/",
  };
  for (const std::string& path : paths) {
    SCOPED_TRACE(path);
    const QUrl url = FileUrl(path);
    EXPECT_TRUE(url.isValid());
    EXPECT_TRUE(url.isLocalFile());
    EXPECT_EQ(url.scheme(), QStringLiteral("file"));
    EXPECT_TRUE(url.host().isEmpty());
    EXPECT_FALSE(url.hasQuery());
    EXPECT_FALSE(url.hasFragment());
    EXPECT_EQ(PathOf(url), path);
    // Its text form, as the desktop is given it, parses back to the same bytes.
    EXPECT_EQ(PathOf(QUrl::fromEncoded(url.toEncoded(), QUrl::StrictMode)), path);
  }
  // For a UTF-8 path the URL is the one QUrl makes of the local file.
  EXPECT_EQ(FileUrl("/dados/relat\xC3\xB3rios/"),
            QUrl::fromLocalFile(QStringLiteral("/dados/relatórios/")));
}

TEST(FileUrlTest, QtsOwnConversionLosesABytePathThatIsNotUtf8) {
  // Why the URL is built from the bytes: a path made with QFile::decodeName does not come back.
  const QByteArray latin1("/dados/relat\xF3rios/");
  EXPECT_NE(QFile::encodeName(QUrl::fromLocalFile(QFile::decodeName(latin1)).toLocalFile()),
            latin1);
}

}  // namespace
}  // namespace platform
