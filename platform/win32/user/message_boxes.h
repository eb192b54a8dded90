// The person at the screen, as far as message boxes go: a box is answered at once, with the next answer of a script
// when the box has that button, and otherwise with its default button, which leaves the script for a later box.
#pragma once

#include <windows.h>

#include <deque>
#include <mutex>
#include <optional>
#include <span>

namespace sim {

class MessageBoxes {
 public:
  // Adds answers for the coming boxes, in order: IDYES, IDNO and the other button identifiers.
  void Script(std::span<const int> answers);

  // The button that a box of this type is closed with; nothing for a type that has no buttons.
  std::optional<int> Answer(UINT type);

 private:
  std::mutex mutex_;
  std::deque<int> script_;
};

}  // namespace sim
