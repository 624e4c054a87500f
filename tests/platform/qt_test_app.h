#pragma once
// The application object the widget tests need, made once per test program before any test
// runs. Tests run on Qt's offscreen platform (QT_QPA_PLATFORM=offscreen, set by ctest).
#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "platform/application.h"

namespace platform::testing {

class QtApplicationEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    if (QApplication::instance() == nullptr) {
      app_ = std::make_unique<QApplication>(argc_, argv_);
    }
    InitializeApplication();
  }
  void TearDown() override { app_.reset(); }

 private:
  int argc_ = 1;
  char name_[16] = "widget-tests";
  char* argv_[2] = {name_, nullptr};
  std::unique_ptr<QApplication> app_;
};

}  // namespace platform::testing
