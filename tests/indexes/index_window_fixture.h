#pragma once
// The index-maintenance window over an engine configured by the test, with the message boxes
// answered by a seam and the settings file beside the test's engine configuration.
#include <gtest/gtest.h>

#include <QApplication>
#include <filesystem>
#include <memory>
#include <string>

#include "indexes/zembrit01.h"
#include "platform/native_names.h"
#include "tests/indexes/reind02_fixture.h"

namespace zembrit01_testing {

class IndexWindowTest : public reind02_testing::AliasFolderTest {
 protected:
  void TearDown() override {
    form_.reset();
    AliasFolderTest::TearDown();
  }
  TfrmReindexar1& MakeForm() {
    form_ = std::make_unique<TfrmReindexar1>();
    return *form_;
  }
  // Shows the window as the main window does (modal, here without blocking) and lets its
  // opening steps run.
  void ShowForm() {
    form_->open();
    QApplication::processEvents();
  }
  std::filesystem::path SettingsFile() const { return tmp_.path() / "zembrit.ini"; }
  void WriteSettings(const std::string& text) const {
    engine::testing::WriteFile(SettingsFile().string(), text);
  }
  // The bytes of the list's lines, for comparing with what the test expects.
  static std::vector<std::string> Lines(const QListWidget* list) {
    std::vector<std::string> lines;
    for (int i = 0; i < list->count(); ++i) lines.push_back(platform::NameOf(list->item(i)));
    return lines;
  }

  std::unique_ptr<TfrmReindexar1> form_;
};

}  // namespace zembrit01_testing
