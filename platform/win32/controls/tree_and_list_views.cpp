// Trees of texts, whose items are known by handle, and lists of rows in columns.
#include <strings.h>

#include "platform/win32/controls/control_base.h"

namespace sim {
namespace {

// Keeps the data behind tree views and list views and answers their messages from state attached
// to the window at WM_NCCREATE. A tree hangs below a hidden root node, and a handle is simply a
// node's address, which Item looks for in the tree before it is used. Changes of a tree's
// selection go through Select, which lets the parent refuse, except that Remove drops it silently.
// Changes of a row's state go through SetRowState, which reports them afterwards. The Choose
// functions act for a person by way of the same two helpers.
HTREEITEM HandleOf(TreeNode* node) { return reinterpret_cast<HTREEITEM>(node); }

// The item of a handle, only when it is still in the tree.
TreeNode* Find(TreeNode& under, HTREEITEM handle) {
  if (HandleOf(&under) == handle) return &under;
  for (auto& child : under.children) {
    if (TreeNode* found = Find(*child, handle)) return found;
  }
  return nullptr;
}

// Gives null for no handle, for TVI_ROOT, for the hidden root itself and for a handle no longer in
// the tree. Find only compares addresses, so a stale handle is not followed. The price is a walk
// through the tree for each lookup.
TreeNode* Item(TreeState& state, HTREEITEM handle) {
  if (handle == nullptr || handle == TVI_ROOT) return nullptr;
  TreeNode* node = Find(state.root, handle);
  return node != &state.root ? node : nullptr;
}

// Counts what lies below the node, not the node itself: a root with two items, one of which has
// three children, gives 2 + 3 = 5.
size_t Count(const TreeNode& node) {
  size_t count = node.children.size();
  for (const auto& child : node.children) count += Count(*child);
  return count;
}

// A node contains itself. A null pointer is found nowhere, so an empty selection is never
// contained.
bool Contains(const TreeNode& node, const TreeNode* wanted) {
  if (&node == wanted) return true;
  return std::ranges::any_of(node.children, [&](const auto& child) { return Contains(*child, wanted); });
}

// A missing node, such as the old item of a first selection, leaves the record zeroed with an
// empty mask. The text is not filled in, and the mask says so.
void Describe(const TreeNode* node, TVITEMA& item) {
  item = {};
  if (node == nullptr) return;
  item.mask = TVIF_HANDLE | TVIF_PARAM | TVIF_STATE;
  item.hItem = HandleOf(const_cast<TreeNode*>(node));
  item.state = node->state;
  item.lParam = node->data;
}

// Moves the selection and tells the parent, which may refuse the change.
bool Select(HWND tree, TreeState& state, TreeNode* node, UINT action) {
  // Choosing the selected item again succeeds without notifying the parent.
  if (node == state.selection) return true;
  NMTREEVIEWA change{};
  change.action = action;
  // Both items are described before anything changes, and the same record serves both
  // notifications, so the states in TVN_SELCHANGEDA are also those from before the change.
  Describe(state.selection, change.itemOld);
  Describe(node, change.itemNew);
  if (Notify(tree, change.hdr, TVN_SELCHANGINGA) != 0) return false;
  if (state.selection != nullptr) state.selection->state &= ~TVIS_SELECTED;
  state.selection = node;
  if (node != nullptr) {
    node->state |= TVIS_SELECTED;
    // Opens the items above the new selection so that it can be seen. The hidden root is left
    // alone.
    for (TreeNode* above = node->parent; above != nullptr && above != &state.root; above = above->parent) {
      above->state |= TVIS_EXPANDED;
    }
  }
  InvalidateRect(tree, nullptr, TRUE);
  Notify(tree, change.hdr, TVN_SELCHANGEDA);
  return true;
}

// No parent or TVI_ROOT puts the item at the top level; a parent handle that is not in the tree
// fails with 0. Fields whose mask bit is missing keep the node's defaults.
LRESULT Insert(HWND tree, TreeState& state, const TVINSERTSTRUCTA& insertion) {
  TreeNode* parent =
      insertion.hParent == nullptr || insertion.hParent == TVI_ROOT ? &state.root : Item(state, insertion.hParent);
  if (parent == nullptr) return 0;
  auto node = std::make_unique<TreeNode>();
  if ((insertion.item.mask & TVIF_TEXT) != 0)
    node->text = TextArgument(reinterpret_cast<LPARAM>(insertion.item.pszText));
  if ((insertion.item.mask & TVIF_PARAM) != 0) node->data = insertion.item.lParam;
  if ((insertion.item.mask & TVIF_IMAGE) != 0) node->image = insertion.item.iImage;
  if ((insertion.item.mask & TVIF_SELECTEDIMAGE) != 0) node->selectedImage = insertion.item.iSelectedImage;
  // The selected bit is left out because it must agree with state.selection, which only Select
  // sets to an item.
  if ((insertion.item.mask & TVIF_STATE) != 0)
    node->state = insertion.item.state & insertion.item.stateMask & ~TVIS_SELECTED;
  node->parent = parent;

  auto& siblings = parent->children;
  auto place = siblings.end();
  if (insertion.hInsertAfter == TVI_FIRST) {
    place = siblings.begin();
  } else if (insertion.hInsertAfter == TVI_SORT) {
    // Goes before the first sibling with a greater text, ignoring case, so an equal text lands
    // after those already there. Banana goes between Apple and cherry. This counts on the siblings
    // being sorted already.
    place = std::ranges::find_if(
        siblings, [&](const auto& each) { return strcasecmp(each->text.c_str(), node->text.c_str()) > 0; });
  } else if (insertion.hInsertAfter != TVI_LAST) {
    // Goes right behind the named sibling, or at the end when the handle is not among this
    // parent's children.
    place = std::ranges::find_if(siblings,
                                 [&](const auto& each) { return HandleOf(each.get()) == insertion.hInsertAfter; });
    if (place != siblings.end()) ++place;
  }
  // The node lives in its own allocation, so its address, and with it the handle, stays the same
  // when siblings are added or removed.
  TreeNode* added = siblings.insert(place, std::move(node))->get();
  InvalidateRect(tree, nullptr, TRUE);
  return reinterpret_cast<LRESULT>(HandleOf(added));
}

LRESULT Remove(HWND tree, TreeState& state, HTREEITEM handle) {
  TreeNode* node = handle == TVI_ROOT || handle == nullptr ? &state.root : Item(state, handle);
  if (node == nullptr) return FALSE;
  // Asked before the erase, while the nodes still exist. It covers an item selected anywhere below
  // the removed one, which is freed together with its parent.
  if (Contains(*node, state.selection)) {
    // The selection goes with its item.
    state.selection = nullptr;
  }
  if (node == &state.root) {
    state.root.children.clear();
  } else {
    auto& siblings = node->parent->children;
    std::erase_if(siblings, [&](const auto& each) { return each.get() == node; });
  }
  InvalidateRect(tree, nullptr, TRUE);
  return TRUE;
}

// Returns 0 when there is no such neighbour or the relation is not known here. TVGN_ROOT and
// TVGN_CARET ignore the handle; the others start from it.
LRESULT Next(TreeState& state, WPARAM relation, HTREEITEM handle) {
  TreeNode* node = Item(state, handle);
  const auto sibling = [&](int step) -> TreeNode* {
    if (node == nullptr) return nullptr;
    auto& siblings = node->parent->children;
    const auto self = std::ranges::find_if(siblings, [&](const auto& each) { return each.get() == node; });
    if (step > 0) return std::next(self) == siblings.end() ? nullptr : std::next(self)->get();
    return self == siblings.begin() ? nullptr : std::prev(self)->get();
  };
  TreeNode* found = nullptr;
  switch (relation) {
    case TVGN_ROOT: found = state.root.children.empty() ? nullptr : state.root.children.front().get(); break;
    case TVGN_NEXT: found = sibling(1); break;
    case TVGN_PREVIOUS: found = sibling(-1); break;
    // The hidden root is not shown to callers, so an item at the top level has no parent.
    case TVGN_PARENT: found = node != nullptr && node->parent != &state.root ? node->parent : nullptr; break;
    case TVGN_CHILD: {
      // Without a handle, or with TVI_ROOT, the first item of the top level counts as the child. A
      // stale handle leaves node null and finds nothing.
      TreeNode* under = handle == nullptr || handle == TVI_ROOT ? &state.root : node;
      found = under != nullptr && !under->children.empty() ? under->children.front().get() : nullptr;
      break;
    }
    case TVGN_CARET: found = state.selection; break;
    default: break;
  }
  return reinterpret_cast<LRESULT>(found);
}

LRESULT TreeProcedure(HWND tree, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) Attach(tree, std::make_shared<TreeState>());
  auto* state = StateOf<TreeState>(tree);
  if (state == nullptr) return DefWindowProcA(tree, message, wParam, lParam);
  if (const auto result = FontMessage(*state, message, wParam)) return *result;
  switch (message) {
    case TVM_INSERTITEMA: return Insert(tree, *state, *reinterpret_cast<const TVINSERTSTRUCTA*>(lParam));
    case TVM_DELETEITEM: return Remove(tree, *state, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_GETCOUNT: return static_cast<LRESULT>(Count(state->root));
    case TVM_GETIMAGELIST: return wParam == TVSIL_NORMAL ? reinterpret_cast<LRESULT>(state->images) : 0;
    case TVM_SETIMAGELIST: {
      if (wParam != TVSIL_NORMAL) return 0;
      const HIMAGELIST before = std::exchange(state->images, reinterpret_cast<HIMAGELIST>(lParam));
      InvalidateRect(tree, nullptr, TRUE);
      return reinterpret_cast<LRESULT>(before);
    }
    case TVM_GETNEXTITEM: return Next(*state, wParam, reinterpret_cast<HTREEITEM>(lParam));
    case TVM_SELECTITEM: {
      if (wParam != TVGN_CARET) return FALSE;
      const auto handle = reinterpret_cast<HTREEITEM>(lParam);
      TreeNode* node = Item(*state, handle);
      // Item gives null for both cases, so they are told apart here: a null handle clears the
      // selection, while one that is not in the tree is refused.
      if (node == nullptr && handle != nullptr) return FALSE;
      return Select(tree, *state, node, TVC_UNKNOWN);
    }
    case TVM_EXPAND:
    case TVM_ENSUREVISIBLE: {
      TreeNode* node = Item(*state, reinterpret_cast<HTREEITEM>(lParam));
      if (node == nullptr) return FALSE;
      if (message == TVM_EXPAND) {
        node->state = (wParam & TVE_EXPAND) != 0 ? node->state | TVIS_EXPANDED : node->state & ~TVIS_EXPANDED;
      } else {
        // Opens only the items above, not the item itself. The loop is sure to meet the root,
        // because Item found the node below it.
        for (TreeNode* above = node->parent; above != &state->root; above = above->parent)
          above->state |= TVIS_EXPANDED;
      }
      InvalidateRect(tree, nullptr, TRUE);
      return TRUE;
    }
    case TVM_GETITEMA:
    case TVM_SETITEMA: {
      auto& item = *reinterpret_cast<TVITEMA*>(lParam);
      TreeNode* node = Item(*state, item.hItem);
      if (node == nullptr) return FALSE;
      if (message == TVM_SETITEMA) {
        if ((item.mask & TVIF_TEXT) != 0) node->text = TextArgument(reinterpret_cast<LPARAM>(item.pszText));
        if ((item.mask & TVIF_PARAM) != 0) node->data = item.lParam;
        if ((item.mask & TVIF_IMAGE) != 0) node->image = item.iImage;
        if ((item.mask & TVIF_SELECTEDIMAGE) != 0) node->selectedImage = item.iSelectedImage;
        if ((item.mask & TVIF_STATE) != 0) {
          // Bits outside the mask keep their value: an expanded item, 0x20, that is given
          // TVIS_BOLD, 0x10, with the mask 0x10 ends as 0x30. The selected bit is dropped from the
          // mask, since TVM_SELECTITEM is the way to move the selection.
          const UINT mask = item.stateMask & ~TVIS_SELECTED;
          node->state = (node->state & ~mask) | (item.state & mask);
        }
        InvalidateRect(tree, nullptr, TRUE);
        return TRUE;
      }
      if ((item.mask & TVIF_TEXT) != 0) CopyOut(node->text, reinterpret_cast<LPARAM>(item.pszText), item.cchTextMax);
      if ((item.mask & TVIF_PARAM) != 0) item.lParam = node->data;
      if ((item.mask & TVIF_IMAGE) != 0) item.iImage = node->image;
      if ((item.mask & TVIF_SELECTEDIMAGE) != 0) item.iSelectedImage = node->selectedImage;
      if ((item.mask & TVIF_STATE) != 0) item.state = node->state & item.stateMask;
      // Filled in whether or not the caller asked for it in the mask.
      item.cChildren = node->children.empty() ? 0 : 1;
      return TRUE;
    }
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return DefWindowProcA(tree, message, wParam, lParam);
  }
}

void TellRowChange(HWND list, int row, UINT oldState, UINT newState, LPARAM data) {
  NMLISTVIEW change{};
  change.iItem = row;
  change.uOldState = oldState;
  change.uNewState = newState;
  change.uChanged = LVIF_STATE;
  change.lParam = data;
  Notify(list, change.hdr, LVN_ITEMCHANGED);
}

// Changes the bits named in mask and tells the parent only when the state really differs. It
// indexes the row unchecked, so callers make sure that the row exists.
void SetRowState(HWND list, ListViewState& state, int row, UINT value, UINT mask) {
  ListViewRow& target = state.rows[static_cast<size_t>(row)];
  // A single-choice list keeps one row selected.
  if ((mask & LVIS_SELECTED) != 0 && (value & LVIS_SELECTED) != 0 && (StyleOf(list) & LVS_SINGLESEL) != 0) {
    // Deselects the others first, so that the parent hears of the old row losing the selection
    // before the new one gains it.
    for (size_t other = 0; other < state.rows.size(); ++other) {
      ListViewRow& each = state.rows[other];
      if (static_cast<int>(other) == row || (each.state & LVIS_SELECTED) == 0) continue;
      const UINT before = std::exchange(each.state, each.state & ~LVIS_SELECTED);
      TellRowChange(list, static_cast<int>(other), before, each.state, each.data);
    }
  }
  // A focused row, state 1, given LVIS_SELECTED, 2, with the mask 2 becomes 3; the value 0 with
  // the same mask takes it back to 1.
  const UINT before = std::exchange(target.state, (target.state & ~mask) | (value & mask));
  if (before != target.state) TellRowChange(list, row, before, target.state, target.data);
  InvalidateRect(list, nullptr, TRUE);
}

LRESULT ListViewProcedure(HWND list, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCCREATE) Attach(list, std::make_shared<ListViewState>());
  auto* state = StateOf<ListViewState>(list);
  if (state == nullptr) return DefWindowProcA(list, message, wParam, lParam);
  if (const auto result = FontMessage(*state, message, wParam)) return *result;
  auto& rows = state->rows;
  const auto validRow = [&](int row) { return row >= 0 && row < static_cast<int>(rows.size()); };
  switch (message) {
    case LVM_GETITEMCOUNT: return static_cast<LRESULT>(rows.size());
    case LVM_INSERTCOLUMNA: {
      const auto& column = *reinterpret_cast<const LVCOLUMNA*>(lParam);
      const size_t place = std::min<size_t>(wParam, state->columns.size());
      // A column without a given width gets 80, and one without a given text an empty heading.
      state->columns.insert(
          state->columns.begin() + static_cast<ptrdiff_t>(place),
          {(column.mask & LVCF_TEXT) != 0 ? TextArgument(reinterpret_cast<LPARAM>(column.pszText)) : "",
           (column.mask & LVCF_WIDTH) != 0 ? column.cx : 80});
      return static_cast<LRESULT>(place);
    }
    case LVM_INSERTITEMA: {
      const auto& item = *reinterpret_cast<const LVITEMA*>(lParam);
      // An insertion makes a whole row. Texts for further columns are set afterwards on the row
      // that exists.
      if (item.iSubItem != 0) return -1;
      // A negative index becomes 0 and one past the end appends: 99 in a list of four rows gives
      // 4.
      const size_t place = std::clamp<size_t>(static_cast<size_t>(std::max(item.iItem, 0)), 0, rows.size());
      ListViewRow row;
      row.texts.push_back((item.mask & LVIF_TEXT) != 0 ? TextArgument(reinterpret_cast<LPARAM>(item.pszText)) : "");
      if ((item.mask & LVIF_PARAM) != 0) row.data = item.lParam;
      rows.insert(rows.begin() + static_cast<ptrdiff_t>(place), std::move(row));
      // Set only once the row is in the list, so that the single-choice rule and the notification
      // apply to it as to other changes.
      if ((item.mask & LVIF_STATE) != 0) SetRowState(list, *state, static_cast<int>(place), item.state, item.stateMask);
      InvalidateRect(list, nullptr, TRUE);
      return static_cast<LRESULT>(place);
    }
    case LVM_SETITEMA:
    case LVM_SETITEMTEXTA: {
      const auto& item = *reinterpret_cast<const LVITEMA*>(lParam);
      // LVM_SETITEMTEXTA names the row in wParam, LVM_SETITEMA inside the structure.
      const int row = message == LVM_SETITEMA ? item.iItem : static_cast<int>(wParam);
      if (!validRow(row) || item.iSubItem < 0) return FALSE;
      auto& texts = rows[static_cast<size_t>(row)].texts;
      if (message == LVM_SETITEMTEXTA || (item.mask & LVIF_TEXT) != 0) {
        // A row holds only as many texts as have been set. Setting column 3 on a new row, which
        // has one text, grows it to four and leaves columns 1 and 2 empty.
        if (texts.size() <= static_cast<size_t>(item.iSubItem)) texts.resize(static_cast<size_t>(item.iSubItem) + 1);
        texts[static_cast<size_t>(item.iSubItem)] = TextArgument(reinterpret_cast<LPARAM>(item.pszText));
      }
      if (message == LVM_SETITEMA && (item.mask & LVIF_PARAM) != 0) rows[static_cast<size_t>(row)].data = item.lParam;
      if (message == LVM_SETITEMA && (item.mask & LVIF_STATE) != 0)
        SetRowState(list, *state, row, item.state, item.stateMask);
      InvalidateRect(list, nullptr, TRUE);
      return TRUE;
    }
    case LVM_GETITEMA:
    case LVM_GETITEMTEXTA: {
      auto& item = *reinterpret_cast<LVITEMA*>(lParam);
      const int row = message == LVM_GETITEMA ? item.iItem : static_cast<int>(wParam);
      if (!validRow(row) || item.iSubItem < 0) return message == LVM_GETITEMA ? FALSE : 0;
      const ListViewRow& each = rows[static_cast<size_t>(row)];
      // A column whose text was not set for this row reads as empty instead of failing.
      const std::string text =
          static_cast<size_t>(item.iSubItem) < each.texts.size() ? each.texts[static_cast<size_t>(item.iSubItem)] : "";
      // A negative buffer size is taken as 0, since it would turn into a huge one when converted
      // to WPARAM.
      if (message == LVM_GETITEMTEXTA)
        return CopyOut(text, reinterpret_cast<LPARAM>(item.pszText), static_cast<WPARAM>(std::max(item.cchTextMax, 0)));
      if ((item.mask & LVIF_TEXT) != 0)
        CopyOut(text, reinterpret_cast<LPARAM>(item.pszText), static_cast<WPARAM>(std::max(item.cchTextMax, 0)));
      if ((item.mask & LVIF_PARAM) != 0) item.lParam = each.data;
      if ((item.mask & LVIF_STATE) != 0) item.state = each.state & item.stateMask;
      return TRUE;
    }
    case LVM_SETITEMSTATE: {
      const auto& item = *reinterpret_cast<const LVITEMA*>(lParam);
      const int row = static_cast<int>(static_cast<LONG_PTR>(wParam));
      // Row -1 stands for all rows, each changed and reported on its own.
      if (row == -1) {
        for (int each = 0; each < static_cast<int>(rows.size()); ++each)
          SetRowState(list, *state, each, item.state, item.stateMask);
        return TRUE;
      }
      if (!validRow(row)) return FALSE;
      SetRowState(list, *state, row, item.state, item.stateMask);
      return TRUE;
    }
    case LVM_GETNEXTITEM: {
      const int start = static_cast<int>(static_cast<LONG_PTR>(wParam));
      // Looks only after the start, which is why -1 begins at row 0. With rows 1 and 4 selected
      // and LVNI_SELECTED given, starting from -1 finds 1, from 1 finds 4, and from 4 gives -1.
      // Without that flag the next row is the answer.
      for (int row = std::max(start + 1, 0); row < static_cast<int>(rows.size()); ++row) {
        if ((LOWORD(lParam) & LVNI_SELECTED) == 0 || (rows[static_cast<size_t>(row)].state & LVIS_SELECTED) != 0)
          return row;
      }
      return -1;
    }
    case LVM_DELETEITEM:
      if (!validRow(static_cast<int>(wParam))) return FALSE;
      rows.erase(rows.begin() + static_cast<ptrdiff_t>(wParam));
      InvalidateRect(list, nullptr, TRUE);
      return TRUE;
    case LVM_DELETEALLITEMS:
      rows.clear();
      InvalidateRect(list, nullptr, TRUE);
      return TRUE;
    case WM_GETDLGCODE: return DLGC_WANTARROWS;
    default: return DefWindowProcA(list, message, wParam, lParam);
  }
}

}  // namespace

WNDPROC TreeClassProcedure() { return TreeProcedure; }
WNDPROC ListViewClassProcedure() { return ListViewProcedure; }

// A person's click on an item of a tree, which the parent hears of as a change by the mouse.
void ChooseTreeItem(HWND tree, HTREEITEM item) {
  auto* state = StateOf<TreeState>(tree);
  if (state == nullptr) return;
  // A handle that is not in the tree does nothing, and the parent may still refuse the change
  // within Select.
  if (TreeNode* node = Item(*state, item)) Select(tree, *state, node, TVC_BYMOUSE);
}

// A person's click on a row of a list view.
void ChooseListViewRow(HWND list, int row) {
  auto* state = StateOf<ListViewState>(list);
  if (state == nullptr || row < 0 || row >= static_cast<int>(state->rows.size())) return;
  // The other rows lose selection and focus first, so a list that allows several choices also ends
  // with just this row. Rows that had neither send no notification, as their state stays the same.
  for (int each = 0; each < static_cast<int>(state->rows.size()); ++each) {
    if (each != row) SetRowState(list, *state, each, 0, LVIS_SELECTED | LVIS_FOCUSED);
  }
  SetRowState(list, *state, row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
}

}  // namespace sim
