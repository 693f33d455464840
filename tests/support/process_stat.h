#pragma once
// What /proc/PID/stat tells of a process: its state and the processor time it used. The fields
// are taken after the last ')', so that a command name with spaces or parentheses in it cannot
// shift them.
#include <sys/types.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace ziruda::test {

// The fields after the command name: [0] is the state letter, [11] and [12] the user and system
// time. None when there is no such process.
inline std::vector<std::string> process_stat_fields(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::stringstream text;
  text << in.rdbuf();
  const std::string all = text.str();
  std::vector<std::string> fields;
  const auto close = all.rfind(')');
  if (close == std::string::npos) return fields;
  std::istringstream rest(all.substr(close + 1));
  for (std::string f; rest >> f;) fields.push_back(f);
  return fields;
}

// The state letter ('R', 'S', 'T' for stopped, ...); 0 when there is no such process.
inline char process_state(pid_t pid) {
  const auto f = process_stat_fields(pid);
  return f.empty() ? 0 : f[0][0];
}

// Processor time used, user and system, in clock ticks; -1 when there is no such process.
inline long long cpu_ticks(pid_t pid) {
  const auto f = process_stat_fields(pid);
  return f.size() < 13 ? -1 : std::stoll(f[11]) + std::stoll(f[12]);
}

}  // namespace ziruda::test
