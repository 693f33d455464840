// Runs a program in an 80 x 25 pseudo-terminal (TERM=xterm-256color) and measures it as a user
// at that terminal sees it: time from start, and from each key, until the screen has settled;
// the bytes the program writes for each; its peak resident memory before it leaves.
//
// Settled means: the program waits for its terminal (its main thread is blocked in read on the
// terminal, or in poll, select or their kin), nothing is left to drain, and no output arrives
// for a quiet period (20 ms by default). Times run to the first moment it was seen waiting, so
// the quiet period is not counted.
//
//   pty_measure [--cwd DIR] [--quiet-ms N] [--timeout-s N] [--first-screen FILE]
//               [--quit KEY] [--dump-dir DIR] [--smaps FILE]
//               [--pid-file FILE] [KEY ...] -- COMMAND [ARGS ...]
//
// --first-screen keeps the bytes of the first screen (a full repaint); --dump-dir keeps the
// bytes of every step as DIR/NN-NAME; --smaps keeps /proc/PID/smaps as it is before the quit;
// --pid-file names the program's process, for a profiler to attach to.
//
// Keys: pgdn pgup up down left right home end esc, or text:CHARS for characters as typed.
// Arrows, Home and End are sent as xterm sends them, in the cursor-key mode the program has
// set (CSI or SS3 form). Output, one line per step:
//   step NAME MILLISECONDS BYTES READ
// (READ: the bytes the program read meanwhile, by read and its kin: its document, and the few
// bytes of the key)
// then "hwm_kb N" (VmHWM just before the quit key), "cpu_ms N" (the time its main thread ran)
// and "exit MILLISECONDS STATUS".
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

double ms_between(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double, std::milli>(to - from).count();
}

struct Options {
  std::string cwd;
  int quiet_ms = 20;
  double timeout_s = 120;
  std::string first_screen_file;
  std::string quit_key = "esc";
  std::string dump_dir;
  std::string smaps_file;
  std::string pid_file;
  std::vector<std::string> keys;
  std::vector<std::string> command;
};

[[noreturn]] void usage(const char* why) {
  std::fprintf(
      stderr,
      "pty_measure: %s\nusage: pty_measure [--cwd DIR] [--quiet-ms N] [--timeout-s N] "
      "[--first-screen FILE] [--quit KEY] [--dump-dir DIR] [--smaps FILE] [--pid-file FILE] "
      "[KEY ...] -- "
      "COMMAND [ARGS ...]\n",
      why);
  std::exit(2);
}

Options parse(int argc, char** argv) {
  Options o;
  int i = 1;
  auto value = [&](const char* name) -> std::string {
    if (i + 1 >= argc) usage((std::string(name) + " needs a value").c_str());
    return argv[++i];
  };
  for (; i < argc; ++i) {
    const std::string a = argv[i];
    if (a == "--") {
      for (++i; i < argc; ++i) o.command.push_back(argv[i]);
      break;
    }
    if (a == "--cwd") {
      o.cwd = value("--cwd");
    } else if (a == "--quiet-ms") {
      o.quiet_ms = std::atoi(value("--quiet-ms").c_str());
    } else if (a == "--timeout-s") {
      o.timeout_s = std::atof(value("--timeout-s").c_str());
    } else if (a == "--first-screen") {
      o.first_screen_file = value("--first-screen");
    } else if (a == "--quit") {
      o.quit_key = value("--quit");
    } else if (a == "--dump-dir") {
      o.dump_dir = value("--dump-dir");
    } else if (a == "--smaps") {
      o.smaps_file = value("--smaps");
    } else if (a == "--pid-file") {
      o.pid_file = value("--pid-file");
    } else if (a.rfind("--", 0) == 0) {
      usage(("unknown option " + a).c_str());
    } else {
      o.keys.push_back(a);
    }
  }
  if (o.command.empty()) usage("no command");
  return o;
}

// What xterm sends for a key, in the cursor-key mode the program has asked for.
std::string key_bytes(const std::string& name, bool application_cursor) {
  const std::string cursor_intro = application_cursor ? "\x1bO" : "\x1b[";
  if (name == "pgdn") return "\x1b[6~";
  if (name == "pgup") return "\x1b[5~";
  if (name == "up") return cursor_intro + "A";
  if (name == "down") return cursor_intro + "B";
  if (name == "right") return cursor_intro + "C";
  if (name == "left") return cursor_intro + "D";
  if (name == "home") return cursor_intro + "H";
  if (name == "end") return cursor_intro + "F";
  if (name == "esc") return "\x1b";
  if (name.rfind("text:", 0) == 0) return name.substr(5);
  usage(("unknown key " + name).c_str());
}

// Watches the program's output for what a terminal must act on: the cursor-key mode (DECCKM)
// and the two queries a program may wait on (cursor position, primary device attributes).
class OutputWatch {
 public:
  // Returns the reply the terminal would send, if any.
  std::string feed(const char* data, std::size_t n) {
    std::string reply;
    tail_.append(data, n);
    static const struct {
      const char* sequence;
      int effect;  // 1 application cursor keys, 0 normal, 2 cursor report, 3 attributes
    } watched[] = {{"\x1b[?1h", 1}, {"\x1b[?1l", 0}, {"\x1b[6n", 2}, {"\x1b[c", 3}, {"\x1b[0c", 3}};
    // Act on every watched sequence in the order it appears.
    std::size_t at = 0;
    while (true) {
      std::size_t best = std::string::npos;
      int effect = -1;
      std::size_t length = 0;
      for (const auto& w : watched) {
        const std::size_t found = tail_.find(w.sequence, at);
        if (found < best) {
          best = found;
          effect = w.effect;
          length = std::strlen(w.sequence);
        }
      }
      if (best == std::string::npos) break;
      if (effect == 1) application_cursor_ = true;
      if (effect == 0) application_cursor_ = false;
      if (effect == 2) reply += "\x1b[1;1R";
      if (effect == 3) reply += "\x1b[?62;22c";
      at = best + length;
    }
    // Keep a little, so that a sequence split between two reads is still seen once.
    const std::size_t keep = 8;
    tail_.erase(0, std::max(at, tail_.size() > keep ? tail_.size() - keep : 0));
    return reply;
  }
  bool application_cursor() const { return application_cursor_; }

 private:
  std::string tail_;
  bool application_cursor_ = false;
};

// True when the program's main thread is blocked waiting for input from its terminal.
bool waiting_for_terminal(pid_t pid) {
  char path[64];
  std::snprintf(path, sizeof path, "/proc/%d/syscall", int(pid));
  std::ifstream in(path);
  std::string first;
  if (!(in >> first) || first == "running") return false;
  const long number = std::strtol(first.c_str(), nullptr, 10);
  switch (number) {
#ifdef SYS_poll  // 64-bit Arm has only the p forms
    case SYS_poll:
    case SYS_select:
    case SYS_epoll_wait:
#endif
    case SYS_pselect6:
    case SYS_ppoll:
    case SYS_epoll_pwait:
      return true;
    case SYS_read: {
      // A read of the document is work, not waiting: only a read of a terminal counts.
      std::string fd_text;
      in >> fd_text;
      const long fd = std::strtol(fd_text.c_str(), nullptr, 16);
      char link[64];
      std::snprintf(link, sizeof link, "/proc/%d/fd/%ld", int(pid), fd);
      char target[256] = {};
      const ssize_t n = readlink(link, target, sizeof target - 1);
      if (n <= 0) return false;
      return std::strncmp(target, "/dev/pts/", 9) == 0 || std::strncmp(target, "/dev/tty", 8) == 0;
    }
    default:
      return false;
  }
}

// Time the program's main thread has run so far, in milliseconds.
double cpu_ms(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/schedstat");
  double ns = -1;
  in >> ns;
  return ns / 1e6;
}

// Bytes the program has read so far by read and its kin ("rchar" of /proc/PID/io).
long bytes_read(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/io");
  std::string name;
  long value = -1;
  while (in >> name >> value)
    if (name == "rchar:") return value;
  return -1;
}

long vm_hwm_kb(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  std::string line;
  while (std::getline(in, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  return -1;
}

class Session {
 public:
  Session(const Options& o) : options_(o) {}

  void start() {
    struct winsize size = {};
    size.ws_row = 25;
    size.ws_col = 80;
    started_ = Clock::now();
    pid_ = forkpty(&master_, nullptr, nullptr, &size);
    if (pid_ < 0) {
      std::perror("forkpty");
      std::exit(1);
    }
    if (pid_ == 0) {
      if (!options_.cwd.empty() && chdir(options_.cwd.c_str()) != 0) _exit(126);
      setenv("TERM", "xterm-256color", 1);
      setenv("LESSHISTFILE", "-", 1);
      for (const char* name : {"LESS", "LESSOPEN", "LESSCLOSE", "LINES", "COLUMNS", "TMUX"})
        unsetenv(name);
      std::vector<char*> args;
      for (const auto& a : options_.command) args.push_back(const_cast<char*>(a.c_str()));
      args.push_back(nullptr);
      execvp(args[0], args.data());
      _exit(127);
    }
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  }

  // Drains output until the program has settled; false if it left or the time ran out.
  bool settle(Clock::time_point since, double& ms, long& bytes, std::string* capture) {
    bytes = 0;
    const auto deadline = since + std::chrono::duration<double>(options_.timeout_s);
    const auto quiet = std::chrono::milliseconds(options_.quiet_ms);
    bool waiting = false;
    Clock::time_point waiting_since;
    char buffer[65536];
    while (Clock::now() < deadline) {
      struct pollfd p = {master_, POLLIN, 0};
      const struct timespec tick = {0, 50'000};  // 0.05 ms between looks at the program
      const int ready = ppoll(&p, 1, &tick, nullptr);
      if (ready > 0 && (p.revents & POLLIN)) {
        const ssize_t n = read(master_, buffer, sizeof buffer);
        if (n > 0) {
          bytes += n;
          if (capture) capture->append(buffer, std::size_t(n));
          const std::string reply = watch_.feed(buffer, std::size_t(n));
          if (!reply.empty()) send(reply);
          waiting = false;
          continue;
        }
      }
      if (ready > 0 && (p.revents & (POLLHUP | POLLERR)) && !(p.revents & POLLIN)) return false;
      if (!waiting_for_terminal(pid_)) {
        waiting = false;
        continue;
      }
      const auto now = Clock::now();
      if (!waiting) {
        waiting = true;
        waiting_since = now;
      } else if (now - waiting_since >= quiet) {
        ms = ms_between(since, waiting_since);
        return true;
      }
    }
    return false;
  }

  void send(const std::string& bytes) {
    std::size_t done = 0;
    while (done < bytes.size()) {
      const ssize_t n = write(master_, bytes.data() + done, bytes.size() - done);
      if (n > 0)
        done += std::size_t(n);
      else if (errno != EAGAIN && errno != EINTR)
        return;
    }
  }

  void send_key(const std::string& name) { send(key_bytes(name, watch_.application_cursor())); }

  // Sends the quit key and waits for the program to leave (draining its output meanwhile).
  bool finish(const std::string& quit_key, double& ms, int& status) {
    const auto since = Clock::now();
    send_key(quit_key);
    const auto deadline = since + std::chrono::seconds(10);
    char buffer[65536];
    while (Clock::now() < deadline) {
      while (read(master_, buffer, sizeof buffer) > 0) {
      }
      int s = 0;
      if (waitpid(pid_, &s, WNOHANG) == pid_) {
        ms = ms_between(since, Clock::now());
        status = WIFEXITED(s) ? WEXITSTATUS(s) : 128 + WTERMSIG(s);
        return true;
      }
      struct pollfd p = {master_, POLLIN, 0};
      poll(&p, 1, 1);
    }
    kill(pid_, SIGKILL);
    waitpid(pid_, nullptr, 0);
    return false;
  }

  pid_t pid() const { return pid_; }
  Clock::time_point started() const { return started_; }

 private:
  const Options& options_;
  int master_ = -1;
  pid_t pid_ = -1;
  Clock::time_point started_;
  OutputWatch watch_;
};

}  // namespace

void keep(const std::string& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

std::string step_file(const Options& o, int number, const std::string& name) {
  char prefix[16];
  std::snprintf(prefix, sizeof prefix, "%02d-", number);
  std::string safe = name;
  for (char& c : safe)
    if (c == '/' || c == ':') c = '_';
  return o.dump_dir + "/" + prefix + safe;
}

int main(int argc, char** argv) {
  const Options options = parse(argc, argv);
  signal(SIGPIPE, SIG_IGN);
  Session session(options);
  session.start();
  if (!options.pid_file.empty()) keep(options.pid_file, std::to_string(session.pid()) + "\n");

  const bool dump = !options.dump_dir.empty();
  double ms = 0;
  long bytes = 0;
  std::string output;
  const bool keep_first = dump || !options.first_screen_file.empty();
  if (!session.settle(session.started(), ms, bytes, keep_first ? &output : nullptr)) {
    std::fprintf(stderr, "pty_measure: %s did not settle after start\n",
                 options.command[0].c_str());
    double exit_ms = 0;
    int status = 0;
    session.finish(options.quit_key, exit_ms, status);
    std::printf("exit %.3f %d\n", exit_ms, status);
    return 1;
  }
  long read_so_far = bytes_read(session.pid());
  std::printf("step start %.3f %ld %ld\n", ms, bytes, read_so_far);
  if (!options.first_screen_file.empty()) keep(options.first_screen_file, output);
  if (dump) keep(step_file(options, 0, "start"), output);

  int failures = 0;
  int number = 0;
  for (const auto& key : options.keys) {
    const auto since = Clock::now();
    session.send_key(key);
    output.clear();
    if (session.settle(since, ms, bytes, dump ? &output : nullptr)) {
      const long read_now = bytes_read(session.pid());
      std::printf("step %s %.3f %ld %ld\n", key.c_str(), ms, bytes, read_now - read_so_far);
      read_so_far = read_now;
      if (dump) keep(step_file(options, ++number, key), output);
    } else {
      std::printf("step %s failed %ld\n", key.c_str(), bytes);
      ++failures;
      break;
    }
    std::fflush(stdout);
  }
  std::printf("hwm_kb %ld\n", vm_hwm_kb(session.pid()));
  std::printf("cpu_ms %.3f\n", cpu_ms(session.pid()));
  if (!options.smaps_file.empty()) {
    std::ifstream in("/proc/" + std::to_string(session.pid()) + "/smaps", std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    keep(options.smaps_file, text.str());
  }
  double exit_ms = 0;
  int status = 0;
  const bool left = session.finish(options.quit_key, exit_ms, status);
  std::printf("exit %.3f %d\n", exit_ms, left ? status : -1);
  return failures == 0 && left ? 0 : 1;
}
