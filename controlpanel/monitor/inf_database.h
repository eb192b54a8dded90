// The manufacturers and models of monitor INF files, as the model tree shows them.
#pragma once

#include <windows.h>

#include <commctrl.h>
#include <setupapi.h>
#include <winuser_feedback.h>

#include <list>
#include <string>

namespace zrv::page {

struct MonitorInfModel {
  std::string description;
  std::string installSection;
  std::string hardwareId;
  HTREEITEM treeItem = nullptr;
};

struct MonitorInfManufacturer {
  std::string name;
  std::string modelsSection;
  HTREEITEM treeItem = nullptr;
  std::list<MonitorInfModel> models;

  bool LoadModels(HINF inf);
  void FillTree(HWND tree);
  MonitorInfModel* FindModelByItem(HTREEITEM item);
  MonitorInfModel* FindModelByHardwareId(std::string_view id);
};

class MonitorInfDatabase {
 public:
  MonitorInfDatabase() = default;
  MonitorInfDatabase(const MonitorInfDatabase&) = delete;
  MonitorInfDatabase& operator=(const MonitorInfDatabase&) = delete;
  ~MonitorInfDatabase() { Close(); }

  // Opens the INF with its OEM copies path-stem.0 to path-stem.lastOem appended (none for a negative lastOem).
  bool Open(const std::string& path, int lastOem);
  bool AppendInf(const std::string& path);
  void Close();
  bool LoadManufacturers();
  bool FillTree(HWND tree);
  MonitorInfManufacturer* FindManufacturer(std::string_view name);

  // The open handle; a database that was closed is opened again as it was.
  HINF Handle();
  bool IsOpen() const { return inf_ != nullptr; }
  const std::string& Path() const { return path_; }
  std::list<MonitorInfManufacturer>& Manufacturers() { return manufacturers_; }

 private:
  std::string path_;
  int lastOem_ = -1;
  HINF inf_ = nullptr;
  std::list<MonitorInfManufacturer> manufacturers_;
};

// A copy's number is its file name's extension, which a short name holds in three digits; a larger stored number is
// read as this one, so that a corrupt value cannot send the database through billions of names.
inline constexpr int kLastOemCopy = 999;

// The standard monitor INF that the settings name, and the number of its last OEM copy: -1 when there is none.
struct StandardMonitorInf {
  std::string path;
  int lastOem = -1;
};
StandardMonitorInf ReadStandardMonitorInf();

// Shows one model as the only item of a tree.
void PageMonShowSingleModel(HWND tree, const std::string& description);

}  // namespace zrv::page
