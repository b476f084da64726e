#include "framework/provisioning/UpdateMeter.h"

#include <gtest/gtest.h>

namespace {

TEST(UpdateMeterTest, WithEverySizeKnownTheFractionRunsOverTheWholeUpdate) {
  UpdateMeter m;
  m.Start(2, 300);
  EXPECT_DOUBLE_EQ(m.Read().fraction, 0.0);
  const int a = m.Begin(100);
  m.Progress(a, 50, 100);
  EXPECT_DOUBLE_EQ(m.Read().fraction, 50.0 / 300.0);
  m.Progress(a, 100, 100);
  m.End(a, 0);
  EXPECT_DOUBLE_EQ(m.Read().fraction, 100.0 / 300.0) << "one file done is not the update done";

  // The server's size wins over the list's as soon as it is known.
  const int b = m.Begin(200);
  m.Progress(b, 10, 250);
  UpdateMeter::Reading r = m.Read();
  EXPECT_EQ(r.total, 350u);
  EXPECT_EQ(r.done, 110u);
  m.Progress(b, 250, 250);
  m.End(b, 0);
  r = m.Read();
  EXPECT_EQ(r.done, 350u);
  EXPECT_EQ(r.total, 350u);
  EXPECT_TRUE(r.totalKnown);
  EXPECT_EQ(r.filesDone, 2u);
  EXPECT_DOUBLE_EQ(r.fraction, 1.0);
}

TEST(UpdateMeterTest, APatchThatFailsGivesWayToTheWholeFile) {
  UpdateMeter m;
  m.Start(1, 10);  // planned by its patch
  const int id = m.Begin(10);
  m.Progress(id, 4, 10);
  m.Retry(id, 100);  // the patch broke off after 4 bytes
  UpdateMeter::Reading r = m.Read();
  EXPECT_EQ(r.done, 4u);
  EXPECT_EQ(r.total, 104u) << "what the patch brought, and the whole file";
  m.Progress(id, 100, 100);
  m.End(id, 0);
  r = m.Read();
  EXPECT_EQ(r.done, 104u);
  EXPECT_EQ(r.total, 104u);
  EXPECT_DOUBLE_EQ(r.fraction, 1.0);

  // A patch that works: what it saved is counted once the file is made.
  m.Start(1, 10);
  const int p = m.Begin(10);
  m.Progress(p, 10, 10);
  EXPECT_EQ(m.Read().saved, 0u);
  m.End(p, 90);
  EXPECT_EQ(m.Read().saved, 90u);
}

TEST(UpdateMeterTest, WithoutSizesFilesAreCounted) {
  UpdateMeter m;
  m.Start(2, std::nullopt);
  const int a = m.Begin(0);
  m.Progress(a, 50, 100);
  EXPECT_DOUBLE_EQ(m.Read().fraction, 0.25);
  m.Progress(a, 100, 100);
  m.End(a, 0);
  EXPECT_DOUBLE_EQ(m.Read().fraction, 0.5);
  const int b = m.Begin(0);
  m.Progress(b, 10, 0);  // no length announced
  EXPECT_DOUBLE_EQ(m.Read().fraction, 0.5);
  m.End(b, 0);
  const UpdateMeter::Reading r = m.Read();
  EXPECT_DOUBLE_EQ(r.fraction, 1.0);
  EXPECT_FALSE(r.totalKnown);
  EXPECT_EQ(r.done, 110u);
  EXPECT_EQ(r.total, 110u) << "at the end the total is what came";
}

TEST(UpdateMeterTest, AnAttemptThatStartsOverAndATransferNobodyPlanned) {
  UpdateMeter m;
  m.Start(1, 100);
  const int id = m.Begin(100);
  m.Progress(id, 80, 100);
  m.Progress(id, 10, 100);  // the server sent the whole file instead of the rest
  EXPECT_EQ(m.Read().done, 10u);
  m.Progress(id, 100, 100);
  m.End(id, 0);
  EXPECT_EQ(m.Read().done, 100u);

  const int extra = m.Begin(40);  // a script's own job after the planned ones
  UpdateMeter::Reading r = m.Read();
  EXPECT_EQ(r.files, 2u);
  EXPECT_EQ(r.total, 140u);
  m.Progress(extra, 40, 40);
  m.End(extra, 0);
  r = m.Read();
  EXPECT_EQ(r.done, 140u);
  EXPECT_DOUBLE_EQ(r.fraction, 1.0);
  m.End(extra, 0);  // ended again: nothing changes
  EXPECT_EQ(m.Read().filesDone, 2u);
}

}  // namespace
