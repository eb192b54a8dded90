// zrvpmon's page: which monitor hangs on each of the adapter's displays, detected from its EDID, chosen from the
// monitor INF files or with its limits off; the modes it allows, the second display's refresh rate and the gamma.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <pagekit.h>

#include <array>
#include <string>
#include <vector>

#include "controlpanel/monitor/inf_database.h"
#include "controlpanel/monitor/mode_state.h"
#include "controlpanel/monitor/monitor_keys.h"
#include "controlpanel/shared/banner.h"

namespace zrv::page {

// The page's controls and its resource-library strings.
namespace monitor_ids {
enum : int {
  kTemplate = 129,
  kGammaTrackBar = 49,
  kGammaGroup = 62,
  kGammaText = 63,
  kDescription = 1000,
  kModelTree = 1002,
  kModeDetected = 1003,
  kCurrentModelTree = 1004,
  kDetectNow = 1005,
  kStandardList = 1006,
  kHaveDisk = 1008,
  kDisplayTabs = 1009,
  kFirstRefreshCell = 1011,
  kFirstSizeCell = 1028,
  kTableFrame = 1045,
  kFirstLabel = 1046,
  kLastLabel = 1050,
  kModeByHand = 1051,
  kHelpOnly1 = 1052,
  kHelpOnly2 = 1053,
  kModeCustom = 1054,
  kRefreshLabel = 1055,
  kRefreshCombo = 1056,
  kGammaReset = 1057,
  kWideTableFrame = 1058,
  kKeepTemplate = 161,
  kDetectTemplate = 162,
  kHighResTemplate = 138,
  kHighResSwitch = 1059,
  kHighResKeep = 1060,
  kHighResDontAsk = 1061,
  kModelBitmap = 133,
  kManufacturerBitmap = 134,
};
enum : UINT {
  kPlaceholderItem = 3,
  kModeChangeCaption = 4,
  kModeChangeText = 5,
  kNoInfCaption = 6,
  kNoInfText = 7,
  kDetectFailedCaption = 8,
  kDetectFailedText = 9,
  kKeysCaption = 10,
  kKeysText = 11,
  kDetectTitle = 12,
  kNoMonitor = 14,
  kHelpName = 15,
  kCustomWarningFirst = 16,
  kCustomWarningCaption = 17,
  kCustomWarningSecond = 18,
  kFirstTab = 19,
  kSecondTab = 20,
};
inline constexpr int kTableRows = 17;
}  // namespace monitor_ids

// Monitor modes of a display.
enum : int { kMonitorCustom = 0, kMonitorByHand = 1, kMonitorDetected = 2 };
// savedMonitorMode's mark for a display whose keys the next apply must write.
inline constexpr int kMonitorKeysUnwritten = 100;

class MonitorPage : public pagekit::PropertyPage {
 public:
  MonitorPage();

  virtual void OnGammaReset();
  virtual void OnMonitorModeClicked();
  virtual void UseStandardList();
  virtual void OnDetectClicked();
  virtual void HaveDisk();

  // What tests of the page's rules look at.
  std::array<int, 4> monitorMode{};
  std::array<int, 4> savedMonitorMode{};
  float appliedGamma = 1.0f;
  float gamma = 1.0f;
  MonitorModeState modeState;
  std::array<MonitorSelection, 4> appliedMonitor;
  std::array<MonitorSelection, 4> pendingMonitor;
  std::array<MonitorEdid, 4> edid;
  int currentTab = 0;
  bool previewActive = false;

 protected:
  void DoDataExchange(pagekit::DataExchange& exchange) override;
  BOOL OnInitDialog() override;
  BOOL OnSetActive() override;
  BOOL OnKillActive() override;
  BOOL OnApply() override;
  void OnReset() override;
  bool OnCommand(WORD id, WORD code, HWND control) override;
  bool OnNotify(const NMHDR& header, LRESULT& result) override;
  INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled) override;

 private:
  // Start and messages.
  void ReadOptions();
  void ReadMonitorModes();
  void ReadGamma();
  void CreateGammaTrackBar();
  void GiveTreesTheirImages();
  void OnTimer(UINT_PTR timer);
  void OnTabChanged();
  void OnDisplayChange();
  void OnPaint();
  void OnDestroy();
  void ShowContextHelp(HWND window, POINT point);
  int HitTest(POINT screenPoint) const;
  void SetModified();
  void UpdateControlStates();
  void ShowDescription(const MonitorSelection& selection, int mode);
  void SelectModelQuietly(const std::string& hardwareId);
  HWND ModelTree() const { return Item(monitor_ids::kModelTree); }

  // The INF database and Have Disk.
  void ReadMonitorFileSettings();
  void InstallOemFiles();

  // Mode lists, preview and gamma.
  void RebuildModeLists();
  void WritePendingMonitor(int group);
  std::vector<MonitorModeEntry> TableRows(int group);
  void ShowTable(const std::vector<MonitorModeEntry>& rows);
  void PreviewModes(bool requery);
  void FillRefreshCombo();
  void OnRefreshChanged();
  void OnTreeSelChanged(const NMTREEVIEWA& change);
  bool SetGamma(float value);
  void OnGammaScroll();
  void FitAfterChoice(bool fit);

  // Apply, detection and monitor modes.
  void ShowMonitorMode(int mode);
  bool AutoDetect();
  void ApplyChanges(bool& failed);
  bool ConfirmModeChange(bool& restartNeeded, bool monitorChanged, std::array<MonitorKeyBackup, 2>& backups);
  void ApplyDisplay(int display, bool& failed, bool& monitorChanged, bool& listsStale, std::string& lastDetected,
                    std::optional<VoxDisplayLimits>& limits);
  void StoreDetectedEdid(int display, bool& monitorChanged, bool& listsStale, std::string& lastDetected);
  void StoreGamma();
  // What follows an apply that worked or failed: the stored display state, the OEM files, a restart.
  void FinishApply(bool failed, bool restartNeeded);
  bool ConfirmWritten(int displays, bool listsStale, bool monitorChanged, bool& restartNeeded,
                      std::array<MonitorKeyBackup, 2>& backups);
  void KeepApplied(int displays, const std::array<std::string, 2>& lastDetected);
  bool DesktopSpanned() const;
  void LoadMonitorOf(int display);
  void ShowDisplayTabs(int displays);
  bool OpenDiskFiles(const std::string& chosen);

  std::string helpFilePath;
  std::string monitorFilePath;
  HWND gammaSlider = nullptr;
  HIMAGELIST treeImages = nullptr;  // Manufacturer and model, shared by both trees.
  MonitorInfDatabase* activeDatabase = nullptr;
  MonitorInfDatabase standardDatabase;
  MonitorInfDatabase haveDiskDatabase;
  int lastOem = -1;
  bool applyPending = false;
  bool showGamma = false;
  bool showCustom = true;
  bool showHaveDisk = true;
  bool ignoreDisplayChange = false;
  std::array<bool, 4> modified{};
  bool handled = false;
  std::vector<std::string> haveDiskFiles;
  PageBanner banner;
};

// The gamma ramp of 256 entries {red, green, blue, 0}.
std::array<std::array<uint8_t, 4>, 256> PageMonBuildGammaRamp(float gamma);

// The pair of displays that the high-resolution monitor takes: the first display's index and key path; the second's
// index, whose key path is the adapter state's.
struct PageMonHighResPair {
  int first = -1;
  int second = -1;
  std::string firstKeyPath;
};
PageMonHighResPair& PageMonDetectHighResPair();

// The confirmation after a mode change: IDYES when kept, IDNO when rejected or left unanswered for 15 seconds.
INT_PTR PageMonRunKeepDialog(HWND parent);
INT_PTR PageMonRunDetectDialog();
INT_PTR PageMonRunHighResDialog();

}  // namespace zrv::page
