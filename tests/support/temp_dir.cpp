/*
 * Manages a temporary folder and the process's current directory, which enter changes and leave
 * restores, and reads the shipped document from the source tree.
 */
#include "support/temp_dir.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace ziruda::test {

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "ziruda-test-XXXXXX").string();
  // mkdtemp replaces the X's in place, so it needs a writable buffer, which then holds the real
  // path.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  // Step out first, so the process does not stand in a removed folder.
  leave();
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::write(const std::string& name, std::string_view bytes) const {
  const std::string full = path_ + "/" + name;
  std::ofstream out(full, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return full;
}

void TempDir::enter() {
  // A repeated enter keeps the first saved directory.
  if (!previous_.empty()) return;
  previous_ = std::filesystem::current_path().string();
  std::filesystem::current_path(path_);
}

void TempDir::leave() {
  if (previous_.empty()) return;
  // The destructor calls this, so a failure must not throw.
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
  previous_.clear();
}

std::string shipped_document() {
  std::ifstream in(std::string(ZIRUDA_SOURCE_DIR) + "/doc/ZIRUDA.TXT", std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace ziruda::test
