// The monitor page's lists of models: the standard monitor INF with its OEM copies, INF files from a disk, and the
// copying of those files beside the standard one once the user has kept them.
#include <windows.h>

#include <commdlg.h>
#include <winfiles.h>
#include <winuser_feedback.h>
#include <winver.h>

#include "controlpanel/monitor/monitor_page.h"
#include "controlpanel/shared/page_window.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

using namespace monitor_ids;

// The dialog reads pairs of a label and a pattern, each closed by a zero. The literal's own final
// zero supplies the second one that ends the list.
constexpr char kInfFilter[] = "*.INF\0*.inf\0";

}  // namespace

void MonitorPage::ReadMonitorFileSettings() {
  StandardMonitorInf source = ReadStandardMonitorInf();
  // lastOem belongs with this path: Open receives both for the standard list, and InstallOemFiles
  // numbers new copies upward from it.
  monitorFilePath = std::move(source.path);
  lastOem = source.lastOem;
}

// Every file that the chosen name matches, the first that opens as the list and the others added to it.
bool MonitorPage::OpenDiskFiles(const std::string& chosen) {
  bool taken = false;
  haveDiskFiles.clear();
  const size_t slash = chosen.rfind('\\');
  // The search returns bare file names, so the folder is kept with its backslash to be put before
  // them: "A:\*.inf" gives "A:\". A name without a backslash gives an empty folder.
  const std::string folder = slash == std::string::npos ? "" : chosen.substr(0, slash + 1);
  WIN32_FIND_DATAA found{};
  const HANDLE search = FindFirstFileA(chosen.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  do {
    const std::string file = folder + found.cFileName;
    if (!taken) {
      taken = haveDiskDatabase.Open(file, -1);
    } else {
      // The file is opened on its own first, so one that cannot be read is not appended to the
      // list. The continue goes on to FindNextFileA, so a bad file does not end the walk.
      MonitorInfDatabase scratch;
      if (!scratch.Open(file, -1) || !haveDiskDatabase.AppendInf(file)) continue;
    }
    if (taken) haveDiskFiles.push_back(file);
  } while (FindNextFileA(search, &found));
  FindClose(search);
  return taken;
}

void MonitorPage::HaveDisk() {
  char path[MAX_PATH] = "";
  OPENFILENAMEA request{};
  request.lStructSize = sizeof request;
  request.hwndOwner = Window();
  request.lpstrFilter = kInfFilter;
  request.lpstrFile = path;
  request.nMaxFile = sizeof path;
  request.lpstrDefExt = "*.inf";
  // OFN_NOVALIDATE lets characters such as wildcards through in the returned name, which
  // OpenDiskFiles then expands into the matching files.
  request.Flags = OFN_HIDEREADONLY | OFN_NOVALIDATE | OFN_PATHMUSTEXIST | OFN_FILEMUSTEXIST;
  if (!GetOpenFileNameA(&request)) return;

  bool taken = false;
  {
    const PageWaitCursor wait;
    taken = OpenDiskFiles(path);
    if (taken) {
      haveDiskDatabase.LoadManufacturers();
      // The null pointer keeps OnTreeSelChanged from acting on selection messages while the tree
      // is refilled. The pointer is set again once the tree and the pending id are in their new
      // state.
      activeDatabase = nullptr;
      haveDiskDatabase.FillTree(ModelTree());
      pendingMonitor[static_cast<size_t>(currentTab)].vendorId.clear();
      activeDatabase = &haveDiskDatabase;
    }
  }
  if (!taken) {
    MessageBoxA(Window(), ResourceString(kNoInfText).c_str(), ResourceString(kNoInfCaption).c_str(), MB_OK);
    UseStandardList();
    return;
  }
  // With a single manufacturer its first model is selected directly. That reaches
  // OnTreeSelChanged, which makes the model pending and previews its modes.
  if (haveDiskDatabase.Manufacturers().size() == 1) {
    const HWND tree = ModelTree();
    const auto root = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_ROOT, 0);
    const auto model = SendMessageA(tree, TVM_GETNEXTITEM, TVGN_CHILD, root);
    if (model != 0) SendMessageA(tree, TVM_SELECTITEM, TVGN_CARET, model);
  }
  ShowWindow(Item(kStandardList), SW_SHOW);
}

void MonitorPage::UseStandardList() {
  // The disk files are forgotten even if the standard list is already active, so a later apply has
  // none of them to copy.
  haveDiskFiles.clear();
  ShowWindow(Item(kStandardList), SW_HIDE);
  // Returning here keeps the tree and the pending model; going on would clear the user's choice.
  if (activeDatabase == &standardDatabase) return;
  const PageWaitCursor wait;
  activeDatabase = nullptr;
  if (!standardDatabase.IsOpen()) {
    standardDatabase.Open(monitorFilePath, lastOem);
    standardDatabase.LoadManufacturers();
  }
  standardDatabase.FillTree(ModelTree());
  pendingMonitor[static_cast<size_t>(currentTab)].vendorId.clear();
  activeDatabase = &standardDatabase;
}

void MonitorPage::InstallOemFiles() {
  PageRegKey settings = PageRegKey::OpenOnConstruct(kMonitorSelectKey);
  const size_t slash = monitorFilePath.rfind('\\');
  const size_t point = monitorFilePath.rfind('.');
  if (haveDiskFiles.empty() || slash == std::string::npos || point == std::string::npos || point < slash) return;
  const std::string folder = monitorFilePath.substr(0, slash);
  // The stem keeps its point. With "C:\INF\MONITOR.INF" and lastOem at 3, the stem is "MONITOR."
  // and the first copy is named "MONITOR.4".
  const std::string stem = monitorFilePath.substr(slash + 1, point - slash);
  // Closing the database also makes the next switch to the standard list open it again, with the
  // raised lastOem.
  standardDatabase.Close();
  // The walk runs backwards, so the file that opened the list gets the highest number: with
  // lastOem at 3 and two files, the second becomes 4 and the first 5.
  for (auto file = haveDiskFiles.rbegin(); file != haveDiskFiles.rend(); ++file) {
    ++lastOem;
    const std::string name = stem + std::to_string(lastOem);
    const std::string target = folder + "\\" + name;
    // A read-only file left under the target name would block the install, so the attribute is
    // taken off first.
    if (const DWORD attributes = GetFileAttributesA(target.c_str()); attributes != INVALID_FILE_ATTRIBUTES) {
      SetFileAttributesA(target.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY);
    }
    const size_t sourceSlash = file->rfind('\\');
    const std::string sourceFolder = sourceSlash == std::string::npos ? "" : file->substr(0, sourceSlash);
    const std::string sourceName = sourceSlash == std::string::npos ? *file : file->substr(sourceSlash + 1);
    char temporary[MAX_PATH] = "";
    UINT temporaryLength = sizeof temporary;
    const DWORD result = VerInstallFileA(VIFF_FORCEINSTALL, sourceName.c_str(), name.c_str(), sourceFolder.c_str(),
                                         folder.c_str(), nullptr, temporary, &temporaryLength);
    // When the install cannot finish, VIF_TEMPFILE reports that its temporary copy was left in the
    // target folder, and it is removed here.
    if ((result & VIF_TEMPFILE) != 0 && temporary[0] != '\0') {
      DeleteFileA((folder + "\\" + temporary).c_str());
    }
  }
  settings.SetDword("LastOEM", static_cast<DWORD>(lastOem));
}

}  // namespace zrv::page
