/*
 * Checks the common controls by sending them window messages and by acting on them as a person
 * would through the sim helpers. The parent window's procedure turns the commands, scrolls and
 * notifications it receives into lines of text, and the tests compare those lines in order.
 * Procedure and fixture share two globals: heard points at the running test's list, and
 * refuseChanges makes the parent veto tab and tree selections.
 */
#include <commctrl.h>

#include "platform/win32/controls/person.h"
#include "tests/support/plain_display.h"

namespace zrv::test {
namespace {

using testing::ElementsAre;

// What the parent of the controls heard, one line each.
std::vector<std::string>* heard = nullptr;
// Read when a changing notification arrives, so a test can switch it between two actions. The
// fixture's destructor resets it for the next test.
bool refuseChanges = false;

// WM_COMMAND lines give the control's id and then the notification code; WM_HSCROLL lines give the
// scroll code and then the position.
LRESULT ParentProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_COMMAND:
      heard->push_back("command " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
      return 0;
    case WM_HSCROLL:
      heard->push_back("scroll " + std::to_string(LOWORD(wParam)) + " " + std::to_string(HIWORD(wParam)));
      return 0;
    case WM_NOTIFY: {
      const auto& header = *reinterpret_cast<const NMHDR*>(lParam);
      std::string line = "notify " + std::to_string(static_cast<int>(header.code));
      // Only these codes carry the larger tree structure behind the header, so the cast has to
      // stay inside the check. The item is logged by the value given to Insert.
      if (header.code == TVN_SELCHANGEDA || header.code == TVN_SELCHANGINGA) {
        const auto& change = *reinterpret_cast<const NMTREEVIEWA*>(lParam);
        line += " action " + std::to_string(change.action) + " to " + std::to_string(change.itemNew.lParam);
      }
      if (header.code == LVN_ITEMCHANGED) {
        const auto& change = *reinterpret_cast<const NMLISTVIEW*>(lParam);
        line += " row " + std::to_string(change.iItem) + " " + std::to_string(change.uOldState) + ">" +
                std::to_string(change.uNewState);
      }
      heard->push_back(line);
      // A nonzero answer to a changing notification forbids the change. Other notifications get 0.
      return refuseChanges && (header.code == TCN_SELCHANGING || header.code == TVN_SELCHANGINGA);
    }
    default: return DefWindowProcA(window, message, wParam, lParam);
  }
}

class Controls : public PlainDisplayTest {
 protected:
  // The parent window is made by its member initialiser, before this body runs, so heard is still
  // null while it is created. ParentProcedure uses the list only for messages that come from
  // controls.
  Controls() { heard = &events; }
  ~Controls() override {
    // The window goes first, so that anything a control sends while it is destroyed still finds
    // the list.
    DestroyWindow(parent);
    heard = nullptr;
    refuseChanges = false;
  }

  // For a child window the menu argument carries the control id, which is the 7 in lines such as
  // "command 7 1".
  HWND Make(const char* className, DWORD style = 0, int id = 7) {
    return CreateWindowExA(0, className, "", WS_CHILD | WS_VISIBLE | style, 0, 0, 40, 20, parent,
                           reinterpret_cast<HMENU>(static_cast<ULONG_PTR>(id)), nullptr, nullptr);
  }

  static std::string ItemText(HWND combo, WPARAM index) {
    // CB_GETLBTEXT is given no buffer size, so items have to stay below 32 characters. The zero
    // fill makes a failed call yield an empty string.
    char text[32] = {};
    SendMessageA(combo, CB_GETLBTEXT, index, reinterpret_cast<LPARAM>(text));
    return text;
  }

  std::vector<std::string> events;
  HWND parent = ShowNewWindow({0, 0, 60, 40}, ParentProcedure);
};

TEST_F(Controls, ACombosItemsKeepTheirOrderValuesAndChoice) {
  const HWND combo = Make(WC_COMBOBOXA, CBS_DROPDOWNLIST | CBS_SORT);
  for (const char* text : {"pear", "Apple", "fig"})
    SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
  // Sorting ignores case; by character code "Apple" would come first as well, but the order here
  // is Apple, fig, pear whatever the order of adding.
  EXPECT_EQ(ItemText(combo, 0), "Apple");
  EXPECT_EQ(ItemText(combo, 2), "pear");
  SendMessageA(combo, CB_SETITEMDATA, 1, 0x1234);
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 2, 0), 2);
  // The choice follows its item when another comes before it or goes.
  EXPECT_EQ(SendMessageA(combo, CB_INSERTSTRING, 0, reinterpret_cast<LPARAM>("date")), 0);
  // CB_INSERTSTRING puts "date" where it is told, in spite of CBS_SORT, so pear moves from 2 to 3.
  // Deleting returns the count left, also 3, and pear is back at 2.
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 3);
  EXPECT_EQ(SendMessageA(combo, CB_DELETESTRING, 0, 0), 3);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), 2);
  EXPECT_EQ(SendMessageA(combo, CB_GETITEMDATA, 1, 0), 0x1234);
  // Starting from -1 searches from the top. This call wants the whole text, though in any case.
  EXPECT_EQ(SendMessageA(combo, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>("FIG")), 1);
  // The search begins after index 1, finds no match in pear, and wraps round to Apple at 0.
  EXPECT_EQ(SendMessageA(combo, CB_FINDSTRING, 1, reinterpret_cast<LPARAM>("a")), 0);
  EXPECT_EQ(SendMessageA(combo, CB_GETLBTEXTLEN, 9, 0), CB_ERR);
  // An index out of range fails and also clears the choice, as the next line shows.
  EXPECT_EQ(SendMessageA(combo, CB_SETCURSEL, 9, 0), CB_ERR);
  EXPECT_EQ(SendMessageA(combo, CB_GETCURSEL, 0, 0), -1);
  EXPECT_TRUE(events.empty());  // What the program does is not told.
  sim::ChooseListItem(combo, 1, true);
  EXPECT_THAT(events, ElementsAre("command 7 1"));
}

TEST_F(Controls, ATrackBarKeepsItsPositionInRangeAndTellsEachMoveOfThePerson) {
  const HWND bar = Make(TRACKBAR_CLASSA);
  SendMessageA(bar, TBM_SETRANGE, TRUE, MAKELPARAM(10, 20));
  // 25 lies above the range 10 to 20 and is cut to 20. Lowering the maximum to 15 then pulls the
  // position down too.
  SendMessageA(bar, TBM_SETPOS, TRUE, 25);
  EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 20);
  SendMessageA(bar, TBM_SETRANGEMAX, TRUE, 15);
  EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 15);
  SendMessageA(bar, TBM_SETPAGESIZE, 0, 4);
  // Page Up goes back by the page size: 15 - 4 = 11.
  SendMessageA(bar, WM_KEYDOWN, VK_PRIOR, 0);
  EXPECT_EQ(SendMessageA(bar, TBM_GETPOS, 0, 0), 11);
  SendMessageA(bar, WM_KEYDOWN, VK_HOME, 0);
  sim::DragTrackBar(bar, 13);
  // Page up is code 2, top 6, thumb track 5, thumb position 4, and 8 ends an action. The TBM_
  // messages above moved the bar too, yet leave no line.
  EXPECT_THAT(events, ElementsAre("scroll 2 11", "scroll 8 11", "scroll 6 10", "scroll 8 10", "scroll 5 13",
                                  "scroll 4 13", "scroll 8 13"));
}

TEST_F(Controls, ATabsParentMayRefuseTheTurn) {
  const HWND tabs = Make(WC_TABCONTROLA);
  for (const char* title : {"One", "Two"}) {
    TCITEMA item{TCIF_TEXT, 0, 0, const_cast<char*>(title), 0, 0, 0};
    // Index 9 is past the end, so the tab is appended. The first tab added becomes the current one
    // without a message.
    SendMessageA(tabs, TCM_INSERTITEMA, 9, reinterpret_cast<LPARAM>(&item));
  }
  EXPECT_EQ(SendMessageA(tabs, TCM_GETITEMCOUNT, 0, 0), 2);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
  refuseChanges = true;
  sim::ChooseTab(tabs, 1);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 0);
  refuseChanges = false;
  sim::ChooseTab(tabs, 1);
  EXPECT_EQ(SendMessageA(tabs, TCM_GETCURSEL, 0, 0), 1);
  const std::string changing = "notify " + std::to_string(static_cast<int>(TCN_SELCHANGING));
  // The refused turn leaves only its question. The allowed one is asked about and then confirmed.
  EXPECT_THAT(events, ElementsAre(changing, changing, "notify " + std::to_string(static_cast<int>(TCN_SELCHANGE))));
}

// The mask names the fields that count, so without TVIF_PARAM the value would be ignored and the
// event lines couldn't tell the items apart.
HTREEITEM Insert(HWND tree, HTREEITEM parent, HTREEITEM after, const char* text, LPARAM value) {
  TVINSERTSTRUCTA insertion{};
  insertion.hParent = parent;
  insertion.hInsertAfter = after;
  insertion.item.mask = TVIF_TEXT | TVIF_PARAM;
  insertion.item.pszText = const_cast<char*>(text);
  insertion.item.lParam = value;
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insertion)));
}

TEST_F(Controls, ATreeSortsWalksSelectsAndForgetsItsItems) {
  const HWND tree = Make(WC_TREEVIEWA);
  const HTREEITEM zeta = Insert(tree, TVI_ROOT, TVI_SORT, "Zeta", 1);
  const HTREEITEM alpha = Insert(tree, TVI_ROOT, TVI_SORT, "alpha", 2);
  const HTREEITEM child = Insert(tree, zeta, TVI_LAST, "Model", 3);
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 3);
  // "alpha" comes before "Zeta" although it was added later and a lower-case letter has the higher
  // code, so the sort ignores case.
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0), reinterpret_cast<LRESULT>(alpha));
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(alpha)),
            reinterpret_cast<LRESULT>(zeta));
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_PARENT, reinterpret_cast<LPARAM>(child)),
            reinterpret_cast<LRESULT>(zeta));

  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(child));
  refuseChanges = true;
  // The parent is asked, says no, and the caret stays on the child.
  sim::ChooseTreeItem(tree, alpha);
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), reinterpret_cast<LRESULT>(child));
  TVITEMA item{};
  item.mask = TVIF_STATE;
  item.hItem = zeta;
  item.stateMask = TVIS_EXPANDED;
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item));
  EXPECT_EQ(item.state, TVIS_EXPANDED);  // Its selected child is in view.

  // A deleted item takes its children and the selection with it, and its handle means nothing any more.
  EXPECT_TRUE(SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(zeta)));
  EXPECT_EQ(SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CARET, 0), 0);
  // The structure still holds zeta's handle, which no longer names an item, so the call fails.
  EXPECT_FALSE(SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&item)));
  EXPECT_EQ(SendMessageA(tree, TVM_GETCOUNT, 0, 0), 1);
  const std::string changing = "notify " + std::to_string(static_cast<int>(TVN_SELCHANGINGA));
  const std::string changed = "notify " + std::to_string(static_cast<int>(TVN_SELCHANGEDA));
  // Action 0 is a selection made by the program and 1 one made with the mouse. The refused choice
  // has no changed line, and the deletion adds none although it empties the selection.
  EXPECT_THAT(events,
              ElementsAre(changing + " action 0 to 3", changed + " action 0 to 3", changing + " action 1 to 2"));
}

TEST_F(Controls, ASingleChoiceListViewKeepsOneRowSelected) {
  const HWND list = Make(WC_LISTVIEWA, LVS_REPORT | LVS_SINGLESEL);
  for (int row = 0; row < 3; ++row) {
    std::string text = "row" + std::to_string(row);
    LVITEMA item{};
    item.mask = LVIF_TEXT;
    item.iItem = row;
    item.pszText = text.data();
    SendMessageA(list, LVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&item));
    item.iSubItem = 1;
    SendMessageA(list, LVM_SETITEMTEXTA, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
  }
  sim::ChooseListViewRow(list, 0);
  // Drops the lines from the first choice, so that only the move from row 0 to row 2 is compared.
  events.clear();
  sim::ChooseListViewRow(list, 2);
  EXPECT_EQ(SendMessageA(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED), 2);
  char text[8] = {};
  LVITEMA read{};
  read.iSubItem = 1;
  read.pszText = text;
  read.cchTextMax = sizeof text;
  EXPECT_EQ(SendMessageA(list, LVM_GETITEMTEXTA, 2, reinterpret_cast<LPARAM>(&read)), 4);
  EXPECT_STREQ(text, "row2");
  const std::string note = "notify " + std::to_string(static_cast<int>(LVN_ITEMCHANGED));
  // 3 is focused (1) plus selected (2). The old row gives up both before the new one gets them.
  EXPECT_THAT(events, ElementsAre(note + " row 0 3>0", note + " row 2 0>3"));
}

TEST_F(Controls, ADisabledControlIgnoresThePersonAndAnEditKeepsToItsLimit) {
  const HWND check = Make(WC_BUTTONA, BS_AUTOCHECKBOX, 9);
  EnableWindow(check, FALSE);
  // UseControl reports whether the control could be used, and the disabled box keeps its state.
  EXPECT_FALSE(sim::UseControl(check, ""));
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_UNCHECKED);
  EnableWindow(check, TRUE);
  EXPECT_TRUE(sim::UseControl(check, ""));
  EXPECT_EQ(SendMessageA(check, BM_GETCHECK, 0, 0), BST_CHECKED);

  const HWND edit = Make(WC_EDITA, ES_NUMBER, 8);
  SendMessageA(edit, EM_LIMITTEXT, 3, 0);
  // ES_NUMBER drops the x, and the limit of 3 stops after 1, 2, 3, so 4 and 5 are lost.
  EXPECT_TRUE(sim::UseControl(edit, "12x345"));
  char text[8];
  GetWindowTextA(edit, text, sizeof text);
  EXPECT_STREQ(text, "123");
  // A track bar needs a number, so the word is turned down.
  EXPECT_FALSE(sim::UseControl(Make(TRACKBAR_CLASSA), "high"));
  // Only the first line is compared, since the edit may add lines of its own. It is the click
  // (code 0) on the check box with id 9.
  EXPECT_EQ(events.front(), "command 9 0");
}

}  // namespace
}  // namespace zrv::test
