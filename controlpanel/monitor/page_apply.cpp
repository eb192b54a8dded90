// The monitor page's monitor modes, its detection, and its apply: the monitor keys, the EDID copy and the limits are
// written, a needed mode change is asked for and kept or rolled back, and everything returns when something fails.
#include <windows.h>

#include <winuser_feedback.h>

#include <bit>

#include "controlpanel/monitor/monitor_page.h"
#include "controlpanel/shared/adapter_state.h"
#include "controlpanel/shared/page_window.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

using namespace monitor_ids;

constexpr char kAdjustmentKey[] = R"(SOFTWARE\DENTROVA\QVLZEADJUSTMENT)";
constexpr UINT_PTR kModifiedTimer = 2;
// FinishApply arms the page's timer with this delay when an apply has failed, so the follow-up
// runs from the message loop after the apply has returned.
constexpr UINT kDeferMilliseconds = 100;

void Show(HWND dialog, int id, bool show) { ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE); }
void Enable(HWND dialog, int id, bool enable) { EnableWindow(GetDlgItem(dialog, id), enable ? TRUE : FALSE); }

// The length is tested first, so Validate does not run on an EDID that was cleared or not read.
bool IsValid(MonitorEdid edid) { return edid.length != 0 && edid.Validate(); }

}  // namespace

// Chooses which of the two trees is shown and which buttons work for a mode. It leaves monitorMode
// as it is, so callers set or reset that member before they call.
void MonitorPage::ShowMonitorMode(int mode) {
  const size_t tab = static_cast<size_t>(currentTab);
  switch (mode) {
    case kMonitorCustom:
      // Deleting TVI_ROOT empties the whole tree, so a model shown by an earlier detection does
      // not stay on view in custom mode.
      SendMessageA(Item(kCurrentModelTree), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
      Show(Window(), kCurrentModelTree, true);
      Show(Window(), kModelTree, false);
      Enable(Window(), kHaveDisk, false);
      Enable(Window(), kDetectNow, false);
      break;
    case kMonitorDetected: {
      MonitorSelection found;
      // The search serves as a test that the standard list knows the pending id. The text shown
      // comes from the pending monitor, and when the id is not found the tree keeps what it held.
      if (found.FindByHardwareId(pendingMonitor[tab].vendorId, standardDatabase)) {
        PageMonShowSingleModel(Item(kCurrentModelTree), pendingMonitor[tab].driverDesc);
      }
      Show(Window(), kCurrentModelTree, true);
      Show(Window(), kModelTree, false);
      Enable(Window(), kHaveDisk, false);
      Enable(Window(), kDetectNow, true);
      break;
    }
    default:
      Show(Window(), kCurrentModelTree, false);
      Show(Window(), kModelTree, true);
      Enable(Window(), kHaveDisk, true);
      Enable(Window(), kDetectNow, false);
      break;
  }
  UpdateControlStates();
}

void MonitorPage::OnMonitorModeClicked() {
  const size_t tab = static_cast<size_t>(currentTab);
  const int old = monitorMode[tab];
  // UpdateData(true) overwrites monitorMode with the button now chosen, so the old mode has to be
  // read before it. Equal values mean a click on the button that was already set.
  UpdateData(true);
  const int chosen = monitorMode[tab];
  if (chosen == old) return;
  // The caret goes back to the first manufacturer. OnTreeSelChanged ignores an item that has
  // models below it, so this move does not choose a monitor.
  if (!standardDatabase.Manufacturers().empty()) {
    SendMessageA(ModelTree(), TVM_SELECTITEM, TVGN_CARET,
                 reinterpret_cast<LPARAM>(standardDatabase.Manufacturers().front().treeItem));
  }
  if (chosen == kMonitorDetected) {
    if (AutoDetect()) {
      ShowMonitorMode(kMonitorDetected);
      SetModified();
      return;
    }
    // After a failed detection both the member and the radio button go to by hand, whichever mode
    // was set before, so the page does not claim a detected monitor it does not have.
    monitorMode[tab] = kMonitorByHand;
    UpdateData(false);
    SetFocus(Item(kModeByHand));
    ShowMonitorMode(kMonitorByHand);
    // Coming from by hand, the mode is the same as before the click, so nothing is refitted or
    // marked as modified here. Coming from custom it is a real change and takes the steps below.
    if (old != kMonitorCustom) return;
  } else {
    // An EDID read earlier belongs to detection. Once it is cleared, neither the preview nor the
    // apply has one to write for a monitor chosen in another way.
    edid[tab].Clear();
    if (chosen == kMonitorCustom) {
      MessageBeep(MB_ICONWARNING);
      MessageBoxA(Window(), ResourceString(currentTab == 0 ? kCustomWarningFirst : kCustomWarningSecond).c_str(),
                  ResourceString(kCustomWarningCaption).c_str(), MB_ICONWARNING);
    }
    ShowMonitorMode(chosen);
  }
  // The order matters: PreviewModes rebuilds the mode lists for the pending monitor,
  // FitAfterChoice adjusts the selected mode to them, and FillRefreshCombo then lists the rates of
  // the selected size.
  PreviewModes(true);
  FitAfterChoice(true);
  FillRefreshCombo();
  UpdateData(false);
  SetModified();
}

void MonitorPage::OnDetectClicked() { AutoDetect(); }

// Reads the display's EDID, looks it up in the standard list and makes the match the pending
// monitor. It returns false after telling the user. If the lookup is what fails, UseStandardList
// may already have replaced a disk list and cleared the pending id.
bool MonitorPage::AutoDetect() {
  const size_t tab = static_cast<size_t>(currentTab);
  const auto fail = [&] {
    MessageBeep(MB_ICONERROR);
    MessageBoxA(Window(), ResourceString(kDetectFailedText).c_str(), ResourceString(kDetectFailedCaption).c_str(),
                MB_ICONERROR);
    return false;
  };
  if (!edid[tab].QueryDisplay(currentTab)) return fail();
  // The lookup needs the standard database open, and the selection below needs its items in the
  // tree. This call provides both, or returns early when that list is already active.
  UseStandardList();
  MonitorSelection identified;
  if (!PageMonIdentify(edid[tab], standardDatabase, identified)) return fail();
  pendingMonitor[tab] = identified;
  // With the applied id emptied, ApplyDisplay finds a difference even if the detected model is the
  // one already applied, and so writes it to the key again.
  appliedMonitor[tab].vendorId.clear();
  // While activeDatabase is null, OnTreeSelChanged returns at once. Without this the selection
  // would replace the identified monitor with one read from the tree and run a second preview.
  activeDatabase = nullptr;
  SendMessageA(ModelTree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(identified.treeItem));
  activeDatabase = &standardDatabase;
  ShowMonitorMode(kMonitorDetected);
  PreviewModes(true);
  FitAfterChoice(false);
  FillRefreshCombo();
  UpdateData(false);
  SetModified();
  return true;
}

// The monitor's EDID goes with a detected monitor whose model the user kept; any other choice drops it.
void MonitorPage::StoreDetectedEdid(int display, bool& monitorChanged, bool& listsStale, std::string& lastDetected) {
  const size_t j = static_cast<size_t>(display);
  PageRegKey key = PageRegKey::OpenOnConstruct(MonitorKeyPath(display).c_str());
  if (!IsValid(edid[j]) || monitorMode[j] != kMonitorDetected) {
    key.DeleteValue("EDID");
    listsStale = true;
    return;
  }
  const std::string id = edid[j].PnpId();
  listsStale = true;
  if (!pendingMonitor[j].MatchesHardwareId(id) && !pendingMonitor[j].MatchesHardwareId(kGenericMonitorId)) return;
  // The id is just collected here. KeepApplied writes it to the registry once the change has been
  // confirmed, so a rolled-back apply does not alter what is remembered.
  lastDetected = id;
  key.SetBinary("EDID", edid[j].data.data(), edid[j].length);
  monitorChanged = true;
}

// Writes one display's choices in the order model, EDID, mode flags, limits. A model that cannot
// be saved sets failed and ends the method early; undoing what was written is left to
// ApplyChanges, which holds the backups and receives the old limits.
void MonitorPage::ApplyDisplay(int display, bool& failed, bool& monitorChanged, bool& listsStale,
                               std::string& lastDetected, std::optional<VoxDisplayLimits>& limits) {
  const size_t j = static_cast<size_t>(display);
  const int mode = monitorMode[j];
  MonitorSelection& pending = pendingMonitor[j];
  const MonitorSelection& applied = appliedMonitor[j];
  const bool differs = pending.vendorId != applied.vendorId || pending.driverDesc != applied.driverDesc;
  // Each display is judged by its own records; a model from a disk list counts as new on the display shown.
  const bool unchanged = !differs && (activeDatabase == &standardDatabase || display != currentTab);
  // The model and EDID steps are skipped when the mode is the saved one and there is no new model.
  // Going from detected to custom with the same model is not skipped, because the EDID value then
  // has to be deleted.
  const bool skipModel = mode == savedMonitorMode[j] && (pending.vendorId.empty() || unchanged);

  const std::string path = MonitorKeyPath(display);
  if (!skipModel) {
    // An empty vendorId means that no model has been picked, so there is nothing to save, but the
    // EDID step below still runs.
    if (!pending.vendorId.empty() && differs) {
      if (!pending.SaveToRegistry(display)) {
        failed = true;
        return;
      }
      monitorChanged = true;
    }
    StoreDetectedEdid(display, monitorChanged, listsStale, lastDetected);
  }

  PageRegKey key = PageRegKey::OpenOnConstruct(path.c_str());
  DWORD disabled = 0;
  // An existing value is rewritten as 1 or 0. A missing one is added for custom mode only, so the
  // other modes do not create it, nor the key for its sake.
  if (key.GetDword("DisableSettings", disabled)) {
    key.SetDword("DisableSettings", mode == kMonitorCustom ? 1 : 0);
  } else if (mode == kMonitorCustom && key.Create(path.c_str()) != 0) {
    key.SetDword("DisableSettings", 1);
  }
  key.SetDword("Autodetect", mode == kMonitorDetected ? 1 : 0);
  if (savedMonitorMode[j] != mode) {
    listsStale = true;
    // The first write of a mode makes the lists stale but does not count as a changed monitor, so
    // by itself it does not make ConfirmModeChange have the settings read again.
    if (savedMonitorMode[j] != kMonitorKeysUnwritten) monitorChanged = true;
  }

  // The limits have to be read before the open ones are sent, since ApplyChanges sends this copy
  // back on failure. If they cannot be read, none are sent either.
  limits = PageMonReadLimits(display);
  if (limits) PageMonSendOpenLimits(display, *limits, mode != kMonitorDetected);
}

void MonitorPage::StoreGamma() {
  appliedGamma = gamma;
  PageRegKey key;
  if (key.Create(kAdjustmentKey) == 0) return;
  // The float's bit pattern is stored, not a rounded number: 1.0 becomes 0x3F800000. A reader has
  // to cast the bits back. The three colours share one value because the page has a single gamma.
  const DWORD bits = std::bit_cast<DWORD>(gamma);
  for (const char* name : {"DisplayGammaValueR", "DisplayGammaValueG", "DisplayGammaValueB"}) key.SetDword(name, bits);
}

// What was applied becomes what the page started from, and each display's detected monitor is remembered.
void MonitorPage::KeepApplied(int displays, const std::array<std::string, 2>& lastDetected) {
  const size_t tab = static_cast<size_t>(currentTab);
  ShowDescription(pendingMonitor[tab], monitorMode[tab]);
  InvalidateRect(Window(), nullptr, TRUE);
  PageRegKey settings = PageRegKey::OpenOnConstruct(kMonitorSelectKey);
  for (int display = 0; display < displays; ++display) {
    const size_t j = static_cast<size_t>(display);
    savedMonitorMode[j] = monitorMode[j];
    appliedMonitor[j] = pendingMonitor[j];
    // The id is empty when no EDID was written for the display in this apply. The name remembered
    // earlier then stays as it was.
    if (!lastDetected[j].empty()) {
      settings.SetString(LastDetectedName(AdapterState().monitorNumber[j]).c_str(), lastDetected[j].c_str());
    }
  }
}

// Runs the apply in stages: check access, copy the keys, write the modified displays, confirm,
// then keep or restore. The first failure stops the later stages, and both outcomes end in
// FinishApply.
void MonitorPage::ApplyChanges(bool& failed) {
  failed = false;
  const int displays = AdapterState().activeDisplayCount;
  bool restartNeeded = false, monitorChanged = false, listsStale = false;
  // These arrays, like the page's own per-display arrays, are indexed by display number, so
  // activeDisplayCount must not exceed 2.
  std::array<MonitorKeyBackup, 2> backups;
  std::array<std::optional<VoxDisplayLimits>, 2> limits;
  std::array<std::string, 2> lastDetected;

  const auto cannotWrite = [&] {
    MessageBoxA(Window(), ResourceString(kKeysText).c_str(), ResourceString(kKeysCaption).c_str(), MB_ICONWARNING);
    failed = true;
  };
  bool kept = false;
  if (!PageMonCanWriteDeviceKey()) {
    cannotWrite();
  } else {
    if (showGamma) StoreGamma();
    // The copies for the active displays are complete before the first write, so a failure on the
    // second display can still return the first one to its old key.
    for (int display = 0; display < displays && !failed; ++display) {
      // No monitor key is changed without a whole copy to return to.
      if (!backups[static_cast<size_t>(display)].Take(display)) cannotWrite();
    }
    for (int display = 0; display < displays && !failed; ++display) {
      const size_t j = static_cast<size_t>(display);
      if (modified[j]) ApplyDisplay(display, failed, monitorChanged, listsStale, lastDetected[j], limits[j]);
    }
    if (!failed) {
      kept = ConfirmWritten(displays, listsStale, monitorChanged, restartNeeded, backups);
      failed = !kept;
    }
  }

  if (kept) {
    KeepApplied(displays, lastDetected);
  } else {
    // The page keeps the user's choices and what it last applied; the keys and limits return to theirs.
    for (int display = 0; display < displays; ++display) {
      const size_t j = static_cast<size_t>(display);
      // Restore can meet a backup that ConfirmWritten has already restored, or one that was not
      // taken because an earlier step failed, so it has to accept both.
      backups[j].Restore();
      if (limits[j]) PageMonSendLimits(display, *limits[j]);
    }
  }
  for (MonitorKeyBackup& backup : backups) backup.Drop();
  FinishApply(failed, restartNeeded);
}

// The mode lists follow the new keys, and the user may still take the change back.
bool MonitorPage::ConfirmWritten(int displays, bool listsStale, bool monitorChanged, bool& restartNeeded,
                                 std::array<MonitorKeyBackup, 2>& backups) {
  // Once the lists are rebuilt from the written keys they no longer describe a preview, so the
  // flag is lowered and FinishApply does not build them again.
  if (listsStale) {
    RebuildModeLists();
    previewActive = false;
  }
  if (ConfirmModeChange(restartNeeded, monitorChanged, backups)) return true;
  // The keys go back before the lists are rebuilt; in the other order the lists would still follow
  // the refused monitor.
  for (int display = 0; display < displays; ++display) backups[static_cast<size_t>(display)].Restore();
  RebuildModeLists();
  return false;
}

void MonitorPage::FinishApply(bool failed, bool restartNeeded) {
  PageStoreDisplayState(AdapterState().deviceName.c_str());
  if (failed) {
    SetTimer(Window(), kModifiedTimer, kDeferMilliseconds, nullptr);
  } else {
    // The disk files are copied after a kept apply only, so a list the user merely looked at
    // leaves no files behind.
    InstallOemFiles();
    if (restartNeeded) SendMessageA(GetParent(Window()), PSM_RESTARTWINDOWS, 0, 0);
  }
  // If the flag is still set, the lists date from a preview of a pending monitor, and they are
  // built again from what the keys now hold.
  if (previewActive) RebuildModeLists();
}

// Returns false when the user cancels before the mode change or answers No after it. With no mode
// change pending there is no question, and a changed monitor just has its settings read again.
bool MonitorPage::ConfirmModeChange(bool& restartNeeded, bool monitorChanged,
                                    std::array<MonitorKeyBackup, 2>& backups) {
  if (modeState.HasChanged()) {
    if (MessageBoxA(Window(), ResourceString(kModeChangeText).c_str(), ResourceString(kModeChangeCaption).c_str(),
                    MB_ICONINFORMATION | MB_OKCANCEL) != IDOK) {
      return false;
    }
    // Windows announces a mode change to windows while the call is running, so the flag is up for
    // just that time and has to be lowered straight after it.
    ignoreDisplayChange = true;
    const LONG result = modeState.Apply(true);
    ignoreDisplayChange = false;
    if (result == DISP_CHANGE_RESTART) {
      // A mode that needs a restart is not on the screen yet, so the keep dialog is passed over
      // and FinishApply asks the property sheet for the restart.
      restartNeeded = true;
    } else if (result == DISP_CHANGE_SUCCESSFUL && PageMonRunKeepDialog(Window()) == IDNO) {
      // The old keys and lists have to be back before Apply(false) runs, so that the return to the
      // former mode happens under the former monitor's settings.
      for (int display = 0; display < AdapterState().activeDisplayCount; ++display) {
        backups[static_cast<size_t>(display)].Restore();
      }
      RebuildModeLists();
      previewActive = false;
      ignoreDisplayChange = true;
      modeState.Apply(false);
      ignoreDisplayChange = false;
      return false;
    }
    modeState.LoadCurrent();
    FillRefreshCombo();
    return true;
  }
  if (monitorChanged) {
    PageMonRereadSettings(2);
    DEVMODEA mode{};
    mode.dmSize = sizeof mode;
    EnumDisplaySettingsA(AdapterState().deviceName.c_str(), ENUM_CURRENT_SETTINGS, &mode);
  }
  return true;
}

}  // namespace zrv::page
