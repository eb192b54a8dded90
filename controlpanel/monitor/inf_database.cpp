/*
 * Reads monitor INF files through SetupAPI into lists of manufacturers and their models, and shows
 * those lists in a tree control. Open must succeed before LoadManufacturers, which reads the
 * Manufacturer section and lets each entry load its own models section. FillTree then stores tree
 * item handles in the loaded entries, which is how a selected item is later traced back to its
 * model. Loading again discards the entries, and with them any pointers to them. Closing the file
 * leaves the loaded lists in place.
 */
#include "controlpanel/monitor/inf_database.h"

#include <algorithm>
#include <array>
#include <map>
#include <vector>

#include "controlpanel/monitor/monitor_keys.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

constexpr DWORD kLongestField = 255;
constexpr int kManufacturerImage = 0;
constexpr int kModelImage = 1;

std::optional<std::string> Field(INFCONTEXT& line, DWORD index) {
  std::array<char, kLongestField> text{};
  // The buffer's 255 characters include the terminator. A longer field makes the call fail just as
  // a missing one does, and both give an empty optional.
  if (!SetupGetStringFieldA(&line, index, text.data(), text.size(), nullptr)) return std::nullopt;
  return std::string(text.data());
}

HTREEITEM InsertItem(HWND tree, HTREEITEM parent, const std::string& text, int image, bool hasChildren) {
  TVINSERTSTRUCTA insert{};
  insert.hParent = parent;
  // TVI_SORT places the item alphabetically among its siblings, so the tree's order does not
  // follow the order of the lists.
  insert.hInsertAfter = TVI_SORT;
  insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | (hasChildren ? TVIF_CHILDREN : 0);
  // The structure wants a writable pointer, but on insertion the control copies the text and does
  // not change it.
  insert.item.pszText = const_cast<char*>(text.c_str());
  insert.item.iImage = image;
  insert.item.iSelectedImage = image;
  insert.item.cChildren = hasChildren ? 1 : 0;
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_INSERTITEMA, 0, reinterpret_cast<LPARAM>(&insert)));
}

std::string ItemText(HWND tree, HTREEITEM item) {
  // Field yields at most 254 characters, so a name that came from an INF fits here uncut and can
  // be compared with the original.
  std::array<char, 256> text{};
  TVITEMA request{};
  request.mask = TVIF_TEXT | TVIF_HANDLE;
  request.hItem = item;
  request.pszText = text.data();
  request.cchTextMax = static_cast<int>(text.size());
  SendMessageA(tree, TVM_GETITEMA, 0, reinterpret_cast<LPARAM>(&request));
  return text.data();
}

HTREEITEM NextItem(HWND tree, HTREEITEM item, WPARAM relation) {
  return reinterpret_cast<HTREEITEM>(SendMessageA(tree, TVM_GETNEXTITEM, relation, reinterpret_cast<LPARAM>(item)));
}

void ClearTree(HWND tree) {
  // Redrawing is left switched off so that the tree can be refilled without flicker. The caller
  // has to send WM_SETREDRAW with TRUE once it is done.
  SendMessageA(tree, WM_SETREDRAW, FALSE, 0);
  SendMessageA(tree, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
}

}  // namespace

// Field 0 is the text before the equals sign and the others follow it. A line "Screen 17" =
// Screen17, MONITOR\ABC1234 gives the description, the install section and the hardware ID. The
// result says whether the section has lines, not whether any became a model; a missing section
// counts as -1 and gives false.
bool MonitorInfManufacturer::LoadModels(HINF inf) {
  models.clear();
  const LONG count = SetupGetLineCountA(inf, modelsSection.c_str());
  for (LONG index = 0; index < count; ++index) {
    INFCONTEXT line{};
    if (!SetupGetLineByIndexA(inf, modelsSection.c_str(), static_cast<DWORD>(index), &line)) continue;
    const std::optional<std::string> description = Field(line, 0);
    const std::optional<std::string> section = Field(line, 1);
    if (!description || !section) continue;
    const std::optional<std::string> id = Field(line, 2);
    // Without an ID of its own, a model is known by its install section's name. The tree item
    // stays null until FillTree runs.
    models.push_back({*description, *section, id.value_or(*section), nullptr});
  }
  return count > 0;
}

void MonitorInfManufacturer::FillTree(HWND tree) {
  // The manufacturer's tree item may already hold models from another entry of the same name, so
  // its children are collected first. Models with equal descriptions then share one item instead
  // of appearing twice.
  std::map<std::string, HTREEITEM> children;
  for (HTREEITEM child = NextItem(tree, treeItem, TVGN_CHILD); child != nullptr;
       child = NextItem(tree, child, TVGN_NEXT)) {
    children.emplace(ItemText(tree, child), child);
  }
  for (MonitorInfModel& model : models) {
    if (const auto found = children.find(model.description); found != children.end()) {
      model.treeItem = found->second;
      continue;
    }
    model.treeItem = InsertItem(tree, treeItem, model.description, kModelImage, false);
    children.emplace(model.description, model.treeItem);
  }
}

// The item must not be null, because models that are not yet in the tree hold null and would
// match. Where several models share an item, the first in the list is returned.
MonitorInfModel* MonitorInfManufacturer::FindModelByItem(HTREEITEM item) {
  for (MonitorInfModel& model : models) {
    if (model.treeItem == item) return &model;
  }
  return nullptr;
}

MonitorInfModel* MonitorInfManufacturer::FindModelByHardwareId(std::string_view id) {
  for (MonitorInfModel& model : models) {
    if (SameHardwareId(model.hardwareId, id)) return &model;
  }
  return nullptr;
}

bool MonitorInfDatabase::Open(const std::string& path, int lastOem) {
  // Path and copy number are stored before anything can fail, so Handle can try the same file
  // again later.
  path_ = path;
  lastOem_ = lastOem;
  Close();
  const HINF inf = SetupOpenInfFileA(path.c_str(), "Monitor", INF_STYLE_WIN4, nullptr);
  if (inf == INVALID_HANDLE_VALUE || inf == nullptr) return false;
  inf_ = inf;
  const size_t point = path.rfind('.');
  if (lastOem >= 0 && point != std::string::npos) {
    for (int copy = 0; copy <= lastOem; ++copy) {
      // For monitor.inf and a lastOem of 1 this gives monitor.0 and monitor.1. A copy that cannot
      // be appended is skipped and the rest are still tried.
      const std::string name = path.substr(0, point + 1) + std::to_string(copy);
      SetupOpenAppendInfFileA(name.c_str(), inf_, nullptr);
    }
  }
  return true;
}

StandardMonitorInf ReadStandardMonitorInf() {
  PageRegKey key;
  key.Open(kMonitorSelectKey, KEY_READ);
  StandardMonitorInf source{.path = key.GetString("MonitorFile")};
  // A number with the top bit set reads as negative: no copies, as when the value is missing.
  if (DWORD value = 0; key.GetDword("LastOEM", value) && value <= DWORD{INT32_MAX}) {
    source.lastOem = static_cast<int>(std::min<DWORD>(value, kLastOemCopy));
  }
  return source;
}

bool MonitorInfDatabase::AppendInf(const std::string& path) {
  return inf_ != nullptr && SetupOpenAppendInfFileA(path.c_str(), inf_, nullptr);
}

void MonitorInfDatabase::Close() {
  if (inf_ != nullptr) SetupCloseInfFile(inf_);
  inf_ = nullptr;
}

HINF MonitorInfDatabase::Handle() {
  if (inf_ == nullptr && !path_.empty()) Open(path_, lastOem_);
  return inf_;
}

bool MonitorInfDatabase::LoadManufacturers() {
  manufacturers_.clear();
  if (inf_ == nullptr) return false;
  const LONG count = SetupGetLineCountA(inf_, "Manufacturer");
  for (LONG index = 0; index < count; ++index) {
    INFCONTEXT line{};
    if (!SetupGetLineByIndexA(inf_, "Manufacturer", static_cast<DWORD>(index), &line)) continue;
    const std::optional<std::string> name = Field(line, 0);
    const std::optional<std::string> section = Field(line, 1);
    if (!name || !section) continue;
    MonitorInfManufacturer& manufacturer = manufacturers_.emplace_back();
    manufacturer.name = *name;
    manufacturer.modelsSection = *section;
    manufacturer.LoadModels(inf_);
  }
  return count > 0;
}

bool MonitorInfDatabase::FillTree(HWND tree) {
  ClearTree(tree);
  for (auto manufacturer = manufacturers_.begin(); manufacturer != manufacturers_.end(); ++manufacturer) {
    // Manufacturers of one name, from several files, share the root item of the first of them.
    const MonitorInfManufacturer* first = FindManufacturer(manufacturer->name);
    // The search finds at least the manufacturer itself, so first is not null. Earlier entries
    // already have their new items, and null here drops a handle from a previous filling that
    // ClearTree has made invalid.
    manufacturer->treeItem = first != &*manufacturer ? first->treeItem : nullptr;
    if (manufacturer->treeItem == nullptr) {
      manufacturer->treeItem = InsertItem(tree, TVI_ROOT, manufacturer->name, kManufacturerImage, true);
    }
    manufacturer->FillTree(tree);
  }
  SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
  return !manufacturers_.empty();
}

MonitorInfManufacturer* MonitorInfDatabase::FindManufacturer(std::string_view name) {
  for (MonitorInfManufacturer& manufacturer : manufacturers_) {
    if (manufacturer.name == name) return &manufacturer;
  }
  return nullptr;
}

// The item is selected as well, so the tree shows a choice at once. Its handle is not stored in
// any model, so it does not lead back to an INF entry.
void PageMonShowSingleModel(HWND tree, const std::string& description) {
  ClearTree(tree);
  const HTREEITEM item = InsertItem(tree, TVI_ROOT, description, kModelImage, false);
  SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item));
  SendMessageA(tree, WM_SETREDRAW, TRUE, 0);
}

}  // namespace zrv::page
