#pragma once
// An alias folder of tables made by our own writer, with the engine configured on it, and
// the information boxes answered by a seam.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "indexes/reind02.h"
#include "platform/box_seam.h"
#include "tests/engine/engine_fixture.h"
#include "tests/engine/index_fixture.h"

namespace reind02_testing {

class AliasFolderTest : public engine::testing::EngineTest {
 protected:
  void SetUp() override {
    EngineTest::SetUp();
    folder_ = tmp_.path() / "dados";
    std::filesystem::create_directories(folder_);
    ConfigureAlias("DADOS", folder_.string());
  }
  std::filesystem::path Table(const std::string& name) const { return folder_ / name; }
  std::filesystem::path IndexFile() const { return folder_ / "_index.ini"; }
  void WriteIndexFile(const std::string& text) const {
    engine::testing::WriteFile(IndexFile().string(), text);
  }
  std::string ReadText(const std::filesystem::path& p) const {
    auto bytes = engine::testing::ReadAll(p);
    return std::string(bytes.begin(), bytes.end());
  }
  // Adds an index to a table of the folder.
  void AddIndex(const std::string& table, const std::string& name, const std::string& fields,
                TIndexOptions options = {}) {
    engine::TTable t;
    t.SetTableName(Table(table).string());
    t.AddIndex(name, fields, options);
  }

  std::filesystem::path folder_;
  platform::BoxSeam boxes_;
};

}  // namespace reind02_testing
