// The display control panel: a property sheet for one display device, with a page for each page library that the
// installation lists as an extension of the panel, and the platform's own test page when none is listed.
//
// An extension is the key SYSTEM\Panels\Display\Extensions\NAME, whose "Library" names the module and whose "ClassId"
// the class of its shell extension, as {XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}.
#pragma once

#include <windows.h>

#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

namespace sim {

inline constexpr const char* kPanelExtensions = R"(SYSTEM\Panels\Display\Extensions)";
// The module that holds the platform's own test page, which the panel shows when no extension is listed.
inline constexpr const char* kTestPageLibrary = "panel_test_page";

struct PanelExtension {
  std::string name;
  std::string library;
  CLSID classId;
};

std::optional<CLSID> ParseClassId(std::string_view text);
// The extensions that the installation lists, in the order of their names.
std::vector<PanelExtension> PanelExtensions();

// Makes a data object that holds the device's name as wide text under the "Display Device" format. Its count starts
// at 1.
IDataObject* NewDisplayDeviceData(const std::string& deviceName);

struct PanelPage {
  std::string extension;  // The extension that added it.
  HWND window;            // Null until it has been shown.
};

class DisplayPanel {
 public:
  // Opens the sheet for the device, such as \\.\DISPLAY1, without waiting for it to close. Every extension is
  // loaded, initialised with the device and asked for its pages, as the system's panel does.
  explicit DisplayPanel(const std::string& deviceName);
  DisplayPanel(const DisplayPanel&) = delete;
  DisplayPanel& operator=(const DisplayPanel&) = delete;
  ~DisplayPanel();

  HWND Sheet() const { return sheet_; }
  // The extensions whose pages were added, one entry for each page.
  const std::vector<std::string>& PageOwners() const { return owners_; }
  // Turns to the page that the extension added (or to the page of that title) and answers its window.
  HWND ShowPage(const std::string& name);
  // Errors met while loading the extensions, one line each.
  const std::vector<std::string>& Problems() const { return problems_; }

 private:
  void AddExtension(const PanelExtension& extension, IDataObject* data);

  std::string deviceName_;
  HWND sheet_ = nullptr;
  std::vector<HPROPSHEETPAGE> pages_;
  std::vector<std::string> owners_;
  std::vector<std::string> problems_;
};

}  // namespace sim
