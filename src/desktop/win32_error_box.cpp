#include "desktop/win32_dialogs.hpp"
#include "desktop/win32_text.hpp"

namespace desktop {

base::Error ShowErrorMessageBox(const std::string& title, const std::string& text) {
  int pressed = MessageBoxW(nullptr, Widen(text).c_str(), Widen(title).c_str(),
                            MB_ICONERROR | MB_OK | MB_SETFOREGROUND | MB_TOPMOST);
  if (pressed == 0) return SystemError("error box not shown", GetLastError());
  return base::Error();
}

}  // namespace desktop
