// Combo boxes and list boxes: a list of texts, each with a value, of which one may be chosen. The two share their
// messages but for the numbers; a combo box shows its choice, a list box all its items.
#include <strings.h>

#include "platform/win32/controls/control_base.h"

namespace sim {
namespace {

// The messages of one kind of list, by what they do.
struct ListMessages {
  // The tables below fill these fields by position, so a change of order here must be made in both
  // of them, or a message would reach the wrong branch.
  UINT add, insert, remove, reset, setSelection, getSelection, getText, getTextLength, count, find, findExact,
      selectString, getData, setData;
  WORD selectionChange;
  // The window style with which an added item goes to its sorted place instead of the end.
  DWORD sortStyle;
};

constexpr ListMessages kComboMessages = {CB_ADDSTRING,   CB_INSERTSTRING, CB_DELETESTRING,    CB_RESETCONTENT,
                                         CB_SETCURSEL,   CB_GETCURSEL,    CB_GETLBTEXT,       CB_GETLBTEXTLEN,
                                         CB_GETCOUNT,    CB_FINDSTRING,   CB_FINDSTRINGEXACT, CB_SELECTSTRING,
                                         CB_GETITEMDATA, CB_SETITEMDATA,  CBN_SELCHANGE,      CBS_SORT};
constexpr ListMessages kListMessages = {LB_ADDSTRING,   LB_INSERTSTRING, LB_DELETESTRING,    LB_RESETCONTENT,
                                        LB_SETCURSEL,   LB_GETCURSEL,    LB_GETTEXT,         LB_GETTEXTLEN,
                                        LB_GETCOUNT,    LB_FINDSTRING,   LB_FINDSTRINGEXACT, 0,
                                        LB_GETITEMDATA, LB_SETITEMDATA,  LBN_SELCHANGE,      LBS_SORT};

// The first item after `start` (or from the first, for -1) that the test accepts, wrapping round; CB_ERR for none.
template <typename Test>
LRESULT FindFrom(const ItemListState& state, WPARAM start, Test test) {
  const int count = static_cast<int>(state.items.size());
  const int first = static_cast<int>(static_cast<LONG_PTR>(start)) + 1;
  for (int step = 0; step < count; ++step) {
    // The search comes to `start` itself last: with 4 items and a start of 2 it tries 3, 0, 1, 2.
    // An empty list never enters the loop, so there is no division by zero.
    const int index = ((first < 0 ? 0 : first) + step) % count;
    if (test(state.items[index].text)) return index;
  }
  return CB_ERR;
}

// Ignores case; an empty prefix fits every text.
bool StartsWith(const std::string& text, const std::string& prefix) {
  return text.size() >= prefix.size() && strncasecmp(text.c_str(), prefix.c_str(), prefix.size()) == 0;
}

// Serves both classes: `kind` supplies the message numbers, and what no branch takes goes to
// DefWindowProcA. Changes that the program makes by message are not reported to the parent; a
// choice by arrow key is.
LRESULT ListProcedure(const ListMessages& kind, HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  // WM_NCCREATE comes before the messages that need the state. It then falls through to
  // DefWindowProcA, which lets the creation go on.
  if (message == WM_NCCREATE) Attach(list, std::make_shared<ItemListState>());
  auto* state = StateOf<ItemListState>(list);
  if (state == nullptr) return DefWindowProcA(list, message, wParam, lParam);
  if (const auto result = FontMessage(*state, message, wParam)) return *result;
  auto& items = state->items;
  const auto valid = [&](WPARAM index) { return index < items.size(); };
  // Asks for a repaint; its 0 serves as the answer of the reset message.
  const auto changed = [&] {
    InvalidateRect(list, nullptr, TRUE);
    return 0;
  };

  if (message == kind.add || message == kind.insert) {
    ListItem item{TextArgument(lParam)};
    size_t place = items.size();
    // An insertion at -1 goes to the end, as does one at the current count; inserting never sorts.
    if (message == kind.insert && static_cast<LONG_PTR>(wParam) >= 0) {
      if (wParam > items.size()) return CB_ERR;
      place = wParam;
    } else if (message == kind.add && (StyleOf(list) & kind.sortStyle) != 0) {
      // Finds the place after any equal text, ignoring case: "b" added to "A", "B", "C" goes to
      // index 2. This relies on the items being in order already.
      place = std::ranges::upper_bound(
                  items, item.text,
                  [](const std::string& a, const std::string& b) { return strcasecmp(a.c_str(), b.c_str()) < 0; },
                  &ListItem::text) -
              items.begin();
    }
    items.insert(items.begin() + static_cast<ptrdiff_t>(place), std::move(item));
    // Keeps the same item chosen: with selection 2, an insertion at 1 makes it 3. No selection,
    // -1, is below any place and stays.
    if (state->selection >= static_cast<int>(place)) ++state->selection;
    changed();
    return static_cast<LRESULT>(place);
  }
  if (message == kind.remove) {
    if (!valid(wParam)) return CB_ERR;
    items.erase(items.begin() + static_cast<ptrdiff_t>(wParam));
    if (state->selection == static_cast<int>(wParam)) state->selection = -1;
    // An item after the removed one moves up: selection 3 becomes 2 when item 1 goes. If the
    // chosen item itself was removed, the selection is -1 by now and this does nothing.
    if (state->selection > static_cast<int>(wParam)) --state->selection;
    changed();
    return static_cast<LRESULT>(items.size());
  }
  if (message == kind.reset) {
    items.clear();
    state->selection = -1;
    return changed();
  }
  if (message == kind.setSelection) {
    // An index of -1 clears the choice on purpose, yet answers CB_ERR just as an index past the
    // end does.
    const bool none = static_cast<LONG_PTR>(wParam) < 0 || !valid(wParam);
    state->selection = none ? -1 : static_cast<int>(wParam);
    changed();
    return none ? CB_ERR : state->selection;
  }
  if (message == kind.getSelection) return state->selection;
  if (message == kind.getText) {
    if (!valid(wParam) || lParam == 0) return CB_ERR;
    const std::string& text = items[wParam].text;
    // The message carries no capacity: the caller must have room for the length that getTextLength
    // answers, plus the terminator.
    std::copy(text.begin(), text.end(), reinterpret_cast<char*>(lParam));
    reinterpret_cast<char*>(lParam)[text.size()] = '\0';
    return static_cast<LRESULT>(text.size());
  }
  if (message == kind.getTextLength) return valid(wParam) ? static_cast<LRESULT>(items[wParam].text.size()) : CB_ERR;
  if (message == kind.count) return static_cast<LRESULT>(items.size());
  if (message == kind.find || message == kind.selectString) {
    const std::string prefix = TextArgument(lParam);
    const LRESULT found = FindFrom(*state, wParam, [&](const std::string& text) { return StartsWith(text, prefix); });
    if (message == kind.selectString && found != CB_ERR) {
      state->selection = static_cast<int>(found);
      changed();
    }
    return found;
  }
  if (message == kind.findExact) {
    const std::string wanted = TextArgument(lParam);
    return FindFrom(*state, wParam,
                    [&](const std::string& text) { return strcasecmp(text.c_str(), wanted.c_str()) == 0; });
  }
  // An item whose value is -1 gives the same answer as a bad index.
  if (message == kind.getData) return valid(wParam) ? items[wParam].data : CB_ERR;
  if (message == kind.setData) {
    if (!valid(wParam)) return CB_ERR;
    items[wParam].data = lParam;
    return 0;
  }
  // Asks for the arrow keys, which a dialog's keyboard handling would otherwise use to move
  // between controls; the branch below needs them.
  if (message == WM_GETDLGCODE) return DLGC_WANTARROWS;
  if (message == WM_KEYDOWN && (wParam == VK_DOWN || wParam == VK_UP) && !items.empty()) {
    const int step = wParam == VK_DOWN ? 1 : -1;
    // With nothing chosen, Down gives 0 and Up gives -2, held to 0, so either picks the first
    // item. At either end the choice stays, and the parent is not told.
    const int next = std::clamp(state->selection + step, 0, static_cast<int>(items.size()) - 1);
    if (next != state->selection) {
      state->selection = next;
      changed();
      Command(list, kind.selectionChange);
    }
    return 0;
  }
  return DefWindowProcA(list, message, wParam, lParam);
}

LRESULT ComboProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  return ListProcedure(kComboMessages, list, message, wParam, lParam);
}

LRESULT ListBoxProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  return ListProcedure(kListMessages, list, message, wParam, lParam);
}

}  // namespace

WNDPROC ComboBoxClassProcedure() { return ComboProcedure; }
WNDPROC ListBoxClassProcedure() { return ListBoxProcedure; }

// A person's choice of an item, as picking it from the list does.
void ChooseListItem(HWND list, int index, bool combo) {
  auto* state = StateOf<ItemListState>(list);
  if (state == nullptr || index < 0 || index >= static_cast<int>(state->items.size())) return;
  state->selection = index;
  InvalidateRect(list, nullptr, TRUE);
  // Sent even when the item was already chosen, unlike for the arrow keys. `combo` must match the
  // list's class, since the state does not tell the two kinds apart.
  Command(list, combo ? kComboMessages.selectionChange : kListMessages.selectionChange);
}

}  // namespace sim
