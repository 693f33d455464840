#pragma once
// A fresh folder under /tmp that a test may make the current directory; removed at the end.
#include <string>
#include <string_view>

namespace ziruda::test {

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  const std::string& path() const { return path_; }
  // Writes `bytes` into `name` inside the folder; returns its full path.
  std::string write(const std::string& name, std::string_view bytes) const;
  // Makes the folder the current directory until the end of the object (or leave()).
  void enter();
  void leave();

 private:
  std::string path_;
  std::string previous_;
};

// The shipped document's bytes.
std::string shipped_document();

}  // namespace ziruda::test
