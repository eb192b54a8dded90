// The monitor page's table of the modes a monitor allows, its preview of a monitor not yet applied, the second
// display's refresh rate and the display gamma.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "controlpanel/monitor/monitor_page.h"
#include "controlpanel/shared/adapter_state.h"
#include "controlpanel/shared/page_window.h"
#include "controlpanel/shared/registry.h"

namespace zrv::page {
namespace {

using namespace monitor_ids;

constexpr size_t kRowsBeforeWideFrame = 11;
constexpr int kFrameInset = 2;

void Show(HWND dialog, int id, bool show) { ShowWindow(GetDlgItem(dialog, id), show ? SW_SHOW : SW_HIDE); }

}  // namespace

std::array<std::array<uint8_t, 4>, 256> PageMonBuildGammaRamp(float gamma) {
  std::array<std::array<uint8_t, 4>, 256> ramp{};
  for (size_t i = 0; i < ramp.size(); ++i) {
    const double value = 255.0 * std::pow(static_cast<double>(i) / 255.0, 1.0 / static_cast<double>(gamma));
    const auto level = static_cast<uint8_t>(std::clamp(std::floor(value + 0.5), 0.0, 255.0));
    ramp[i] = {level, level, level, 0};
  }
  return ramp;
}

void MonitorPage::RebuildModeLists() {
  for (int group = 0; group < AdapterState().activeDisplayCount; ++group) modeState.BuildModeList(group);
}

// This looks at the mode in currentMode, not at the one selected on the page, so a choice not yet
// applied does not alter the answer.
bool MonitorPage::DesktopSpanned() const {
  return ClassifyDesktop(modeState.currentMode.dmPelsWidth, modeState.currentMode.dmPelsHeight) != DesktopSpan::kNone;
}

// The pending monitor, written to the display's key as an apply would write it, for the mode lists to follow.
void MonitorPage::WritePendingMonitor(int group) {
  const size_t tab = static_cast<size_t>(group);
  const int mode = monitorMode[tab];
  PageRegKey key;
  // This branch overwrites the model, the EDID and the flag in the real key, so the caller must
  // hold a backup, as PreviewModes does. Custom mode sets just its own flag and leaves the stored
  // model alone.
  if (mode != kMonitorCustom) {
    pendingMonitor[tab].SaveToRegistry(group);
    key.Open(MonitorKeyPath(group).c_str(), KEY_ALL_ACCESS);
    if (edid[tab].length != 0 && (pendingMonitor[tab].MatchesHardwareId(edid[tab].PnpId()) ||
                                  pendingMonitor[tab].MatchesHardwareId(kGenericMonitorId))) {
      // At most 256 bytes go into the key, which is two EDID blocks of 128 bytes.
      key.SetBinary("EDID", edid[tab].data.data(), std::min<uint32_t>(edid[tab].length, 256));
    }
    key.SetDword("Autodetect", mode == kMonitorDetected ? 1 : 0);
  } else if (key.Create(MonitorKeyPath(group).c_str()) != 0) {
    key.SetDword("DisableSettings", 1);
  }
}

// One row for each size, with its highest rate.
std::vector<MonitorModeEntry> MonitorPage::TableRows(int group) {
  std::vector<MonitorModeEntry> rows;
  MonitorModeEntry entry;
  // Modes of 1024x768 at 60, 85 and 75 Hz become one row showing 85 Hz. Rows keep the order in
  // which their sizes first appear.
  for (size_t k = 0; modeState.GetMode(group, k, entry); ++k) {
    const auto row = std::ranges::find_if(
        rows, [&](const MonitorModeEntry& each) { return each.width == entry.width && each.height == entry.height; });
    if (row != rows.end()) {
      row->refresh = std::max(row->refresh, entry.refresh);
      continue;
    }
    rows.push_back(entry);
    // A full table ends the walk: later modes raise no row's rate either.
    if (rows.size() == kTableRows) break;
  }
  return rows;
}

void MonitorPage::ShowTable(const std::vector<MonitorModeEntry>& rows) {
  // The cell ids run on from the first one, so a row number is also an offset. TableRows stops at
  // kTableRows, which keeps these offsets inside the table.
  for (size_t row = 0; row < rows.size(); ++row) {
    char text[32];
    std::snprintf(text, sizeof text, "%ux%u", rows[row].width, rows[row].height);
    SetDlgItemTextA(Window(), kFirstSizeCell + static_cast<int>(row), text);
    std::snprintf(text, sizeof text, "%uHz", rows[row].refresh);
    SetDlgItemTextA(Window(), kFirstRefreshCell + static_cast<int>(row), text);
  }
  // The wide frame needs at least 12 rows and a hidden refresh label. Exactly one of the two
  // frames is shown.
  const bool wide = rows.size() > kRowsBeforeWideFrame && !IsWindowVisible(Item(kRefreshLabel));
  Show(Window(), kWideTableFrame, wide);
  Show(Window(), kTableFrame, !wide);
}

// With requery set, the pending monitor is written to the key for a moment, the mode lists are
// built from it, and the key and limits are put back before the table is drawn. Without it, the
// table shows the lists as they are.
void MonitorPage::PreviewModes(bool requery) {
  const int group = currentTab;
  // The cells are emptied first, so a shorter list leaves no old rows behind, and the early return
  // below leaves an empty table instead of a wrong one.
  for (int row = 0; row < kTableRows; ++row) {
    SetDlgItemTextA(Window(), kFirstSizeCell + row, "");
    SetDlgItemTextA(Window(), kFirstRefreshCell + row, "");
  }
  const auto invalidateTable = [&] {
    RECT frame = ItemRectInClient(Window(), kTableFrame);
    // The rectangle is drawn in by 2 pixels on each side, so the cells are repainted without
    // erasing the frame's border.
    InflateRect(&frame, -kFrameInset, -kFrameInset);
    InvalidateRect(Window(), &frame, TRUE);
  };

  std::optional<VoxDisplayLimits> limits;
  MonitorKeyBackup backup;
  if (requery) {
    // The limits have to be read before the open ones replace them, because this copy is what is
    // sent back at the end.
    limits = PageMonReadLimits(group);
    // Nothing of the key is changed unless it can be put back whole.
    if (!PageMonCanWriteDeviceKey() || !backup.Take(group)) {
      invalidateTable();
      return;
    }
    // The flag stays set after the key is restored, since the mode lists still describe the
    // pending monitor. ConfirmWritten or FinishApply rebuilds them later.
    previewActive = true;
    WritePendingMonitor(group);
    if (limits) PageMonSendOpenLimits(group, *limits, monitorMode[static_cast<size_t>(group)] != kMonitorDetected);
    RebuildModeLists();
  }
  const std::vector<MonitorModeEntry> rows = TableRows(group);
  if (requery) {
    // The lists are already built and the rows taken, so the key can go back at once. The copy is
    // dropped after the restore, not before it.
    backup.Restore();
    backup.Drop();
    if (limits) PageMonSendLimits(group, *limits);
  }
  ShowTable(rows);
  invalidateTable();
}

void MonitorPage::FillRefreshCombo() {
  const HWND combo = Item(kRefreshCombo);
  // If the selected size has no rate in the list, StepDown chooses another mode and the search
  // starts over. The loop ends when a rate is found or StepDown can go no further, and in that
  // case the combo stays empty.
  while (true) {
    SendMessageA(combo, CB_RESETCONTENT, 0, 0);
    const bool first = currentTab == 0;
    const uint32_t width = first ? modeState.selectedMode.dmPelsWidth : modeState.secondSelected.width;
    const uint32_t height = first ? modeState.selectedMode.dmPelsHeight : modeState.secondSelected.height;
    const uint32_t rate = first ? modeState.selectedMode.dmDisplayFrequency : modeState.secondSelected.refresh;
    int added = 0, chosen = 0;
    MonitorModeEntry entry;
    for (size_t k = 0; modeState.GetMode(currentTab, k, entry); ++k) {
      if (entry.width != width || entry.height != height) continue;
      char text[16];
      std::snprintf(text, sizeof text, "%u Hz", entry.refresh);
      const auto position = SendMessageA(combo, CB_ADDSTRING, 0, reinterpret_cast<LPARAM>(text));
      // The rate is kept as item data, so OnRefreshChanged gets the number without parsing the
      // text. If the selected rate is not offered, chosen stays 0 and the first entry is selected.
      SendMessageA(combo, CB_SETITEMDATA, static_cast<WPARAM>(position), entry.refresh);
      if (entry.refresh == rate) chosen = static_cast<int>(position);
      ++added;
    }
    if (added != 0) {
      SendMessageA(combo, CB_SETCURSEL, static_cast<WPARAM>(chosen), 0);
      return;
    }
    if (!modeState.StepDown()) {
      SendMessageA(combo, CB_SETCURSEL, 0, 0);
      return;
    }
  }
}

void MonitorPage::OnRefreshChanged() {
  const HWND combo = Item(kRefreshCombo);
  int position = -1;
  pagekit::DataExchange(Window(), true).ComboIndex(kRefreshCombo, position);
  if (position < 0) return;
  const auto rate = static_cast<uint32_t>(SendMessageA(combo, CB_GETITEMDATA, static_cast<WPARAM>(position), 0));
  // The reference lets both tabs share the code below: writing to chosen changes the selected mode
  // itself. The cast works because DWORD and uint32_t are both 32-bit unsigned types on Windows.
  uint32_t& chosen = currentTab == 0 ? reinterpret_cast<uint32_t&>(modeState.selectedMode.dmDisplayFrequency)
                                     : modeState.secondSelected.refresh;
  if (chosen == rate) return;
  chosen = rate;
  SetModified();
}

void MonitorPage::FitAfterChoice(bool fit) {
  if (fit) modeState.FitSelection(&monitorMode[0], true);
  // The second tab leaves the first display's rate alone unless the desktop spans both displays,
  // in which case one mode serves the two of them.
  if (currentTab == 0 || DesktopSpanned()) {
    modeState.selectedMode.dmDisplayFrequency =
        modeState.BestRefresh(modeState.selectedMode, monitorMode[static_cast<size_t>(currentTab)] != 0);
  }
}

void MonitorPage::OnTreeSelChanged(const NMTREEVIEWA& change) {
  const HTREEITEM item = change.itemNew.hItem;
  if (activeDatabase == nullptr || item == nullptr) return;
  // An item with children is a manufacturer, not a model, so selecting it changes nothing.
  if (SendMessageA(ModelTree(), TVM_GETNEXTITEM, TVGN_CHILD, reinterpret_cast<LPARAM>(item)) != 0) return;
  const size_t tab = static_cast<size_t>(currentTab);
  pendingMonitor[tab].FromTreeItem(item, *activeDatabase);
  // A model from a disk list counts as a change even when its id and description equal the applied
  // ones, because its files may be different.
  if (pendingMonitor[tab].vendorId != appliedMonitor[tab].vendorId ||
      pendingMonitor[tab].driverDesc != appliedMonitor[tab].driverDesc || activeDatabase != &standardDatabase) {
    SetModified();
  }
  PreviewModes(true);
  FitAfterChoice(true);
  FillRefreshCombo();
  UpdateData(false);
}

// Sends the ramp straight to the adapter, so the screen changes before anything is applied. It
// stores nothing, and returns false if no device context can be made or the packet is refused.
bool MonitorPage::SetGamma(float value) {
  const HDC dc = CreateDCA(nullptr, AdapterState().deviceName.c_str(), nullptr, nullptr);
  if (dc == nullptr) return false;
  VoxGammaRecord8 record{};
  record.size = sizeof record;
  const auto ramp = PageMonBuildGammaRamp(value);
  for (size_t i = 0; i < ramp.size(); ++i) record.ramp[i] = {ramp[i][0], ramp[i][1], ramp[i][2], 0};
  const int status = PageSendPacket(dc, VOX_ESC_SET_CONTROLLER_GAMMA, 0, sizeof record, &record, 0, nullptr);
  DeleteDC(dc);
  return status == kPacketOk;
}

void MonitorPage::OnGammaScroll() {
  int position = 0;
  pagekit::DataExchange(Window(), true).Slider(kGammaTrackBar, position);
  // The slider counts hundredths: position 220 gives a gamma of 2.2, while position 10 would give
  // 0.1 and is raised to 0.3.
  gamma = std::clamp(static_cast<float>(position) * 0.01f, 0.3f, 4.0f);
  UpdateData(false);
  SetGamma(gamma);
  SetModified();
}

void MonitorPage::OnGammaReset() {
  // The exact comparison also works after a scroll, since slider position 100 times 0.01f rounds
  // to exactly 1.0f.
  if (gamma == 1.0f) return;
  gamma = 1.0f;
  // Position 100 is gamma 1.0 on the slider's scale, so the thumb agrees with the value set above.
  SendMessageA(gammaSlider, TBM_SETPOS, TRUE, 100);
  UpdateData(false);
  SetGamma(gamma);
  SetModified();
}

}  // namespace zrv::page
