#pragma once

#include <windows.h>

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "desktop/desktop.hpp"

namespace desktop {

// A notification-area icon owned by a hidden window of the thread that creates
// it; its menu opens on a left or a right click. TrayControl calls from other
// threads are sent to that thread and waited for.
class Win32Tray : public TrayControl {
 public:
  explicit Win32Tray(std::function<void()> on_exit);
  ~Win32Tray() override;
  Win32Tray(const Win32Tray&) = delete;
  Win32Tray& operator=(const Win32Tray&) = delete;

  // Makes the window and adds the icon (again whenever Explorer restarts).
  base::Error Create();
  // Handles messages until Quit() or the end of the session, then runs the exit
  // action.
  void RunLoop();

  void SetTooltip(const std::string& text) override;
  void SetIcon(const std::string& icon_file) override;
  int AddEntry(const std::string& title, const std::string& tooltip,
               std::function<void()> on_click) override;
  void DisableEntry(int entry) override;
  void AddSeparator() override;
  void Quit() override;

  // A balloon notification from the icon; any thread.
  base::Error ShowBalloon(const std::string& title, const std::string& message);

  // For tests: the hidden window and the menu.
  HWND window() const { return window_; }
  HMENU menu() const { return menu_; }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  LRESULT Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam);
  void OnTrayThread(const std::function<void()>& fn);
  NOTIFYICONDATAW IconData(UINT flags) const;
  void AddIcon();
  void ShowMenu();
  void RunExitOnce();

  std::function<void()> on_exit_;
  bool exited_ = false;
  std::atomic<HWND> window_{nullptr};  // read by other threads to reach this one
  HMENU menu_ = nullptr;
  HICON icon_ = nullptr;  // ours, from SetIcon; else the program's own icon
  std::wstring tooltip_;
  std::vector<std::function<void()>> entries_;  // click actions; none for separators
  DWORD thread_ = 0;
  UINT taskbar_created_ = 0;
};

}  // namespace desktop
