#include "platform/win32/user/message_boxes.h"

#include <algorithm>
#include <array>
#include <vector>

namespace sim {
namespace {

// By the low four bits of a box's type, its buttons from left to right.
const std::array<std::vector<int>, 7> kButtons = {{
    {IDOK},
    {IDOK, IDCANCEL},
    {IDABORT, IDRETRY, IDIGNORE},
    {IDYES, IDNO, IDCANCEL},
    {IDYES, IDNO},
    {IDRETRY, IDCANCEL},
    {IDCANCEL, IDTRYAGAIN, IDCONTINUE},
}};

}  // namespace

void MessageBoxes::Script(std::span<const int> answers) {
  std::lock_guard lock(mutex_);
  script_.insert(script_.end(), answers.begin(), answers.end());
}

std::optional<int> MessageBoxes::Answer(UINT type) {
  const UINT set = type & MB_TYPEMASK;
  if (set >= kButtons.size()) return std::nullopt;
  const std::vector<int>& buttons = kButtons[set];

  std::lock_guard lock(mutex_);
  if (!script_.empty() && std::ranges::find(buttons, script_.front()) != buttons.end()) {
    const int answer = script_.front();
    script_.pop_front();
    return answer;
  }
  // A default beyond the last button falls back to the first, as it does on the screen.
  const size_t defaultButton = (type & MB_DEFMASK) / MB_DEFBUTTON2;
  return buttons[defaultButton < buttons.size() ? defaultButton : 0];
}

}  // namespace sim

void sim::MessageBoxes::Record(Shown box) {
  std::lock_guard lock(mutex_);
  shown_.push_back(std::move(box));
}

std::vector<sim::MessageBoxes::Shown> sim::MessageBoxes::Boxes() {
  std::lock_guard lock(mutex_);
  return shown_;
}
