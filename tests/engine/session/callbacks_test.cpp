// Registering progress callbacks and reporting progress through them.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "engine/dbi.h"
#include "engine/progress.h"
#include "tests/engine/engine_fixture.h"

namespace engine {
namespace {

using CallbackTest = testing::EngineTest;

// One callback invocation as Recorder saw it. percent and phase are copied out while the callback
// runs, because record points into a buffer that later reports, and the tests themselves,
// overwrite.
struct Call {
  std::uint32_t type;
  std::uint32_t clientData;
  void* record;
  std::uint16_t percent;
  std::uint8_t phase;
};

// Global because the callbacks are plain functions with no fixture to reach. SetUp resets this and
// nextResult, so no test sees what an earlier one left.
std::vector<Call> calls;
std::uint32_t nextResult = cbrUSEDEF;

// Puts the percentage together low byte first, so neither host byte order nor alignment matters:
// bytes 0x02, 0x01 give 0x0102. The record must hold at least 264 bytes, since the phase is read
// at offset 263.
std::uint32_t Recorder(std::uint32_t type, std::uint32_t clientData, void* info) {
  const auto* bytes = static_cast<const std::uint8_t*>(info);
  const std::uint16_t percent = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  calls.push_back({type, clientData, info, percent, bytes[263]});
  return nextResult;
}

// Records the call before removing the registration, and does not touch info afterwards.
std::uint32_t Unregisters(std::uint32_t type, std::uint32_t clientData, void* info) {
  Recorder(type, clientData, info);
  EXPECT_EQ(DbiRegisterCallBack(0, cbGENPROGRESS, 0, 0, nullptr, nullptr), DBIERR_NONE);
  return cbrUSEDEF;
}

class ProgressTest : public CallbackTest {
 protected:
  void SetUp() override {
    CallbackTest::SetUp();
    calls.clear();
    nextResult = cbrUSEDEF;
    buffer_.fill(0xEE);
  }
  // A null cb removes the registration of that type, even though the buffer is still passed along.
  DBIResult Register(pfDBICallBack cb, std::uint32_t type = cbGENPROGRESS,
                     std::uint32_t clientData = 0) {
    return DbiRegisterCallBack(0, type, clientData, kProgressBufferSize, buffer_.data(), cb);
  }
  // Reports write straight into this array, so it must outlive the registration.
  std::array<std::uint8_t, kProgressBufferSize> buffer_{};
};

TEST_F(ProgressTest, ReportWritesTheRecordIntoTheRegisteredBufferAndCallsBack) {
  ASSERT_EQ(Register(&Recorder, cbGENPROGRESS, 0x12345678u), DBIERR_NONE);
  // 0x0102 has two different bytes, so a swapped order would show: 2 belongs at offset 0 and 1 at
  // offset 1. 65535 and phase 255 check that values are passed on without clamping.
  struct { std::uint8_t phase; std::uint16_t percent; } cases[] = {
      {kPhaseHeader, 0}, {kPhaseIndexes, 50}, {kPhaseData, 100}, {kPhaseRebuild, 65535},
      {255, 0x0102}, {kPhaseData, 30}};
  for (const auto& c : cases) {
    // Without the refill, zeros left by the previous round would pass for zeros written in this
    // one.
    buffer_.fill(0xEE);
    EXPECT_EQ(ReportProgress(c.phase, c.percent), cbrUSEDEF);
    ASSERT_FALSE(calls.empty());
    const Call& call = calls.back();
    EXPECT_EQ(call.type, cbGENPROGRESS);
    EXPECT_EQ(call.clientData, 0x12345678u);
    EXPECT_EQ(call.record, buffer_.data());
    EXPECT_EQ(call.percent, c.percent);
    EXPECT_EQ(call.phase, c.phase);
    // PercentDone little-endian at 0, Phase at 263, every other byte zero.
    EXPECT_EQ(buffer_[0], c.percent & 0xFF);
    EXPECT_EQ(buffer_[1], c.percent >> 8);
    EXPECT_EQ(buffer_[263], c.phase);
    for (std::size_t i = 2; i < buffer_.size(); ++i) {
      if (i == 263) continue;
      ASSERT_EQ(buffer_[i], 0) << "byte " << i;
    }
  }
  // The loop looks only at the last call; this catches a report that calls back twice.
  EXPECT_EQ(calls.size(), std::size(cases));
}

TEST_F(ProgressTest, NilRemovesTheCallbackAndNothingIsWrittenAfterwards) {
  EXPECT_EQ(ReportProgress(kPhaseData, 10), cbrUSEDEF);  // none registered yet
  ASSERT_EQ(Register(&Recorder), DBIERR_NONE);
  ReportProgress(kPhaseData, 10);
  ASSERT_EQ(calls.size(), 1u);
  ASSERT_EQ(Register(nullptr), DBIERR_NONE);
  // The first report has overwritten the pattern, so it is laid down again to expose any write
  // after the removal.
  buffer_.fill(0xEE);
  EXPECT_EQ(ReportProgress(kPhaseData, 20), cbrUSEDEF);
  EXPECT_EQ(calls.size(), 1u);
  for (std::uint8_t b : buffer_) ASSERT_EQ(b, 0xEE);
  // Removing what is not registered is no error; registering again works.
  EXPECT_EQ(Register(nullptr), DBIERR_NONE);
  ASSERT_EQ(Register(&Recorder), DBIERR_NONE);
  ReportProgress(kPhaseHeader, 1);
  EXPECT_EQ(calls.size(), 2u);
}

TEST_F(ProgressTest, RegistrationsAreKeptPerCallbackType) {
  constexpr std::uint32_t kOtherType = 7;
  ASSERT_EQ(Register(&Recorder, kOtherType, 1), DBIERR_NONE);
  ReportProgress(kPhaseData, 10);
  EXPECT_TRUE(calls.empty());  // progress goes only to the progress type

  ASSERT_EQ(Register(&Recorder, cbGENPROGRESS, 2), DBIERR_NONE);
  ASSERT_EQ(Register(nullptr, kOtherType), DBIERR_NONE);  // removes the other type only
  ReportProgress(kPhaseData, 10);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].clientData, 2u);

  // A second registration of the same type replaces the first.
  ASSERT_EQ(Register(&Recorder, cbGENPROGRESS, 3), DBIERR_NONE);
  ReportProgress(kPhaseData, 10);
  ASSERT_EQ(calls.size(), 2u);
  EXPECT_EQ(calls[1].clientData, 3u);
}

TEST_F(ProgressTest, CallbackResultIsHandedBack) {
  ASSERT_EQ(Register(&Recorder), DBIERR_NONE);
  // Recorder returns this, so the 5 can only have come through the callback.
  nextResult = 5;
  EXPECT_EQ(ReportProgress(kPhaseData, 1), 5u);
}

TEST_F(ProgressTest, CallbackMayRemoveItselfWhileItRuns) {
  ASSERT_EQ(Register(&Unregisters), DBIERR_NONE);
  ReportProgress(kPhaseData, 40);
  // The removal made during the 40 report takes effect by this one, so 50 is never recorded.
  ReportProgress(kPhaseData, 50);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].percent, 40);
}

TEST_F(ProgressTest, RegistrationsTheEngineCannotServeAreRefused) {
  // One byte short of the size a progress record needs.
  std::array<std::uint8_t, kProgressBufferSize - 1> small{};
  EXPECT_EQ(DbiRegisterCallBack(0, cbGENPROGRESS, 0, kProgressBufferSize - 1, small.data(),
                                &Recorder),
            DBIERR_INVALIDPARAM);
  EXPECT_EQ(DbiRegisterCallBack(0, cbGENPROGRESS, 0, kProgressBufferSize, nullptr, &Recorder),
            DBIERR_INVALIDPARAM);
  // A null buffer is refused for other callback types too, not just for progress.
  EXPECT_EQ(DbiRegisterCallBack(0, 7, 0, 16, nullptr, &Recorder), DBIERR_INVALIDPARAM);
  // Everything but the handle is valid here, so the refusal can only come from the 42.
  EXPECT_EQ(DbiRegisterCallBack(42, cbGENPROGRESS, 0, kProgressBufferSize, buffer_.data(),
                                &Recorder),
            DBIERR_INVALIDHNDL);
  // A refused registration must leave nothing behind that a report could reach.
  ReportProgress(kPhaseData, 1);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ProgressTest, RestartingTheEngineForgetsTheCallbacks) {
  ASSERT_EQ(Register(&Recorder), DBIERR_NONE);
  ResetEngineForTests();
  ReportProgress(kPhaseData, 1);
  EXPECT_TRUE(calls.empty());
}

}  // namespace
}  // namespace engine
