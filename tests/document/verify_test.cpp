/*
 * Checks the verdict on a document opened by name from the current folder, in folders prepared
 * case by case. A missing name, a wrong size, a directory in its place and a file that another
 * process has open for writing are each told apart from an acceptable document. The last case uses
 * a forked child as the writer and a pipe to end it.
 */
#include "document/verify.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>

#include "support/lease_probe.h"
#include "support/temp_dir.h"

namespace ziruda {
namespace {

struct Outcome {
  Verdict verdict = Verdict::accepted;
  int32_t document_size = 0;
};

// The document of a folder prepared by `make`, opened and verified as start-up does it.
Outcome start_in(const std::function<void(test::TempDir&)>& make) {
  test::TempDir dir;
  // Entered before `make` runs, since both the directory case and the open below use relative
  // names.
  dir.enter();
  make(dir);
  // The terminating zero is part of the string, making it 11 characters long.
  const OpenOutcome opened = DocumentFile::open(std::string("ZIRUDA.TXT") + '\0');
  // A size of -1 stands for no opened file.
  return {verify_document(opened), opened.file ? opened.file->document_size() : -1};
}

std::string of_size(int32_t size) {
  std::string text = test::shipped_document();
  text.resize(static_cast<std::size_t>(size), 'x');
  return text;
}

TEST(VerifyDocument, TheThreeOutcomes) {
  struct Case {
    const char* what;
    std::function<void(test::TempDir&)> make;
    Verdict verdict;
  } cases[] = {
      {"missing", [](test::TempDir&) {}, Verdict::missing},
      {"empty", [](test::TempDir& d) { d.write("ZIRUDA.TXT", ""); }, Verdict::altered},
      {"one byte short",
       [](test::TempDir& d) { d.write("ZIRUDA.TXT", of_size(expected_document_size - 1)); },
       Verdict::altered},
      {"one byte long",
       [](test::TempDir& d) { d.write("ZIRUDA.TXT", of_size(expected_document_size + 1)); },
       Verdict::altered},
      {"the shipped document",
       [](test::TempDir& d) { d.write("ZIRUDA.TXT", test::shipped_document()); },
       Verdict::accepted},
      {"the right size, other content",
       [](test::TempDir& d) {
         // Same length but none of the shipped text: acceptance rests on the size, not on the
         // content.
         d.write("ZIRUDA.TXT", std::string(static_cast<std::size_t>(expected_document_size), '#'));
       },
       Verdict::accepted},
      {"in lower case", [](test::TempDir& d) { d.write("ziruda.txt", test::shipped_document()); },
       Verdict::accepted},
      // Root reads every file whatever its mode, so an unreadable document is made otherwise.
      {"unreadable: a directory of that name", [](test::TempDir&) { ::mkdir("ZIRUDA.TXT", 0); },
       Verdict::altered},
  };
  for (const Case& c : cases) {
    // With an expected size of 0 an empty file would have the right size, so this case would not
    // apply.
    if (expected_document_size == 0 && std::string(c.what) == "empty") continue;
    SCOPED_TRACE(c.what);
    const Outcome o = start_in(c.make);
    EXPECT_EQ(o.verdict, c.verdict);
    if (c.verdict == Verdict::accepted) {
      EXPECT_EQ(o.document_size, expected_document_size);
    }
  }
}

TEST(VerifyDocument, ADocumentHeldOpenForWritingIsRefused) {
  int release[2];
  ASSERT_EQ(::pipe(release), 0);
  test::TempDir holder;
  const std::string path = holder.write("ZIRUDA.TXT", test::shipped_document());
  {
    const int fd = ::open(path.c_str(), O_RDONLY);
    // Probed before there is a writer: only where a lease is granted now does a later refusal show
    // that the writer has the file open.
    const bool leases = test::read_lease_granted(fd);
    ::close(fd);
    if (!leases) GTEST_SKIP() << "no read leases here (this file system, or a POSIX-only build)";
  }
  const pid_t writer = ::fork();
  if (writer == 0) {
    ::close(release[1]);
    const int fd = ::open(path.c_str(), O_WRONLY);
    char any;
    // Nothing is ever written to the pipe. The read blocks until the parent closes the last write
    // end, then returns 0; this is why the child closed its own copy first.
    while (fd >= 0 && ::read(release[0], &any, 1) > 0) {
    }
    ::_exit(0);
  }
  ::close(release[0]);
  // Wait until the writer has it open.
  bool open_for_writing = false;
  // Up to 500 tries with 2 ms between them, so a child that never opens the file cannot hang the
  // test.
  for (int i = 0; i < 500 && !open_for_writing; ++i) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    open_for_writing = !test::read_lease_granted(fd);
    ::close(fd);
    if (!open_for_writing) ::usleep(2000);
  }
  // Moves from the fresh folder into the holder's, so that the file opened is the one the child
  // holds.
  const Outcome o = start_in([&](test::TempDir&) { ASSERT_EQ(::chdir(holder.path().c_str()), 0); });
  ::close(release[1]);
  ::waitpid(writer, nullptr, 0);
  // Checked only after the child has been released and reaped, because a failed ASSERT returns at
  // once.
  ASSERT_TRUE(open_for_writing);
  EXPECT_EQ(o.verdict, Verdict::altered);
}

}  // namespace
}  // namespace ziruda
