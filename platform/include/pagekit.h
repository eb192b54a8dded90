// A small class library for property pages, linked into each page library: a page object that owns its sheet page's
// description and its dialog procedure, moves values between its members and its controls, and an application object
// that a library makes once and that holds the module whose resources the pages use. Include <windows.h> first.
#pragma once

#include <windows.h>

#include <commctrl.h>

#include <string>

namespace pagekit {

// Moves values one way: from the controls into the members when saving, otherwise back. A value that does not fit
// fails the exchange and leaves the member as it was.
class DataExchange {
 public:
  DataExchange(HWND dialog, bool saving) : dialog_(dialog), saving_(saving) {}

  bool Saving() const { return saving_; }
  bool Failed() const { return failed_; }

  void Text(int id, std::string& value, size_t longest = 0);
  // BST_CHECKED or BST_UNCHECKED.
  void Check(int id, int& value);
  // Which of the group's radio buttons, from `firstId` on through the next `count`, is checked; -1 for none.
  void Radio(int firstId, int count, int& index);
  // The chosen item of a combo box or list box, -1 for none.
  void ComboIndex(int id, int& index);
  void Slider(int id, int& position);

 private:
  HWND Control(int id);

  HWND dialog_;
  bool saving_;
  bool failed_ = false;
};

class PropertyPage {
 public:
  // The template is taken from the application's resource module when the sheet page is made.
  explicit PropertyPage(UINT templateId);
  PropertyPage(const PropertyPage&) = delete;
  PropertyPage& operator=(const PropertyPage&) = delete;
  virtual ~PropertyPage();

  // The description that CreatePropertySheetPageA takes; a library may add flags and an icon to it.
  PROPSHEETPAGEA& Description() { return description_; }
  HWND Window() const { return window_; }
  HWND Item(int id) const { return GetDlgItem(window_, id); }

  // Moves all values; false when one does not fit, after which the controls keep what they show.
  bool UpdateData(bool saving);
  // Tells the sheet to enable Apply, or that this page has nothing left to apply.
  void SetModified(bool changed = true);

 protected:
  virtual void DoDataExchange(DataExchange&) {}
  // Each answers what the sheet or dialog manager expects; the defaults move the values as the class library does.
  virtual BOOL OnInitDialog();
  virtual BOOL OnSetActive() { return TRUE; }
  virtual BOOL OnKillActive() { return UpdateData(true); }
  virtual BOOL OnApply() { return TRUE; }
  virtual void OnReset() {}
  // Answer true when the message was handled.
  virtual bool OnCommand(WORD id, WORD code, HWND control);
  virtual bool OnNotify(const NMHDR& header, LRESULT& result);
  // Every other message; set `handled` to answer it with the result.
  virtual INT_PTR OnMessage(UINT message, WPARAM wParam, LPARAM lParam, bool& handled);

 private:
  static INT_PTR Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
  INT_PTR Dispatch(UINT message, WPARAM wParam, LPARAM lParam);

  PROPSHEETPAGEA description_{};
  HWND window_ = nullptr;
};

// One for each library, made when it is loaded.
class Application {
 public:
  Application();
  virtual ~Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;

  static Application* Current();

  virtual BOOL InitInstance() { return TRUE; }
  virtual int ExitInstance() { return 0; }

  // The module whose dialogs, strings and bitmaps the pages use: the library itself until another is set.
  HINSTANCE ResourceInstance() const { return resources_; }
  void SetResourceInstance(HINSTANCE resources) { resources_ = resources; }
  HINSTANCE Instance() const { return instance_; }
  void SetInstance(HINSTANCE instance);

 private:
  HINSTANCE instance_ = nullptr;
  HINSTANCE resources_ = nullptr;
};

}  // namespace pagekit
