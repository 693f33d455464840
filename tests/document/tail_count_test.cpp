/*
 * Checks that a count split between two threads gives the same line ends as one walk over the
 * whole text. A byte-by-byte walk yields the expected Outcome; the split count takes the front on
 * the calling thread and the tail in a TailCount, merges the two, then finishes from the offset
 * where the tail stopped. The join flag and the last two line ends pass through these stages in
 * text order, so the merge has to wait for the front's result. A second test destroys a TailCount
 * in mid-count and checks that its thread stops reading.
 */
#include "document/tail_count.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "document/line_count.h"
#include "document/line_rule.h"
#include "support/document_fixture.h"

namespace ziruda {
namespace {

struct Outcome {
  int32_t lines = 0;
  LastLineEnds ends;
};

bool operator==(const Outcome& a, const Outcome& b) {
  return a.lines == b.lines && a.ends.last == b.ends.last && a.ends.before == b.ends.before;
}

// gtest prints both sides of a failed EXPECT_EQ through this operator.
std::ostream& operator<<(std::ostream& os, const Outcome& o) {
  return os << o.lines << " lines, the last ends at " << o.ends.last << " and " << o.ends.before;
}

// The line ends of the whole text and the last two of them, byte by byte.
Outcome truth(const std::string& text) {
  Outcome o;
  // One rule object serves the whole text, so a joining byte still affects a line feed that comes
  // later.
  LineRule rule;
  for (std::size_t i = 0; i < text.size(); ++i)
    if (rule.take(static_cast<uint8_t>(text[i])) == LineMark::line_end) {
      ++o.lines;
      // The old last end moves to `before` first; in the other order both fields would hold `i`.
      o.ends.before = o.ends.last;
      o.ends.last = static_cast<int32_t>(i);
    }
  return o;
}

const uint8_t* bytes_of(const std::string& text, int32_t at) {
  return reinterpret_cast<const uint8_t*>(text.data()) + at;
}

// Counts text[from, to) after the flag `join` as the counting pass does, on top of `o`.
void count_here(const std::string& text, int32_t from, int32_t to, bool& join, Outcome& o) {
  // An empty range leaves `join` and `o` as they were, which is the case when the tail's count got
  // as far as the end of the text.
  if (to <= from) return;
  // The count may change `join`, while finding the last ends in the same bytes needs the flag they
  // started with.
  const bool join_before = join;
  const int32_t here = count_line_ends(bytes_of(text, from), to - from, join);
  if (here > 0)
    note_last_line_ends(bytes_of(text, from), to - from, from, join_before, here, o.ends);
  o.lines += here;
}

struct Reader {
  int32_t cached_up_to;  // bytes from here on are not in memory
  std::size_t most;      // the most one read gives (a short read ends the cached part)
};

// The pass in two halves: text[0, middle) here, the tail on the second thread, then the rest
// from where the tail's count stopped.
Outcome count_in_two(const std::string& text, int32_t middle, Reader reader,
                     TailCount::Counted* seen = nullptr) {
  const auto size = static_cast<int32_t>(text.size());
  const CachedRead read = [&](int32_t position, uint8_t* buffer, std::size_t count) {
    if (position >= reader.cached_up_to) return std::size_t{0};
    // With cached_up_to 1324 and most 256, a read of 256 at 1024 is full, the next at 1280 gives
    // 44, and that short read ends the cached part.
    const std::size_t got =
        std::min({count, reader.most, static_cast<std::size_t>(reader.cached_up_to - position)});
    std::memcpy(buffer, bytes_of(text, position), got);
    return got;
  };
  // Declared before `tail`, as `read` is, so both outlive the thread that uses them.
  std::vector<uint8_t> buffer(256);
  TailCount tail(read, middle, size, buffer.data(), static_cast<int32_t>(buffer.size()));
  Outcome o;
  bool join = false;
  count_here(text, 0, middle, join, o);
  while (!tail.wait_for(std::chrono::milliseconds(100))) {
  }
  const TailCount::Counted& counted = tail.counted();
  if (seen != nullptr) *seen = counted;
  // The tail was started without the flag at `middle`, so it is supplied only now, from the
  // finished front. `o.ends` already holds the front's line ends, and `join` then goes on to the
  // rest of the text.
  o.lines += counted.add_to(join, &o.ends);
  count_here(text, counted.stop, size, join, o);
  return o;
}

TEST(TailCount, TheTwoHalvesCountAsTheWholeText) {
  const std::string lines = test::numbered_lines(120);  // about 1200 bytes
  const int32_t middle = 1024;
  struct Case {
    const char* what;
    std::string text;
  };
  // Cuts the numbered lines so that `before` ends at offset 1023 and `after` starts exactly at
  // 1024, the tail's first byte.
  auto around_middle = [&](const std::string& before, const std::string& after) {
    std::string text = lines.substr(0, static_cast<std::size_t>(middle) - before.size());
    return text + before + after + lines;
  };
  // In the case where the memory ends after a form feed, that byte lies at 1024 + 3 + 296 = 1323,
  // the last one given when cached_up_to is middle + 300. The join then has to cross from the
  // tail's count into the rest.
  const Case cases[] = {
      {"typical lines", lines + lines},
      {"a form feed just before the middle joins the tail's first line",
       around_middle("\f", "ab\n")},
      {"a vertical tab in the tail before its first line feed", around_middle("", "a\vb\nc\n")},
      {"the tail's first byte a line feed", around_middle("x", "\n")},
      {"the tail's first byte a joined line feed", around_middle("\f", "\n")},
      {"a line feed just before the middle", around_middle("\n", "")},
      {"one line end in the tail",
       lines.substr(0, 1024) + std::string(900, 'a') + "\n" + std::string(100, 'b')},
      {"none in the tail, a long last line", lines.substr(0, 1024) + std::string(3000, 'a')},
      {"none in the tail, a form feed in it",
       lines.substr(0, 1024) + std::string(700, 'a') + "\f" + std::string(50, 'a')},
      {"a form feed just before where the memory ends",
       lines.substr(0, 1024) + "ab\n" + std::string(296, 'a') + "\fcd\n" + lines},
      {"a tail of joined lines only", lines.substr(0, 1024) + "\fa\n\fb\n\v\n"},
      {"the last byte a line feed after a form feed", lines + lines + "\f\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const auto size = static_cast<int32_t>(c.text.size());
    const Outcome whole = truth(c.text);
    // The whole tail in memory, in full pieces and in short ones; part of it; none of it.
    const Reader readers[] = {{size, 256},         {size, 100},       {middle + 300, 256},
                              {middle + 700, 256}, {middle + 1, 256}, {middle, 256}};
    for (const Reader& r : readers) {
      SCOPED_TRACE("cached up to " + std::to_string(r.cached_up_to) + ", " +
                   std::to_string(r.most) + " bytes a read");
      TailCount::Counted seen;
      EXPECT_EQ(count_in_two(c.text, middle, r, &seen), whole);
      // Reads of 100 bytes are short from the first one, so a long tail stops at 1124 although all
      // of it is in memory. A text of 1032 bytes stops at 1032 with either kind of read.
      const int32_t expected_stop = r.most < 256
                                        ? std::min(size, middle + static_cast<int32_t>(r.most))
                                        : std::min(size, r.cached_up_to);
      EXPECT_EQ(seen.stop, expected_stop) << "stops at the first byte not had at once";
      EXPECT_EQ(seen.bytes, seen.stop - middle) << "each byte read once";
    }
  }
}

TEST(TailCount, StopsAtItsNextPieceWhenLeft) {
  const std::string text = test::numbered_lines(20000);
  // Atomic because the counting thread adds to it while the test thread polls it.
  std::atomic<int> reads{0};
  const CachedRead slow = [&](int32_t position, uint8_t* buffer, std::size_t count) {
    ++reads;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
    std::memcpy(buffer, bytes_of(text, position), count);
    return count;
  };
  std::vector<uint8_t> buffer(64);
  {
    // Leaving this scope destroys `tail` while its count is under way; `buffer` and `slow` are
    // declared outside and live on.
    TailCount tail(slow, 0, static_cast<int32_t>(text.size()), buffer.data(), 64);
    while (reads < 3) std::this_thread::yield();
  }
  const int after = reads;
  // A read sleeps for about 1 ms, so a thread still running would raise the count well within 20
  // ms.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_EQ(reads, after) << "the thread has ended";
  // The bound is above 3 because more reads can happen between the poll seeing the third and the
  // thread stopping.
  EXPECT_LT(after, 10) << "of " << text.size() / 64 << " pieces";
}

}  // namespace
}  // namespace ziruda
