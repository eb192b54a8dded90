// Track bars, which tell their parent of each move as a scroll message, and tab controls, which ask before they turn.
#include "platform/win32/controls/control_base.h"

namespace sim {
namespace {

// Implements two controls whose state is attached to the window at WM_NCCREATE and looked up again
// for each message; without it, messages fall to the default procedure. A track bar keeps its
// position inside its range whenever either changes, and reports only moves made by keys or by
// DragTrackBar, through Scroll. Setting the position or the selected tab by message tells the
// parent nothing. ChooseTab does tell it: the parent may refuse at TCN_SELCHANGING, and hears
// TCN_SELCHANGE once the selection has moved.
void Scroll(HWND bar, WORD code, int position) {
  const UINT message = (StyleOf(bar) & TBS_VERT) != 0 ? WM_VSCROLL : WM_HSCROLL;
  SendMessageA(GetParent(bar), message, MAKEWPARAM(code, static_cast<WORD>(position)), reinterpret_cast<LPARAM>(bar));
}

// std::clamp needs its lower bound not to exceed the upper one, so a reversed range shrinks to its
// minimum: with 10 to 5, each position becomes 10.
int Clamped(const TrackBarState& state, LPARAM position) {
  return std::clamp(static_cast<int>(position), state.minimum, std::max(state.minimum, state.maximum));
}

LRESULT TrackBarProcedure(HWND bar, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) Attach(bar, std::make_shared<TrackBarState>());
  auto* state = StateOf<TrackBarState>(bar);
  if (state == nullptr) return DefWindowProcA(bar, message, wParam, lParam);
  if (const auto result = FontMessage(*state, message, wParam)) return *result;
  const auto redraw = [&] {
    InvalidateRect(bar, nullptr, TRUE);
    return 0;
  };
  switch (message) {
    case TBM_GETPOS: return state->position;
    case TBM_GETRANGEMIN: return state->minimum;
    case TBM_GETRANGEMAX: return state->maximum;
    case TBM_SETPOS: state->position = Clamped(*state, lParam); return redraw();
    case TBM_SETRANGE:
      // Each half is read as a signed 16-bit number, so that a range can start below zero: 0xFFF6
      // is -10.
      state->minimum = static_cast<SHORT>(LOWORD(lParam));
      state->maximum = static_cast<SHORT>(HIWORD(lParam));
      state->position = Clamped(*state, state->position);
      return redraw();
    case TBM_SETRANGEMIN:
      state->minimum = static_cast<int>(lParam);
      state->position = Clamped(*state, state->position);
      return redraw();
    case TBM_SETRANGEMAX:
      state->maximum = static_cast<int>(lParam);
      state->position = Clamped(*state, state->position);
      return redraw();
    case TBM_SETTICFREQ: state->ticFrequency = std::max(1, static_cast<int>(wParam)); return redraw();
    case TBM_SETPAGESIZE: return std::exchange(state->page, static_cast<int>(lParam));
    case TBM_SETLINESIZE: return std::exchange(state->line, static_cast<int>(lParam));
    // Asks the dialog to leave the arrow keys to the bar instead of moving the focus with them.
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    case WM_KEYDOWN: {
      struct Key {
        WPARAM key;
        WORD code;
        int step;
      };
      // Up and left lower the position, down and right raise it. Home and End step by half the
      // limits of an int, far enough to reach the end of an ordinary range while the sum still
      // fits the int that Clamped converts to: in 0 to 100, Home from 50 gives 0.
      const Key keys[] = {{VK_LEFT, TB_LINEUP, -state->line},   {VK_UP, TB_LINEUP, -state->line},
                          {VK_RIGHT, TB_LINEDOWN, state->line}, {VK_DOWN, TB_LINEDOWN, state->line},
                          {VK_PRIOR, TB_PAGEUP, -state->page},  {VK_NEXT, TB_PAGEDOWN, state->page},
                          {VK_HOME, TB_TOP, INT32_MIN / 2},     {VK_END, TB_BOTTOM, INT32_MAX / 2}};
      const auto key = std::ranges::find(keys, wParam, &Key::key);
      if (key == std::end(keys)) return 0;
      state->position = Clamped(*state, int64_t{state->position} + key->step);
      // The new position is stored before the parent is told, so TBM_GETPOS gives it during the
      // scroll message. The messages go out even when the bar was already at its end.
      redraw();
      Scroll(bar, key->code, state->position);
      Scroll(bar, TB_ENDTRACK, state->position);
      return 0;
    }
    default: return DefWindowProcA(bar, message, wParam, lParam);
  }
}

LRESULT TabProcedure(HWND tabs, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) Attach(tabs, std::make_shared<TabState>());
  auto* state = StateOf<TabState>(tabs);
  if (state == nullptr) return DefWindowProcA(tabs, message, wParam, lParam);
  if (const auto result = FontMessage(*state, message, wParam)) return *result;
  auto& items = state->tabs;
  // The index is unsigned, so -1 arrives as a very large number and is refused too.
  const auto valid = [&](WPARAM index) { return index < items.size(); };
  switch (message) {
    case TCM_GETITEMCOUNT: return static_cast<LRESULT>(items.size());
    case TCM_INSERTITEMA: {
      const auto& item = *reinterpret_cast<const TCITEMA*>(lParam);
      const size_t place = std::min<size_t>(wParam, items.size());
      items.insert(items.begin() + static_cast<ptrdiff_t>(place),
                   {(item.mask & TCIF_TEXT) != 0 ? TextArgument(reinterpret_cast<LPARAM>(item.pszText)) : "",
                    (item.mask & TCIF_PARAM) != 0 ? item.lParam : 0});
      // The first tab becomes the selected one. Later the selection moves along with its tab: with
      // tab 1 selected, an insertion at 0 makes it 2.
      if (state->selection < 0)
        state->selection = 0;
      else if (state->selection >= static_cast<int>(place) && items.size() > 1)
        ++state->selection;
      InvalidateRect(tabs, nullptr, TRUE);
      return static_cast<LRESULT>(place);
    }
    case TCM_GETITEMA:
    case TCM_SETITEMA: {
      if (!valid(wParam)) return FALSE;
      auto& item = *reinterpret_cast<TCITEMA*>(lParam);
      ListItem& tab = items[wParam];
      if (message == TCM_SETITEMA) {
        if ((item.mask & TCIF_TEXT) != 0) tab.text = TextArgument(reinterpret_cast<LPARAM>(item.pszText));
        if ((item.mask & TCIF_PARAM) != 0) tab.data = item.lParam;
        InvalidateRect(tabs, nullptr, TRUE);
        return TRUE;
      }
      if ((item.mask & TCIF_TEXT) != 0) CopyOut(tab.text, reinterpret_cast<LPARAM>(item.pszText), item.cchTextMax);
      if ((item.mask & TCIF_PARAM) != 0) item.lParam = tab.data;
      return TRUE;
    }
    case TCM_DELETEITEM:
      if (!valid(wParam)) return FALSE;
      items.erase(items.begin() + static_cast<ptrdiff_t>(wParam));
      if (state->selection >= static_cast<int>(items.size())) state->selection = static_cast<int>(items.size()) - 1;
      InvalidateRect(tabs, nullptr, TRUE);
      return TRUE;
    case TCM_DELETEALLITEMS:
      items.clear();
      state->selection = -1;
      return TRUE;
    case TCM_GETCURSEL: return state->selection;
    // Returns the previous selection, or -1 for an index without a tab, which leaves the selection
    // alone.
    case TCM_SETCURSEL: {
      if (!valid(wParam)) return -1;
      InvalidateRect(tabs, nullptr, TRUE);
      return std::exchange(state->selection, static_cast<int>(wParam));
    }
    case TCM_ADJUSTRECT: {
      // A tab control without tabs has no row of them: its display area is all of it.
      auto& rect = *reinterpret_cast<RECT*>(lParam);
      const int row = items.empty() ? 0 : kTabRowHeight;
      // Only the top edge moves: down past the row to get the display area from the window's, and
      // up again for the reverse when wParam is not zero.
      rect.top += wParam != 0 ? -row : row;
      return 0;
    }
    default: return DefWindowProcA(tabs, message, wParam, lParam);
  }
}

}  // namespace

WNDPROC TrackBarClassProcedure() { return TrackBarProcedure; }
WNDPROC TabClassProcedure() { return TabProcedure; }

// A person's drag of the thumb to a position: the moves, then the end of the track.
void DragTrackBar(HWND bar, int position) {
  auto* state = StateOf<TrackBarState>(bar);
  if (state == nullptr) return;
  state->position = Clamped(*state, position);
  InvalidateRect(bar, nullptr, TRUE);
  // The same closing order as a real drag: the thumb's moves first, TB_ENDTRACK last.
  Scroll(bar, TB_THUMBTRACK, state->position);
  Scroll(bar, TB_THUMBPOSITION, state->position);
  Scroll(bar, TB_ENDTRACK, state->position);
}

// A person's click on a tab: the parent may refuse the change.
void ChooseTab(HWND tabs, int index) {
  auto* state = StateOf<TabState>(tabs);
  if (state == nullptr || index < 0 || index >= static_cast<int>(state->tabs.size()) || index == state->selection) {
    return;
  }
  NMHDR header;
  if (Notify(tabs, header, TCN_SELCHANGING) != 0) return;
  // Set between the two notifications: a refusal leaves the old tab selected, and a parent that
  // asks TCM_GETCURSEL during TCN_SELCHANGE, as a property sheet does, gets the new one.
  state->selection = index;
  InvalidateRect(tabs, nullptr, TRUE);
  Notify(tabs, header, TCN_SELCHANGE);
}

}  // namespace sim
