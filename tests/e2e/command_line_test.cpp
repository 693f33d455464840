// The real program's command line and the block it leaves on standard error: each situation
// with its exit status, the screen it shows (exactly the program's own texts, unchanged), and
// what standard error holds after the end. --preview on a document of another size.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/platform.h"
#include "support/pseudo_file.h"
#include "support/pty_harness.h"
#include "support/temp_dir.h"

namespace ziruda::test {
namespace {

// Runs the built program, mostly inside a pseudo-terminal, and compares its exit status, screen
// and standard error with exact expected texts. The main test walks a table of situations: each
// row prepares a fresh folder, adjusts the terminal options, starts the program, answers a framed
// message if one is due, waits for the end and then checks what is left. Expected errors are put
// together from the shared fragments below, with {dir} filled in at comparison time. Longer scenes
// that need keys or a change of the file in mid-run have tests of their own, and cases where
// standard output is full or closed go through a plain fork and exec instead. What the program
// leaves behind can be judged only after its exit has been waited for.
const std::string usage_tail =
    "Usage: ziruda [--preview FILE]\n"
    "Try 'ziruda --help' for more information.\n";
// Follows the quoted argument directly, so it starts with the semicolon and ends the line; the
// usage text comes after it.
const std::string to_preview = "; to view a file of your own: ziruda --preview FILE\n";
// The middle of a sentence: the shortage goes before it and the cure after it, with the closing
// bracket. For 80 x 24 that gives "one row" + needs + "one row taller)".
const std::string needs = " short of the 80 x 25 the viewer needs (make the window ";
const std::string missing_message =
    "ziruda: The file ZIRUDA.TXT is not in the current DOS Directory.\n";
const std::string altered_message = "ziruda: The file ZIRUDA.TXT has been tampered with!\n";

// Resolves symbolic links, since the messages name the folder as the system gives it, which may
// differ from the path the temporary folder was made with. If it cannot be resolved, the path
// comes back unchanged.
std::string real_path(const std::string& path) {
  char* resolved = ::realpath(path.c_str(), nullptr);
  std::string out = resolved != nullptr ? resolved : path;
  ::free(resolved);
  return out;
}

// Replaces each occurrence from left to right. The search resumes after the inserted text, so a
// replacement that itself contains the sought text is not expanded again. The sought text must not
// be empty: an empty one is found at each position and the loop would not end.
std::string replaced(std::string text, const std::string& from, const std::string& to) {
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at))
    text.replace(at, from.size(), to), at += to.size();
  return text;
}

// What the program's standard output is, in a run without a terminal.
enum class Output { closed, full_disk, pipe };

// The status is kept as words, "exit status 1" or "killed by signal 11", so that a crash shows up
// in a failed comparison as clearly as a wrong status does.
struct PlainRun {
  std::string status, err;
};

// The program run without a terminal, with standard error a pipe.
PlainRun run_plain(const std::vector<std::string>& args, Output output) {
  int err[2], out[2];
  // Both pipes are made before the fork so that parent and child share them. The one for standard
  // output exists in each run, but the child attaches it only for Output::pipe.
  if (::pipe(err) != 0 || ::pipe(out) != 0) throw std::runtime_error("pipe");
  const pid_t pid = ::fork();
  if (pid == 0) {
    // Writes to /dev/full fail with ENOSPC, which gives the "No space left on device" the test
    // expects. In the other modes the descriptor stays -1, and the clean-up loop below passes over
    // it.
    const int full = output == Output::full_disk ? ::open("/dev/full", O_WRONLY) : -1;
    // Descriptor 1 stays closed across the exec, so the program's first write to it fails with
    // EBADF, "Bad file descriptor".
    if (output == Output::closed) ::close(STDOUT_FILENO);
    if (output == Output::full_disk) ::dup2(full, STDOUT_FILENO);
    if (output == Output::pipe) ::dup2(out[1], STDOUT_FILENO);
    ::dup2(err[1], STDERR_FILENO);
    // The program should start with its standard descriptors alone. The originals are closed once
    // their copies are in place; the comparison spares descriptors 0 to 2 and skips the -1 of an
    // unopened /dev/full.
    for (const int fd : {err[0], err[1], out[0], out[1], full})
      if (fd > STDERR_FILENO) ::close(fd);
    std::vector<std::string> words;
#ifdef ZIRUDA_EMULATOR
    // With an emulator configured, it becomes argv[0], the file that execv runs, and the program's
    // path becomes its first argument.
    words.push_back(ZIRUDA_EMULATOR);
#endif
    words.push_back(ZIRUDA_BINARY);
    words.insert(words.end(), args.begin(), args.end());
    // These pointers lead into the strings of `words`, so the list must be complete before they
    // are taken: a later push_back could move the strings and leave the pointers dangling.
    std::vector<char*> argv;
    for (std::string& w : words) argv.push_back(w.data());
    // execv needs the null pointer to find the end of the list. If it returns at all it has
    // failed, and the child leaves by _exit with 127, without running the test program's own exit
    // handlers in the copy.
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  ::close(err[1]);
  ::close(out[1]);
  PlainRun run;
  char buffer[4096];
  // The loop ends when the last write end of the pipe is closed. That is why the parent has just
  // closed its own copies: with them open, read would wait for ever even after the child had gone.
  for (ssize_t n; (n = ::read(err[0], buffer, sizeof buffer)) > 0;) run.err.append(buffer, n);
  // What arrives on standard output is read and dropped; the callers compare only the status and
  // standard error.
  while (::read(out[0], buffer, sizeof buffer) > 0) {
  }
  ::close(err[0]);
  ::close(out[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // waitpid is called without options, so it reports only a child that has ended: one that did not
  // exit was killed by a signal.
  run.status = WIFEXITED(status) ? "exit status " + std::to_string(WEXITSTATUS(status))
                                 : "killed by signal " + std::to_string(WTERMSIG(status));
  return run;
}

// What the program shows before it ends.
enum class Shows {
  nothing,           // not a byte to the terminal
  help,              // the help on standard output, no control byte
  version,           // the version on standard output
  unsupported_line,  // the refusal as one plain line on standard output
  forty_columns,     // the refusal on a 40-column screen
  missing_document,  // the framed message of 99, then a key
  altered_document,  // the framed message of 97, then a key
};

// One row of the table. The defaults describe a run that shows nothing and ends with 0, so a row
// names only what differs; "--help", for instance, sets just its name, its arguments and what it
// shows. Designated initialisers must keep the order of these fields.
struct Situation {
  const char* what;
  std::vector<std::string> args = {};
  // Fills the folder before the program starts. The default is a one-byte ZIRUDA.TXT, which has
  // the wrong size, and the refused terminals keep it: their rows expect status 1 and not 97, so
  // they also prove that the terminal is judged before the manual.
  std::function<void(TempDir&)> make = [](TempDir& d) { d.write("ZIRUDA.TXT", "x"); };
  Shows shows = Shows::nothing;
  int status = 0;
  // Standard error, exactly; {dir} stands for the folder's path as the system gives it.
  std::string err = {};
  // Called after the folder and the arguments have been entered in the options, so a row can
  // change anything about the run.
  std::function<void(PtyOptions&)> set = [](PtyOptions&) {};
  bool hold_open_for_writing = false;  // ZIRUDA.TXT held open by a writer during the run
  bool needs_permissions = false;      // means nothing to root, who reads every file
};

// A socket of that name, left behind by its process as a socket file is.
void bind_socket(const std::string& path) {
  // The ASSERT macros return from this function alone, which is why it has to return void; the
  // caller goes on after a failure here.
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  // Strictly less, so that at least one zero byte of the cleared address remains after the name
  // and ends it.
  ASSERT_LT(path.size(), sizeof address.sun_path);
  path.copy(address.sun_path, path.size());
  EXPECT_EQ(::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address), 0);
  ::close(fd);
}

// Tells which situations wait for a key. The others in the table end by themselves, and sending a
// key to them would be wrong.
bool fatal_screen(Shows shows) {
  return shows == Shows::missing_document || shows == Shows::altered_document;
}

// While the program runs: a framed message waits for its key.
void answer_fatal_screen(PtyProgram& p, Shows shows) {
  const std::string message = shows == Shows::missing_document
                                  ? "The file ZIRUDA.TXT is not in the current DOS Directory."
                                  : "The file ZIRUDA.TXT has been tampered with!";
  // The first column, counted from 1, of a message centred in 80. The missing-file text has 56
  // characters: 1 + 24 / 2 = 13, so it fills columns 13 to 68. The other has 43: 37 / 2 rounds
  // down to 18, so it starts at column 19.
  const int first = 1 + (80 - int(message.size())) / 2;
  p.wait_until([&] { return p.row_text(11, first, first + int(message.size()) - 1) == message; },
               PtyProgram::default_deadline, "the message");
  p.wait_until([&] { return p.row_text(20, 23, 58) == "To exit this program, press any key."; },
               PtyProgram::default_deadline, "the key line");
  // Lets the rest of the drawing arrive before the frame is looked at: the two waits above are met
  // as soon as their own rows are right.
  p.settle();
  // The top left corner of the double-lined frame, one row above the message.
  EXPECT_EQ(p.cell(10, 6).character, U'\u2554') << p.dump();
  EXPECT_TRUE(p.running()) << "it waits for the key";
  // Has to be looked at before the key is pressed, since the same pipe is expected to hold the
  // error lines once the program has ended.
  EXPECT_EQ(p.piped_errors(), "") << "nothing on standard error before the end";
  p.press("q");
}

// After the end: what the program left on the terminal and on standard output.
void check_left(const PtyProgram& p, Shows shows, const PtyOptions& o) {
  // Takes the stream the program really wrote to, so that the same expectations serve a terminal
  // and a pipe.
  std::string out = o.stdout_to_pipe ? p.piped_output() : p.output();
  // A terminal turns each line feed into CR LF while a pipe passes it as it is; without the CRs
  // both compare equal to the same text.
  std::erase(out, '\r');  // the terminal's own line ends
  switch (shows) {
    case Shows::nothing:
      // Checked on the untouched output and not on `out`, so that even a lone carriage return
      // would count as a byte written.
      EXPECT_EQ(p.output(), "") << "the terminal is untouched";
      EXPECT_EQ(p.piped_output(), "");
      break;
    case Shows::help:
      EXPECT_TRUE(out.starts_with("Usage: ziruda [--preview FILE]\n")) << out;
      EXPECT_NE(out.find("\nExit status:\n"), std::string::npos) << out;
      EXPECT_EQ(out.find('\x1b'), std::string::npos) << "only text";
      break;
    case Shows::version:
      EXPECT_TRUE(out.starts_with("ziruda 1.0\n")) << out;
      EXPECT_EQ(out.find('\x1b'), std::string::npos) << "only text";
      break;
    case Shows::unsupported_line:
      EXPECT_EQ(out, "You are in an unsupported video mode!\n");
      break;
    case Shows::forty_columns:
      // Only the first 36 columns are compared, the length of the text with its blank at either
      // side; what stands further right on the row is left open.
      EXPECT_EQ(p.row_text(12).substr(0, 36), " You are in a 40-column video mode! ") << p.dump();
      break;
    case Shows::missing_document:
    case Shows::altered_document:
      // Row 11 held the message while the program waited for its key. Finding nothing but blanks
      // there shows that it was wiped at the end.
      EXPECT_EQ(p.row_text(11).find_first_not_of(' '), std::string::npos)
          << "the screen is cleared\n"
          << p.dump();
      break;
  }
}

TEST(CommandLine, EachSituationEndsWithItsStatusItsScreenAndItsLineOnStandardError) {
  const std::vector<Situation> situations = {
      // Options: answered on standard output or standard error, the terminal left alone.
      {.what = "--help", .args = {"--help"}, .shows = Shows::help},
      {.what = "--help with no terminal (standard output a pipe, TERM unset)",
       .args = {"--help"},
       .shows = Shows::help,
       .set =
           [](PtyOptions& o) {
             o.stdout_to_pipe = true;
             o.term = "";
           }},
      {.what = "--version", .args = {"--version"}, .shows = Shows::version},
      {.what = "--version with standard output a pipe",
       .args = {"--version"},
       .shows = Shows::version,
       .set = [](PtyOptions& o) { o.stdout_to_pipe = true; }},
      {.what = "an unknown option",
       .args = {"--bogus"},
       .status = 2,
       .err = "ziruda: unknown option '--bogus'\n" + usage_tail},
      {.what = "a file name",
       .args = {"notes.txt"},
       .status = 2,
       .err = "ziruda: unexpected argument 'notes.txt'" + to_preview + usage_tail},
      {.what = "--preview without its FILE",
       .args = {"--preview"},
       .status = 2,
       .err = "ziruda: option '--preview' needs a FILE\n" + usage_tail},
      {.what = "an unknown option on a terminal too small to be used",
       .args = {"-x"},
       .status = 2,
       .err = "ziruda: unknown option '-x'\n" + usage_tail,
       .set = [](PtyOptions& o) { o.rows = 24; }},

      // Refused terminals.
      {.what = "80x24",
       .shows = Shows::unsupported_line,
       .status = 1,
       .err = "ziruda: this terminal is 80 x 24, one row" + needs + "one row taller)\n",
       .set = [](PtyOptions& o) { o.rows = 24; }},
      {.what = "80x24 inside tmux",
       .shows = Shows::unsupported_line,
       .status = 1,
       .err = "ziruda: this terminal is 80 x 24, one row" + needs +
              "one row taller); inside tmux the status line takes a row: tmux set status off, "
              "or a larger window\n",
       .set =
           [](PtyOptions& o) {
             // One row short as in the case before, but with TMUX set the same refusal gains the
             // advice about the status line.
             o.rows = 24;
             o.environment["TMUX"] = "/tmp/tmux-1000/default,4242,0";
           }},
      {.what = "60x25",
       .shows = Shows::forty_columns,
       .status = 1,
       .err = "ziruda: this terminal is 60 x 25, 20 columns" + needs + "20 columns wider)\n",
       .set = [](PtyOptions& o) { o.columns = 60; }},
      {.what = "60x20",
       .shows = Shows::unsupported_line,
       .status = 1,
       .err = "ziruda: this terminal is 60 x 20; the viewer needs at least 80 x 25 (make the "
              "window larger)\n",
       .set =
           [](PtyOptions& o) {
             // Short both ways: the line gives the full size needed instead of one shortage, and
             // the plain refusal appears, not the 40-column screen that 60 x 25 gets.
             o.rows = 20;
             o.columns = 60;
           }},
      {.what = "100x20",
       .shows = Shows::unsupported_line,
       .status = 1,
       .err = "ziruda: this terminal is 100 x 20, 5 rows" + needs + "5 rows taller)\n",
       .set =
           [](PtyOptions& o) {
             // Wide enough, so only the rows are counted: 25 - 20 = 5.
             o.rows = 20;
             o.columns = 100;
           }},
      {.what = "TERM unset",
       .shows = Shows::unsupported_line,
       .status = 1,
       .err = "ziruda: TERM is not set; set it to the terminal's name, such as xterm-256color\n",
       .set = [](PtyOptions& o) { o.term = ""; }},
      {.what = "TERM=dumb",
       .shows = Shows::unsupported_line,
       .status = 1,
       .err = "ziruda: TERM is dumb, a terminal that cannot place the cursor; the viewer needs "
              "another\n",
       .set = [](PtyOptions& o) { o.term = "dumb"; }},
      {.what = "standard output a pipe",
       .shows = Shows::unsupported_line,
       .status = 1,
       .err = "ziruda: standard output is not a terminal; the viewer draws its screen there: "
              "start it with its output on the terminal, not in a file or a pipe\n",
       .set = [](PtyOptions& o) { o.stdout_to_pipe = true; }},
      {.what = "text piped in (echo hi | ziruda)",
       .shows = Shows::unsupported_line,
       .status = 1,
       .err = "ziruda: standard input is not a terminal; the viewer reads its keys from the "
              "terminal, and shows its manual or a file named with --preview FILE, not "
              "standard input\n",
       .set = [](PtyOptions& o) { o.piped_input = "hi\n"; }},
      {.what = "neither standard input nor output on the terminal (ssh without -t)",
       .shows = Shows::unsupported_line,
       .status = 1,
       .err = "ziruda: standard input and output are not terminals; start it in a terminal "
              "(over ssh: ssh -t)\n",
       .set =
           [](PtyOptions& o) {
             // An empty text still takes standard input off the terminal; with only the output
             // piped, the program gives a different line, as an earlier row shows.
             o.piped_input = "";
             o.stdout_to_pipe = true;
           }},
      {.what = "--preview of a file that can be shown, on a terminal too small",
       .args = {"--preview", "ZIRUDA.TXT"},
       .shows = Shows::unsupported_line,
       .status = 1,
       .err = "ziruda: this terminal is 80 x 24, one row" + needs + "one row taller)\n",
       .set = [](PtyOptions& o) { o.rows = 24; }},

      // The document cannot be shown.
      {.what = "no ZIRUDA.TXT",
       .make = [](TempDir& d) { d.write("ZIRUDA.BAK", "x"); },
       .shows = Shows::missing_document,
       .status = 99,
       .err = missing_message +
              "ziruda: no ZIRUDA.TXT in {dir}; start the viewer in the folder that holds it "
              "(ziruda --help tells where)\n"},
      {.what = "a link named ZIRUDA.TXT that points to nowhere",
       .make =
           [](TempDir& d) {
             (void)::symlink("old/ZIRUDA.TXT", (d.path() + "/ZIRUDA.TXT").c_str());
           },
       .shows = Shows::missing_document,
       .status = 99,
       .err = missing_message +
              "ziruda: {dir}/ZIRUDA.TXT is a link to old/ZIRUDA.TXT, which does not exist\n"},
      {.what = "a ZIRUDA.TXT of another size",
       .shows = Shows::altered_document,
       .status = 97,
       .err = altered_message +
              "ziruda: {dir}/ZIRUDA.TXT has 1 byte; this viewer was built for its " +
              std::to_string(shipped_document().size()) +
              "-byte manual (to view it all the same: ziruda --preview ZIRUDA.TXT)\n"},
      {.what = "a lower-case ziruda.txt of another size",
       .make = [](TempDir& d) { d.write("ziruda.txt", "abc"); },
       .shows = Shows::altered_document,
       .status = 97,
       .err = altered_message +
              "ziruda: {dir}/ziruda.txt has 3 bytes; this viewer was built for its " +
              std::to_string(shipped_document().size()) +
              "-byte manual (to view it all the same: ziruda --preview ziruda.txt)\n"},
      {.what = "a directory named ZIRUDA.TXT",
       .make = [](TempDir& d) { ::mkdir((d.path() + "/ZIRUDA.TXT").c_str(), 0755); },
       .shows = Shows::altered_document,
       .status = 97,
       .err = altered_message + "ziruda: {dir}/ZIRUDA.TXT is a directory, not the manual\n"},
      {.what = "two names that differ only in case",
       .make =
           [](TempDir& d) {
             // The lower-case name is written first, yet the message lists Ziruda.TXT first: the
             // names are expected in byte order, where capitals precede small letters, not in
             // order of creation. The file system has to tell case apart, or the second write
             // would land in the first file.
             d.write("ziruda.txt", "a");
             d.write("Ziruda.TXT", "b");
           },
       .shows = Shows::altered_document,
       .status = 97,
       .err = altered_message +
              "ziruda: ZIRUDA.TXT in {dir} matches several files that differ only in case: "
              "Ziruda.TXT, ziruda.txt; keep one\n"},
      {.what = "held open for writing",
       .make = [](TempDir& d) { d.write("ZIRUDA.TXT", shipped_document()); },
       .shows = Shows::altered_document,
       .status = 97,
       .err = altered_message +
              "ziruda: {dir}/ZIRUDA.TXT is held open for writing (or locked) by another "
              "program; start again when it is done\n",
       .hold_open_for_writing = true},
      {.what = "not readable",
       .make = [](TempDir& d) { ::chmod(d.write("ZIRUDA.TXT", shipped_document()).c_str(), 0); },
       .shows = Shows::altered_document,
       .status = 97,
       .err = altered_message + "ziruda: cannot open {dir}/ZIRUDA.TXT: Permission denied\n",
       .needs_permissions = true},

      // --preview FILE that cannot be shown: refused before the terminal is taken, with one
      // line that names FILE and why.
      {.what = "--preview of a missing file",
       .args = {"--preview", "missing.txt"},
       .status = 99,
       .err = "ziruda: there is no file missing.txt\n"},
      {.what = "--preview of a missing file, on a terminal too small",
       .args = {"--preview", "none.txt"},
       .status = 99,
       .err = "ziruda: there is no file none.txt\n",
       .set = [](PtyOptions& o) { o.rows = 24; }},
      {.what = "--preview takes the name exactly, whatever the case",
       .args = {"--preview", "notes.txt"},
       .make = [](TempDir& d) { d.write("NOTES.TXT", "x"); },
       .status = 99,
       .err = "ziruda: there is no file notes.txt\n"},
      {.what = "--preview of a directory",
       .args = {"--preview", "my drafts"},
       .make = [](TempDir& d) { ::mkdir((d.path() + "/my drafts").c_str(), 0755); },
       .status = 97,
       .err = "ziruda: 'my drafts' is a directory; --preview shows a file\n"},
      {.what = "--preview of a FIFO",
       .args = {"--preview", "pipe"},
       .make = [](TempDir& d) { ASSERT_EQ(::mkfifo((d.path() + "/pipe").c_str(), 0600), 0); },
       .status = 97,
       .err = "ziruda: pipe is a FIFO, not a regular file\n"},
      {.what = "--preview of a socket",
       .args = {"--preview", "sock"},
       .make = [](TempDir& d) { bind_socket(d.path() + "/sock"); },
       .status = 97,
       .err = "ziruda: sock is a socket, not a regular file\n"},
      {.what = "--preview of a device",
       .args = {"--preview", "/dev/null"},
       .status = 97,
       .err = "ziruda: /dev/null is a device, not a regular file\n"},
      {.what = "--preview of a file it may not read",
       .args = {"--preview", "secret.txt"},
       .make = [](TempDir& d) { ::chmod(d.write("secret.txt", "x").c_str(), 0); },
       .status = 97,
       .err = "ziruda: cannot open secret.txt: Permission denied\n",
       .needs_permissions = true},
      {.what = "--preview of a file larger than 2 GiB",
       .args = {"--preview=big.txt"},
       .make =
           [](TempDir& d) {
             // 1 << 31 is 2147483648, one byte past the largest size accepted. The shift is done
             // in 64 bits because the value does not fit a 32-bit int. truncate lengthens the
             // empty file without gigabytes having to be written.
             ASSERT_EQ(::truncate(d.write("big.txt", "").c_str(), int64_t{1} << 31), 0);
           },
       .status = 97,
       .err = "ziruda: big.txt has 2147483648 bytes, more than the 2147483647 the viewer can "
              "show\n"},
      {.what = "--preview of a name with control characters",
       .args = {"--preview", "a\x1b]0;x\x07"},
       .status = 99,
       .err = "ziruda: there is no file 'a'$'\\033'']0;x'$'\\007'\n"},
  };
  for (const Situation& s : situations) {
    SCOPED_TRACE(s.what);
    // Root passes over permission bits, so a file with mode 0 would open and the expected
    // "Permission denied" would not come.
    if (s.needs_permissions && ::geteuid() == 0) continue;
    // Only a read lease tells a writer is there; a build on POSIX interfaces takes none.
    if (s.hold_open_for_writing && !ZIRUDA_LINUX) continue;
    // A new folder for each row, so that no file of one situation can be found by the next.
    TempDir dir;
    s.make(dir);
    PtyOptions o;
    o.directory = dir.path();
    o.arguments = s.args;
    // Last of the settings, so that the row's own choices win over those made above.
    s.set(o);
    int writer = -1;
    // Opened before the program starts, because the writer must already be there when the program
    // examines the file. O_WRONLY without O_TRUNC leaves the content at the accepted size, so the
    // size cannot be the reason for the refusal.
    if (s.hold_open_for_writing) writer = ::open((dir.path() + "/ZIRUDA.TXT").c_str(), O_WRONLY);
    PtyProgram p(o);
    if (fatal_screen(s.shows)) answer_fatal_screen(p, s.shows);
    // A framed message has had its key by now, and the other situations need none. The checks
    // below rely on the program having ended, since the error lines are written at the very end.
    EXPECT_EQ(describe(p.wait_exit()), "exit status " + std::to_string(s.status)) << p.dump();
    // Kept open until the program has gone; closing it earlier could let the document be accepted.
    if (writer >= 0) ::close(writer);
    check_left(p, s.shows, o);
    EXPECT_EQ(p.piped_errors(), replaced(s.err, "{dir}", real_path(dir.path())));
    // Whatever the outcome, the terminal's modes must be as they were before the program started.
    EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
  }
}

// On a terminal, as a shell runs it, the block comes after the terminal has been given back:
// after the bytes that restore its looks, on the rows below what the program left.
TEST(CommandLine, TheBlockReachesTheTerminalAfterItHasBeenGivenBack) {
  TempDir dir;
  PtyOptions o;
  o.directory = dir.path();
  // Sends standard error to the same terminal as the screen, so that the order of the two can be
  // seen in one stream.
  o.stderr_to_pipe = false;
  PtyProgram p(o);
  p.wait_until([&] { return p.row_text(20).find("press any key") != std::string::npos; },
               PtyProgram::default_deadline, "the message");
  p.press("q");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 99");
  const std::string& out = p.output();
  const std::size_t block = out.find("ziruda: The file ZIRUDA.TXT");
  ASSERT_NE(block, std::string::npos) << p.dump();
  // The sequence that shows the cursor. The last one in the stream is taken, since an earlier one
  // would not prove that the terminal had been given back.
  const std::size_t restored = out.rfind("\x1b[?25h");
  ASSERT_NE(restored, std::string::npos);
  EXPECT_GT(block, restored) << "after the cursor is shown again";
  // The screen was cleared and the cursor sent home, so the block begins on row 1. The 64
  // characters are "ziruda: " with 8 and the message with 56.
  EXPECT_EQ(p.row_text(1).substr(0, 64),
            "ziruda: The file ZIRUDA.TXT is not in the current DOS Directory.")
      << p.dump();
  // Only the beginning is compared: the folder's path differs from run to run and may be long
  // enough to wrap onto the next row.
  EXPECT_TRUE(p.row_text(2).starts_with("ziruda: no ZIRUDA.TXT in /")) << p.dump();
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
}

// The error report's data line stays on standard error as the screen showed it, with its
// meaning and where it was raised.
TEST(CommandLine, TheErrorReportLeavesItsDataLineAndItsMeaning) {
  TempDir dir;
  const std::string file = dir.write("ZIRUDA.TXT", shipped_document());
  PtyOptions o;
  o.directory = dir.path();
  PtyProgram p(o);
  p.wait_for_raw_mode();
  p.wait_until([&] { return p.row_text(1, 67, 71) == "Line:"; }, PtyProgram::default_deadline,
               "the frame");
  // The file may be cut only after the first page is complete; otherwise the error could come from
  // the start and not from the End key.
  p.settle();
  ASSERT_EQ(::truncate(file.c_str(), 32767), 0);
  p.press("\x1b[F");  // End counts the lines and meets the new end
  // find counts from 0. The text has 24 characters, so centred in 80 it starts at (80 - 24) / 2 =
  // 28, which is column 29.
  p.wait_until([&] { return p.row_text(23).find("(Press any key to exit.)") == 28; },
               PtyProgram::default_deadline, "the report");
  p.settle();
  // The screen centres this line with blanks, while standard error has it without them, so both
  // ends are trimmed before it is used in the expected text.
  std::string data = p.row_text(2);
  data.erase(0, data.find_first_not_of(' '));
  data.erase(data.find_last_not_of(' ') + 1);
  // Fatal for the test, because the number at the end of this line is parsed below and means
  // nothing if another text stands here.
  ASSERT_TRUE(data.starts_with("Error type number= 62 at Counter ")) << p.dump();
  p.press("x");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 70");
  const std::string location = data.substr(data.rfind(' ') + 1);
  const std::string line = std::to_string(std::stoul(location) % 65536);
  EXPECT_EQ(p.piped_errors(),
            "ziruda: " + data +
                "\n"
                "ziruda: the document became shorter while it was shown (src/document/"
                "document_file.cpp, line " +
                line +
                "); please report it with these numbers, as the manual's last chapter "
                "says\n");
}

// An author's draft of another size, from another folder: the same viewer, its name on the
// status line, the first page and the last.
TEST(CommandLine, PreviewShowsADocumentOfAnotherSizeFirstPageAndEnd) {
  // Two folders, so that the draft can be found only through the path given and not through the
  // current folder.
  TempDir drafts, elsewhere;
  std::string text;
  // The size matters: 2000 lines of 11 letters and blanks, 1 to 4 digits and CR LF make 32893
  // bytes, just above a window of 32767. With fewer than 1993 lines the draft would fit in one
  // window and End would not have to read beyond it.
  constexpr int lines = 2000;  // more than one window: End counts the lines
  for (int n = 1; n <= lines; ++n) text += "draft line " + std::to_string(n) + "\r\n";
  // Guards the purpose of the test: a draft that happened to have the manual's size would prove
  // nothing about other sizes.
  ASSERT_NE(text.size(), shipped_document().size());
  const std::string file = drafts.write("chapter-9.txt", text);
  PtyOptions o;
  o.directory = elsewhere.path();  // no ZIRUDA.TXT there
  o.arguments = {"--preview", file};
  PtyProgram p(o);
  p.wait_for_raw_mode();
  p.wait_until([&] { return p.row_text(2).starts_with("draft line 1 "); },
               PtyProgram::default_deadline, "the first page");
  p.settle();
  // The name stands without its folder, although the argument was a path. The next check finds
  // columns 16 to 66 blank, so nothing of the path shows there either.
  EXPECT_EQ(p.row_text(1).substr(1, 14), " chapter-9.txt") << p.dump();
  EXPECT_EQ(p.row_text(1, 16, 66), std::string(51, ' '));
  EXPECT_EQ(p.row_text(1, 67, 78), "Line:      1");
  // The page fills rows 2 to 24, which is 23 lines below the status line.
  EXPECT_TRUE(p.row_text(24).starts_with("draft line 23 ")) << p.dump();

  p.press("\x1b[F");  // End
  // The number is that of the page's top line: with 23 lines shown and 2000 the last, 2000 - 23 +
  // 1 = 1978.
  p.wait_until([&] { return p.row_text(1, 67, 78) == "Line:   1978"; },
               PtyProgram::default_deadline, "the last page");
  p.settle();
  EXPECT_TRUE(p.row_text(2).starts_with("draft line 1978 ")) << p.dump();
  EXPECT_TRUE(p.row_text(24).starts_with("draft line 2000 ")) << p.dump();
  EXPECT_EQ(p.row_text(1).substr(1, 14), " chapter-9.txt");

  p.press("\x1b");
  EXPECT_EQ(describe(p.wait_exit()), "exit status 0");
  EXPECT_EQ(p.piped_errors(), "") << "Esc leaves nothing on standard error";
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
}

// A pseudo-file gives fewer bytes than its size says (its size is not its content): it cannot
// be shown, and the line names it, before the terminal is taken; the file never changed, so
// there is nothing to report.
TEST(CommandLine, PreviewOfAPseudoFileCannotBeShown) {
  const std::string file = pseudo_file();
  // Not each system has a file of this kind; without one the test is skipped, not failed.
  if (file.empty()) GTEST_SKIP() << "no file under /sys that claims more bytes than it gives";
  TempDir dir;
  PtyOptions o;
  o.directory = dir.path();
  o.arguments = {"--preview", file};
  PtyProgram p(o);
  EXPECT_EQ(describe(p.wait_exit()), "exit status 97") << p.dump();
  EXPECT_EQ(p.output(), "") << "the terminal is untouched";
  struct stat info {};
  // The size is asked of the system here, as the message must quote what the file claims and not
  // the count of bytes it gives.
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  EXPECT_EQ(p.piped_errors(), "ziruda: " + file + " gives fewer bytes than the " +
                                  std::to_string(info.st_size) +
                                  " its size says: a pseudo-file (as under /proc and /sys) cannot "
                                  "be shown\n");
  EXPECT_TRUE(same_modes(p.modes_at_start(), p.modes_now()));
}

// As GNU's tools do: a help or version that cannot be written is an error, with its line.
TEST(CommandLine, HelpAndVersionThatCannotBeWrittenEndWith1AndALine) {
  // The first four rows make the write fail in two ways for both options. The two pipe rows are
  // the counterpart: the same options, also without a terminal, must end with 0 and leave standard
  // error empty, so the failures come from the output and not from the missing terminal.
  struct Case {
    const char* what;
    const char* option;
    Output output;
    const char* status;
    const char* err;
  } cases[] = {
      {"--help to a full disk", "--help", Output::full_disk, "exit status 1",
       "ziruda: write error: No space left on device\n"},
      {"--version to a full disk", "--version", Output::full_disk, "exit status 1",
       "ziruda: write error: No space left on device\n"},
      {"--help to a closed output", "--help", Output::closed, "exit status 1",
       "ziruda: write error: Bad file descriptor\n"},
      {"--version to a closed output", "--version", Output::closed, "exit status 1",
       "ziruda: write error: Bad file descriptor\n"},
      {"--help to a pipe", "--help", Output::pipe, "exit status 0", ""},
      {"--version to a pipe", "--version", Output::pipe, "exit status 0", ""},
  };
  for (const Case& c : cases) {
    // Run without the pseudo-terminal harness, since standard output has to be a full device or no
    // open descriptor at all.
    const PlainRun run = run_plain({c.option}, c.output);
    EXPECT_EQ(run.status, c.status) << c.what;
    EXPECT_EQ(run.err, c.err) << c.what;
  }
}

}  // namespace
}  // namespace ziruda::test
