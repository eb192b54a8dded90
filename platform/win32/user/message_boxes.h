// The person at the screen, as far as message boxes go: a box is answered at once, with the next answer of a script
// when the box has that button, and otherwise with its default button, which leaves the script for a later box.
#pragma once

#include <windows.h>

#include <deque>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace sim {

class MessageBoxes {
 public:
  // Adds answers for the coming boxes, in order: IDYES, IDNO and the other button identifiers.
  void Script(std::span<const int> answers);

  // The button that a box of this type is closed with; nothing for a type that has no buttons.
  std::optional<int> Answer(UINT type);

  struct Shown {
    std::string caption;
    std::string text;
    UINT type;
    int answer;
  };
  void Record(Shown box);
  // Every box so far, the oldest first.
  std::vector<Shown> Boxes();

 private:
  std::mutex mutex_;
  std::deque<int> script_;
  std::vector<Shown> shown_;
};

}  // namespace sim
