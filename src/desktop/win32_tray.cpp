#include "desktop/win32_tray.hpp"

#include <shellapi.h>

#include <cwchar>

#include "base/log.hpp"
#include "desktop/win32_icon.hpp"
#include "desktop/win32_text.hpp"

namespace desktop {
namespace {

constexpr wchar_t kWindowClass[] = L"QuorvelTrayWindow";
constexpr UINT kIconId = 1;
constexpr UINT kIconMessage = WM_APP + 1;  // mouse events on the icon
constexpr UINT kRunMessage = WM_APP + 2;   // lparam: a std::function<void()> to call
constexpr UINT kFirstCommand = 1;          // menu command of entry 0

// The program's own icon (resource 1 of quorvel.rc), else the system's.
HICON DefaultIcon() {
  HICON icon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  return icon != nullptr ? icon : LoadIconW(nullptr, IDI_APPLICATION);
}

bool RegisterWindowClass(WNDPROC proc) {
  WNDCLASSEXW window_class = {};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = proc;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = kWindowClass;
  return RegisterClassExW(&window_class) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

template <size_t N>
void CopyText(wchar_t (&field)[N], const std::wstring& text) {
  std::wcsncpy(field, text.c_str(), N - 1);
  field[N - 1] = L'\0';
}

}  // namespace

Win32Tray::Win32Tray(std::function<void()> on_exit) : on_exit_(std::move(on_exit)) {}

Win32Tray::~Win32Tray() {
  if (HWND window = window_.load()) DestroyWindow(window);
  if (menu_ != nullptr) DestroyMenu(menu_);
  if (icon_ != nullptr) DestroyIcon(icon_);
}

base::Error Win32Tray::Create() {
  thread_ = GetCurrentThreadId();
  taskbar_created_ = RegisterWindowMessageW(L"TaskbarCreated");
  if (!RegisterWindowClass(WindowProc)) return SystemError("tray window class", GetLastError());
  menu_ = CreatePopupMenu();
  if (menu_ == nullptr) return SystemError("tray menu", GetLastError());
  // A hidden top-level window: unlike a message-only window it hears of Explorer
  // restarts and of the end of the session.
  window_ = CreateWindowExW(0, kWindowClass, L"Quorvel", WS_OVERLAPPED, 0, 0, 0, 0, nullptr,
                            nullptr, GetModuleHandleW(nullptr), this);
  if (window_.load() == nullptr) return SystemError("tray window", GetLastError());
  // Without a taskbar yet (early in a logon) the icon comes with TaskbarCreated.
  AddIcon();
  return base::Error();
}

void Win32Tray::RunLoop() {
  MSG message;
  while (GetMessageW(&message, nullptr, 0, 0) > 0) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
  RunExitOnce();
}

void Win32Tray::SetTooltip(const std::string& text) {
  OnTrayThread([&] {
    tooltip_ = Widen(text);
    NOTIFYICONDATAW data = IconData(NIF_TIP);
    Shell_NotifyIconW(NIM_MODIFY, &data);
  });
}

void Win32Tray::SetIcon(const std::string& icon_file) {
  OnTrayThread([&] {
    base::Result<HICON> icon = IconFromIconFile(icon_file);
    if (!icon.ok()) {
      base::Logf("failed to set tray icon: {}", icon.error().message());
      return;
    }
    HICON old = icon_;
    icon_ = icon.value();
    NOTIFYICONDATAW data = IconData(NIF_ICON);
    Shell_NotifyIconW(NIM_MODIFY, &data);
    if (old != nullptr) DestroyIcon(old);
  });
}

int Win32Tray::AddEntry(const std::string& title, const std::string&,
                        std::function<void()> on_click) {
  // Menus of the notification area have no tooltips of their own.
  int entry = -1;
  OnTrayThread([&] {
    entry = static_cast<int>(entries_.size());
    AppendMenuW(menu_, MF_STRING, kFirstCommand + entry, Widen(title).c_str());
    entries_.push_back(std::move(on_click));
  });
  return entry;
}

void Win32Tray::DisableEntry(int entry) {
  OnTrayThread([&] { EnableMenuItem(menu_, kFirstCommand + entry, MF_BYCOMMAND | MF_GRAYED); });
}

void Win32Tray::AddSeparator() {
  OnTrayThread([&] {
    AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr);
    entries_.push_back(nullptr);
  });
}

void Win32Tray::Quit() {
  if (HWND window = window_.load()) PostMessageW(window, WM_CLOSE, 0, 0);
}

base::Error Win32Tray::ShowBalloon(const std::string& title, const std::string& message) {
  bool shown = false;
  OnTrayThread([&] {
    NOTIFYICONDATAW data = IconData(NIF_INFO);
    CopyText(data.szInfoTitle, Widen(title));
    CopyText(data.szInfo, Widen(message));
    data.dwInfoFlags = NIIF_INFO;
    shown = Shell_NotifyIconW(NIM_MODIFY, &data);
  });
  if (!shown) return base::Error::Make("balloon notification not shown");
  return base::Error();
}

LRESULT CALLBACK Win32Tray::WindowProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* tray = reinterpret_cast<Win32Tray*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (tray == nullptr) return DefWindowProcW(window, message, wparam, lparam);
  return tray->Handle(window, message, wparam, lparam);
}

LRESULT Win32Tray::Handle(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == taskbar_created_ && taskbar_created_ != 0) {
    AddIcon();
    return 0;
  }
  switch (message) {
    case kIconMessage:
      if (LOWORD(lparam) == WM_LBUTTONUP || LOWORD(lparam) == WM_RBUTTONUP) ShowMenu();
      return 0;
    case kRunMessage:
      (*reinterpret_cast<const std::function<void()>*>(lparam))();
      return 0;
    case WM_ENDSESSION:
      if (wparam) RunExitOnce();  // the process ends soon after this returns
      return 0;
    case WM_CLOSE:
      DestroyWindow(window);
      return 0;
    case WM_DESTROY: {
      NOTIFYICONDATAW data = IconData(0);
      Shell_NotifyIconW(NIM_DELETE, &data);
      window_ = nullptr;
      PostQuitMessage(0);
      return 0;
    }
  }
  return DefWindowProcW(window, message, wparam, lparam);
}

void Win32Tray::OnTrayThread(const std::function<void()>& fn) {
  if (GetCurrentThreadId() == thread_) {
    fn();
  } else if (HWND window = window_.load()) {
    SendMessageW(window, kRunMessage, 0, reinterpret_cast<LPARAM>(&fn));
  }
}

NOTIFYICONDATAW Win32Tray::IconData(UINT flags) const {
  NOTIFYICONDATAW data = {};
  data.cbSize = sizeof(data);
  data.hWnd = window_;
  data.uID = kIconId;
  data.uFlags = flags;
  data.uCallbackMessage = kIconMessage;
  data.hIcon = icon_ != nullptr ? icon_ : DefaultIcon();
  CopyText(data.szTip, tooltip_);
  return data;
}

void Win32Tray::AddIcon() {
  NOTIFYICONDATAW data = IconData(NIF_MESSAGE | NIF_ICON | NIF_TIP);
  Shell_NotifyIconW(NIM_ADD, &data);
}

void Win32Tray::ShowMenu() {
  POINT at;
  GetCursorPos(&at);
  // The menu closes when the user clicks elsewhere only if our window is in
  // front while it is open.
  SetForegroundWindow(window_);
  UINT align = GetSystemMetrics(SM_MENUDROPALIGNMENT) != 0 ? TPM_RIGHTALIGN : TPM_LEFTALIGN;
  int command = TrackPopupMenu(
      menu_, align | TPM_BOTTOMALIGN | TPM_RIGHTBUTTON | TPM_RETURNCMD | TPM_NONOTIFY, at.x, at.y,
      0, window_, nullptr);
  PostMessageW(window_, WM_NULL, 0, 0);
  if (command < static_cast<int>(kFirstCommand)) return;
  size_t entry = static_cast<size_t>(command) - kFirstCommand;
  if (entry < entries_.size() && entries_[entry]) entries_[entry]();
}

void Win32Tray::RunExitOnce() {
  if (exited_) return;
  exited_ = true;
  if (on_exit_) on_exit_();
}

}  // namespace desktop
