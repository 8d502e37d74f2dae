// The points at which a test of the Linux layer acts between two of its
// steps, to put a rename, a link, a mount or a failure exactly where a race
// with another process would put it. Each is empty in the shipped programs,
// and an empty one costs a test of a pointer.
#pragma once

#include <functional>
#include <string>

namespace dos {

struct LayerHooks {
  // The resolver is about to open the directory hostPath by the name that
  // its parent's listing gave.
  std::function<void(const std::string& hostPath)> beforeOpenListed;
  // Set File Attributes has checked the entry hostPath and is about to
  // change its mode.
  std::function<void(const std::string& hostPath)> beforeModeChange;
  // On a reader's thread, before each directory it reads and each piece of
  // the walk's shared work it takes; it may throw, as a failure there would.
  std::function<void()> onReaderTask;
};

}  // namespace dos
