/*
 * Checks the times a ToneQueue gives its tones, on time points passed in by the tests, so that
 * nothing has to sleep: queue() places a tone, due() hands over those whose start has come.
 */
#include "console/tones.h"

#include <gtest/gtest.h>

namespace ziruda {
namespace {

using namespace std::chrono_literals;
using Clock = ToneQueue::Clock;

TEST(ToneQueue, TonesPlayInOrderEachAfterTheOneBefore) {
  ToneQueue q;
  const Clock::time_point t0 = Clock::now();
  q.queue(800, 4.5, t0);
  q.queue(40, 18.2, t0 + 10ms);  // queued while the first still plays
  // 18.2 ticks make one second, so taking 1 s off the end of the queue leaves the first tone's
  // length, 4.5 / 18.2 or about 0.247 s.
  const auto first_length = q.end() - t0 - 1s;
  EXPECT_NEAR(std::chrono::duration<double>(first_length).count(), 4.5 / 18.2, 1e-6);

  const auto now = q.due(t0);
  ASSERT_EQ(now.size(), 1u);
  EXPECT_EQ(now[0].hz, 800);
  ASSERT_TRUE(q.next_start().has_value());
  const Clock::time_point second_start = *q.next_start();
  EXPECT_EQ(second_start, t0 + now[0].length);
  EXPECT_TRUE(q.due(second_start - 1ms).empty());
  const auto later = q.due(second_start);
  ASSERT_EQ(later.size(), 1u);
  EXPECT_EQ(later[0].hz, 40);
  EXPECT_FALSE(q.next_start().has_value());
  EXPECT_EQ(q.end(), second_start + 1s);
}

TEST(ToneQueue, ATonePlaysAtOnceWhenTheQueueIsQuiet) {
  ToneQueue q;
  const Clock::time_point t0 = Clock::now();
  q.queue(800, 1, t0);
  // This takes the first tone out of the queue, so the later call returns the second alone.
  q.due(t0);
  const Clock::time_point later = t0 + 5s;
  q.queue(440, 2, later);
  const auto due = q.due(later);
  ASSERT_EQ(due.size(), 1u);
  EXPECT_EQ(due[0].start, later);
}

}  // namespace
}  // namespace ziruda
