#pragma once
// Changes a part of a viewer's position in one statement, for a test that shows a page at a
// chosen place: edit_position(viewer)->top_index = 9;
#include "viewer/viewer.h"

namespace ziruda::test {

class PositionEdit {
 public:
  explicit PositionEdit(Viewer& viewer) : viewer_(viewer), position_(viewer.position()) {}
  ~PositionEdit() { viewer_.set_position(position_); }
  PositionEdit(const PositionEdit&) = delete;
  PositionEdit& operator=(const PositionEdit&) = delete;
  Position* operator->() { return &position_; }

 private:
  Viewer& viewer_;
  Position position_;
};

inline PositionEdit edit_position(Viewer& viewer) {
  return PositionEdit(viewer);
}

}  // namespace ziruda::test
