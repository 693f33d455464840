/*
 * Exercises DocumentFile on real files in a temporary directory: how an open picks the name, what
 * it refuses and why, the locks it holds, and how block reads and reads at an offset succeed or
 * raise. The tests share open_here(), which returns the outcome with the handle and size, so that
 * they can look at the descriptor itself. A child process takes the part of another program where
 * a lock or an open for writing has to come from outside, with pipes to keep the two in step.
 */
#include "document/document_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <functional>
#include <vector>

#include "base/errors.h"
#include "base/platform.h"
#include "document/window_buffer.h"
#include "support/lease_probe.h"
#include "support/pseudo_file.h"
#include "support/temp_dir.h"
#if ZIRUDA_HAVE_FLOCK
#include <sys/file.h>
#endif

namespace ziruda {
namespace {

// The name is passed with a trailing NUL, while the outcomes checked below give the path without
// it.
const std::string document_name = std::string("ZIRUDA.TXT") + '\0';

// The document opened, or how it failed; the file stays open as long as the object lives.
struct Opened {
  OpenOutcome outcome;
  int handle = -1;
  int32_t size = -1;
  OpenFailure failure() const { return outcome.failure; }
  DocumentFile& file() { return *outcome.file; }
};

Opened open_here() {
  // Just the outcome is set here: handle and size keep their -1 when the open fails, and file()
  // may be called only when outcome.file holds a value.
  Opened o{DocumentFile::open(document_name)};
  if (o.outcome.file) {
    o.handle = o.outcome.file->document_handle();
    o.size = o.outcome.file->document_size();
  }
  return o;
}

struct FileRoutines : ::testing::Test {
  test::TempDir dir;
  void SetUp() override { dir.enter(); }
};

// Another process that opens `path` (for writing, or read-only with an exclusive lock) and
// holds it until the object ends.
class OtherProcess {
 public:
  enum Hold { writer, exclusive_lock };
  OtherProcess(const std::string& path, Hold hold) {
    // The ready pipe tells the parent that the child holds the file; the release pipe keeps the
    // child alive until the parent closes its end.
    int ready[2];
    if (::pipe(ready) != 0 || ::pipe(release_) != 0) throw std::runtime_error("pipe");
    pid_ = ::fork();
    if (pid_ == 0) {
      ::close(ready[0]);
      ::close(release_[1]);
#if ZIRUDA_HAVE_FLOCK
      const int fd = ::open(path.c_str(), hold == writer ? O_WRONLY : O_RDONLY);
      char ok = fd >= 0 && (hold == writer || ::flock(fd, LOCK_EX) == 0) ? 1 : 0;
#else
      struct flock record {};
      record.l_type = F_WRLCK;
      record.l_whence = SEEK_SET;
      // A write lock on a record needs a descriptor open for writing, hence O_RDWR here, where
      // flock is content with O_RDONLY.
      const int fd = ::open(path.c_str(), hold == writer ? O_WRONLY : O_RDWR);
      char ok = fd >= 0 && (hold == writer || ::fcntl(fd, F_SETLKW, &record) == 0) ? 1 : 0;
#endif
      if (::write(ready[1], &ok, 1) != 1) ::_exit(1);
      char any;
      // Nothing is written to this pipe: the read blocks until its last write end is closed and
      // then returns 0. The child has to close its own copy of that end first, or it would wait
      // for ever.
      while (::read(release_[0], &any, 1) > 0) {
      }
      ::_exit(0);
    }
    ::close(ready[1]);
    ::close(release_[0]);
    char ok = 0;
    // The constructor returns only once the child has reported success, so the file is held by the
    // time a test opens it.
    if (::read(ready[0], &ok, 1) != 1 || ok != 1) throw std::runtime_error("other process");
    ::close(ready[0]);
  }
  ~OtherProcess() {
    ::close(release_[1]);
    // Waiting for the child's exit makes sure that its descriptor and lock are gone when the
    // destructor returns, so a test can open the file right after.
    int status = 0;
    ::waitpid(pid_, &status, 0);
  }

 private:
  pid_t pid_ = -1;
  int release_[2] = {-1, -1};
};

bool leases_work(const std::string& path) {
  const int fd = ::open(path.c_str(), O_RDONLY);
  const bool ok = test::read_lease_granted(fd);
  ::close(fd);
  return ok;
}

// Whether another process gets an exclusive record lock on the file at once.
bool another_process_locks(const std::string& path) {
  // Ordinary record locks belong to a process and do not conflict within it, so the attempt has to
  // come from a child. F_SETLK answers at once instead of waiting, and the exit status carries the
  // answer.
  const pid_t child = ::fork();
  if (child == 0) {
    struct flock record {};
    record.l_type = F_WRLCK;
    record.l_whence = SEEK_SET;
    const int fd = ::open(path.c_str(), O_WRONLY);
    ::_exit(fd >= 0 && ::fcntl(fd, F_SETLK, &record) == 0 ? 0 : 1);
  }
  int status = 0;
  ::waitpid(child, &status, 0);
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST_F(FileRoutines, OpensReadOnlyPrivateAndMeasuresFromTheEnd) {
  dir.write("ZIRUDA.TXT", "0123456789");
  const Opened o = open_here();
  ASSERT_GT(o.handle, 0);
  EXPECT_EQ(o.size, 10);
  EXPECT_EQ(::fcntl(o.handle, F_GETFD) & FD_CLOEXEC, FD_CLOEXEC);
  // With O_NONBLOCK in the mask, equality with O_RDONLY asks for two things: read-only access, and
  // that flag cleared on the opened descriptor.
  EXPECT_EQ(::fcntl(o.handle, F_GETFL) & (O_ACCMODE | O_NONBLOCK), O_RDONLY);
  EXPECT_EQ(::lseek(o.handle, 0, SEEK_CUR), 10);  // the pointer stands at the end
  ::close(o.handle);
}

TEST_F(FileRoutines, EachFailureToOpenNamesItsCause) {
  struct Case {
    const char* what;
    std::function<void(test::TempDir&)> make;
    OpenFailure failure;
    const char* kind = "";  // not_a_file: the kind named
  } cases[] = {
      {"no file", [](test::TempDir&) {}, OpenFailure::not_found},
      {"only another name", [](test::TempDir& d) { d.write("ZIRUDA.BAK", "x"); },
       OpenFailure::not_found},
      {"a dangling link", [](test::TempDir&) { (void)::symlink("gone", "ZIRUDA.TXT"); },
       OpenFailure::not_found},
      {"a directory of that name", [](test::TempDir&) { ::mkdir("ZIRUDA.TXT", 0755); },
       OpenFailure::directory},
      {"a FIFO of that name (and the open does not wait for a writer)",
       [](test::TempDir&) { ::mkfifo("ZIRUDA.TXT", 0644); }, OpenFailure::not_a_file, "a FIFO"},
      {"a socket of that name (which cannot be opened at all)",
       [](test::TempDir&) {
         const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
         sockaddr_un address{};
         address.sun_family = AF_UNIX;
         std::strcpy(address.sun_path, "ZIRUDA.TXT");
         // bind creates the socket's name in the directory, and the name stays after the
         // descriptor is closed.
         ASSERT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
         ::close(fd);
       },
       OpenFailure::not_a_file, "a socket"},
      {"two names that match without regard to case",
       [](test::TempDir& d) {
         d.write("ziruda.txt", "a");
         d.write("Ziruda.Txt", "b");
       },
       OpenFailure::ambiguous_name},
      {"larger than 2^31 - 1 bytes",
       [](test::TempDir& d) {
         const std::string path = d.write("ZIRUDA.TXT", "");
         // Growing the file by truncate writes no data; 2^31 is 2147483648, one more than an
         // int32_t size can hold.
         ASSERT_EQ(::truncate(path.c_str(), int64_t{1} << 31), 0);
       },
       OpenFailure::too_large},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case has its own directory, so that a name left by one cannot answer the open of the
    // next.
    test::TempDir here;
    here.enter();
    c.make(here);
    const Opened o = open_here();
    EXPECT_FALSE(o.outcome.file.has_value());
    EXPECT_EQ(o.failure(), c.failure);
    // What the end tells of it.
    EXPECT_EQ(o.outcome.path, "ZIRUDA.TXT");
    if (c.failure == OpenFailure::ambiguous_name) {
      // The matches come in byte order, where 'Z' stands before 'z', whatever order the files were
      // written in.
      EXPECT_EQ(o.outcome.matches, (std::vector<std::string>{"Ziruda.Txt", "ziruda.txt"}));
    }
    if (c.failure == OpenFailure::not_a_file) {
      EXPECT_EQ(o.outcome.kind, c.kind);
    }
    EXPECT_EQ(o.outcome.link, std::string(c.what) == "a dangling link" ? "gone" : "");
    if (c.failure == OpenFailure::too_large) {
      EXPECT_EQ(o.outcome.size, int64_t{1} << 31);
    }
  }
}

// Its size is not its content: refused at the open, before a page is drawn from it.
TEST_F(FileRoutines, AFileThatGivesFewerBytesThanItsSizeIsAPseudoFile) {
  const std::string file = test::pseudo_file();
  if (file.empty()) GTEST_SKIP() << "no file under /sys that claims more bytes than it gives";
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  const OpenOutcome opened = DocumentFile::open(file, /*any_case=*/false);
  EXPECT_FALSE(opened.file.has_value());
  EXPECT_EQ(opened.failure, OpenFailure::size_not_content);
  EXPECT_EQ(opened.size, info.st_size);
  // A real file of the same size is taken.
  const OpenOutcome real = DocumentFile::open(dir.write("same.txt", std::string(4096, 'x')), false);
  EXPECT_EQ(real.failure, OpenFailure::none);
}

TEST_F(FileRoutines, AnOpenedDocumentTellsTheNameTakenAndItsSize) {
  dir.write("ziruda.txt", "abc");
  const Opened o = open_here();
  EXPECT_EQ(o.failure(), OpenFailure::none);
  EXPECT_EQ(o.outcome.path, "ziruda.txt");
  EXPECT_EQ(o.outcome.size, 3);
}

TEST_F(FileRoutines, ALowerCaseCopyIsFound) {
  dir.write("ziruda.txt", "abc");
  const Opened o = open_here();
  EXPECT_EQ(o.size, 3);
  EXPECT_EQ(o.outcome.file->path(), "ziruda.txt");
  // The exact name wins over a case variant.
  dir.write("ZIRUDA.TXT", "abcdef");
  const Opened exact = open_here();
  EXPECT_EQ(exact.size, 6);
}

TEST_F(FileRoutines, OnlyTheExactNameWhenTheCaseIsToCount) {
  dir.write("ziruda.txt", "abc");
  const OpenOutcome exact = DocumentFile::open(document_name, /*any_case=*/false);
  EXPECT_EQ(exact.failure, OpenFailure::not_found);
  EXPECT_EQ(exact.path, "ZIRUDA.TXT");
}

TEST_F(FileRoutines, ADocumentAWriterHoldsIsRefused) {
  const std::string path = dir.write("ZIRUDA.TXT", "text\r\n");
  if (!leases_work(path)) GTEST_SKIP() << "this file system grants no read leases";
  {
    OtherProcess writer(path, OtherProcess::writer);
    EXPECT_EQ(open_here().failure(), OpenFailure::held_by_writer);
  }
  // Once the writer is gone the document opens, and the lease is not kept: a writer can
  // open it at once.
  const Opened o = open_here();
  EXPECT_EQ(o.size, 6);
  // Against a read lease still held, an O_NONBLOCK open for writing would fail with EWOULDBLOCK
  // instead of waiting. Success shows that the lease is gone although o still has the document
  // open.
  const int fd = ::open(path.c_str(), O_WRONLY | O_NONBLOCK);
  EXPECT_GE(fd, 0) << std::strerror(errno);
  ::close(fd);
}

TEST_F(FileRoutines, TheSharedLockRefusesCooperatingWriters) {
  const std::string path = dir.write("ZIRUDA.TXT", "text\r\n");
  {
    OtherProcess locker(path, OtherProcess::exclusive_lock);
    EXPECT_EQ(open_here().failure(), OpenFailure::held_by_writer);
  }
  const Opened o = open_here();
  ASSERT_EQ(o.size, 6);
  EXPECT_FALSE(another_process_locks(path));
#if ZIRUDA_HAVE_FLOCK
  const int other = ::open(path.c_str(), O_RDONLY);
  // flock locks belong to the open file description, so a second open in this same process
  // conflicts with the document's; LOCK_NB turns the wait into an error.
  EXPECT_NE(::flock(other, LOCK_EX | LOCK_NB), 0);
  EXPECT_EQ(errno, EWOULDBLOCK);
  ::close(other);
#endif
#if ZIRUDA_LINUX
  // The record lock is the open file description's own: closing another descriptor of the
  // file (above) leaves it, and it holds against this process too.
  struct flock record {};
  // The braces zeroed the other fields: F_OFD_SETLK requires l_pid to be 0, and a start and length
  // of 0 cover the whole file.
  record.l_type = F_WRLCK;
  record.l_whence = SEEK_SET;
  const int writer = ::open(path.c_str(), O_WRONLY);
  EXPECT_NE(::fcntl(writer, F_OFD_SETLK, &record), 0);
  ::close(writer);
#endif
}

TEST_F(FileRoutines, ReadsTheWholeCountFromThePosition) {
  std::string bytes;
  // The pattern repeats after 23 bytes, so a read from a wrong offset shows unless it is off by a
  // multiple of 23.
  for (int i = 0; i < 70000; ++i) bytes += static_cast<char>('a' + i % 23);
  dir.write("ZIRUDA.TXT", bytes);
  Opened o = open_here();
  static WindowBuffer buffer;
  buffer.fill('#');
  o.file().read(30000, buffer.data(), window_size);
  EXPECT_EQ(std::string(buffer.begin(), buffer.end()), bytes.substr(30000, window_size));
  buffer.fill('#');
  o.file().read(5, buffer.data(), 3);
  // The # in the fourth place shows that a read of three bytes writes no further than its count.
  EXPECT_EQ(std::string(buffer.begin(), buffer.begin() + 4), bytes.substr(5, 3) + "#");
  // At an offset, without the file pointer, which stays where the block read left it.
  std::string at(70000, '#');
  o.file().read_at(1, reinterpret_cast<uint8_t*>(at.data()), 69999);
  EXPECT_EQ(at, bytes.substr(1) + "#");
  // The last block read began at 5 and took 3 bytes, which puts the pointer at 8.
  EXPECT_EQ(::lseek(o.handle, 0, SEEK_CUR), 8);
}

TEST_F(FileRoutines, AFileThatBecameShorterRaises62) {
  const std::string path = dir.write("ZIRUDA.TXT", std::string(50000, 'x'));
  Opened o = open_here();
  ASSERT_EQ(::truncate(path.c_str(), 30000), 0);
  static WindowBuffer buffer;
  const auto expect_62 = [](const std::function<void()>& read) {
    try {
      read();
      ADD_FAILURE() << "no error";
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.error_number, 62);
      EXPECT_EQ(folder_of_location(e.error_location), 2u);
    }
  };
  // The file now ends at 30000: the first two reads find 10000 of their 20000 bytes, and the third
  // starts beyond the end. All three lie within the 50000 bytes measured at the open, so it is the
  // read itself that has to notice.
  expect_62([&] { o.file().read(20000, buffer.data(), 20000); });
  expect_62([&] { o.file().read_at(20000, buffer.data(), 20000); });
  expect_62([&] { o.file().read_at(40000, buffer.data(), 1); });
}

TEST_F(FileRoutines, AFailedReadRaisesItsNumber) {
  const std::string path = dir.write("ZIRUDA.TXT", "abc");
  // A handle that cannot be read: the read fails (EBADF), an input/output failure.
  Opened o = open_here();
  const int write_only = ::open(path.c_str(), O_WRONLY);
  // dup2 puts the write-only descriptor under the document's own handle number, so the reads of
  // the opened document go to it.
  ASSERT_GE(::dup2(write_only, o.handle), 0);
  static WindowBuffer buffer;
  const std::function<void()> reads[] = {
      [&] { o.file().read(0, buffer.data(), 3); }, [&] { o.file().read_at(0, buffer.data(), 3); },
      [&] { o.file().read_at(-1, buffer.data(), 3); },  // as a failed seek
      [&] { o.file().read(-1, buffer.data(), 3); },     // a failed seek
  };
  for (const auto& read : reads) {
    try {
      read();
      ADD_FAILURE() << "no error";
    } catch (const RaisedError& e) {
      EXPECT_EQ(e.error_number, 57);
    }
  }
  ::close(write_only);
  // The medium gone away is 71, as a drive that is not ready; everything else 57.
  struct Case {
    int err, number;
  } cases[] = {{EIO, 71},       {ENXIO, 71},  {ENODEV, 71}, {ESTALE, 71},
#ifdef ENOMEDIUM
               {ENOMEDIUM, 71},
#endif
               {EBADF, 57},     {EISDIR, 57}, {EINVAL, 57}, {EFAULT, 57}};
  for (const Case& c : cases) EXPECT_EQ(read_error_number(c.err), c.number) << c.err;
}

}  // namespace
}  // namespace ziruda
