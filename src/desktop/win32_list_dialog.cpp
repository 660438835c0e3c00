#include "desktop/win32_dialog_template.hpp"
#include "desktop/win32_dialogs.hpp"
#include "desktop/win32_text.hpp"

namespace desktop {
namespace {

constexpr WORD kPromptId = 100;
constexpr WORD kListId = 101;

// What the dialog procedure works with; handed over by WM_INITDIALOG.
struct ListDialog {
  const std::vector<std::string>* items;
  LRESULT chosen = LB_ERR;
  bool filled = true;
};

LRESULT Selection(HWND dialog) { return SendDlgItemMessageW(dialog, kListId, LB_GETCURSEL, 0, 0); }

void Init(HWND dialog, ListDialog* state) {
  SetWindowLongPtrW(dialog, DWLP_USER, reinterpret_cast<LONG_PTR>(state));
  for (const std::string& item : *state->items) {
    std::wstring text = Widen(item);
    LRESULT added = SendDlgItemMessageW(dialog, kListId, LB_ADDSTRING, 0,
                                        reinterpret_cast<LPARAM>(text.c_str()));
    if (added < 0) state->filled = false;
  }
  SendDlgItemMessageW(dialog, kListId, LB_SETCURSEL, static_cast<WPARAM>(-1), 0);
  EnableWindow(GetDlgItem(dialog, IDOK), FALSE);
  SetForegroundWindow(dialog);
  SetFocus(GetDlgItem(dialog, kListId));
  if (!state->filled) EndDialog(dialog, -2);
}

void Choose(HWND dialog, ListDialog* state) {
  LRESULT selected = Selection(dialog);
  if (selected == LB_ERR) return;  // OK is disabled without a selection
  state->chosen = selected;
  EndDialog(dialog, IDOK);
}

INT_PTR CALLBACK ListDialogProc(HWND dialog, UINT message, WPARAM wparam, LPARAM lparam) {
  auto* state = reinterpret_cast<ListDialog*>(GetWindowLongPtrW(dialog, DWLP_USER));
  switch (message) {
    case WM_INITDIALOG:
      Init(dialog, reinterpret_cast<ListDialog*>(lparam));
      return FALSE;  // the focus is set
    case WM_COMMAND:
      switch (LOWORD(wparam)) {
        case kListId:
          if (HIWORD(wparam) == LBN_SELCHANGE) {
            EnableWindow(GetDlgItem(dialog, IDOK), Selection(dialog) != LB_ERR);
          } else if (HIWORD(wparam) == LBN_DBLCLK) {
            Choose(dialog, state);
          }
          return TRUE;
        case IDOK:
          Choose(dialog, state);
          return TRUE;
        case IDCANCEL:  // the Cancel button, Esc and the close box
          EndDialog(dialog, IDCANCEL);
          return TRUE;
      }
      break;
  }
  return FALSE;
}

DialogTemplate ListTemplate(const std::string& title, const std::string& prompt) {
  DialogTemplate dialog(
      DS_MODALFRAME | DS_CENTER | DS_SETFOREGROUND | WS_POPUP | WS_CAPTION | WS_SYSMENU, 220, 168,
      Widen(title));
  using Kind = DialogTemplate::Kind;
  dialog.AddItem(Kind::kStatic, kPromptId, SS_LEFT, 7, 7, 206, 10, Widen(prompt));
  dialog.AddItem(Kind::kListBox, kListId,
                 LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER | WS_TABSTOP, 7, 20,
                 206, 120, L"");
  dialog.AddItem(Kind::kButton, IDOK, BS_DEFPUSHBUTTON | WS_TABSTOP, 109, 147, 50, 14, L"OK");
  dialog.AddItem(Kind::kButton, IDCANCEL, BS_PUSHBUTTON | WS_TABSTOP, 163, 147, 50, 14, L"Cancel");
  return dialog;
}

}  // namespace

Choice ShowListDialog(const std::string& title, const std::string& prompt,
                      const std::vector<std::string>& items) {
  DialogTemplate dialog = ListTemplate(title, prompt);
  ListDialog state{&items};
  INT_PTR result = DialogBoxIndirectParamW(GetModuleHandleW(nullptr), dialog.get(), nullptr,
                                           ListDialogProc, reinterpret_cast<LPARAM>(&state));
  if (result == -1) {
    return Choice{ChoiceOutcome::kFailed, "", SystemError("list dialog not shown", GetLastError())};
  }
  if (result == -2) {
    return Choice{ChoiceOutcome::kFailed, "", base::Error::Make("list dialog not filled")};
  }
  if (result != IDOK || state.chosen < 0 || static_cast<size_t>(state.chosen) >= items.size()) {
    return Choice{ChoiceOutcome::kCancelled, "", base::Error()};
  }
  return Choice{ChoiceOutcome::kChosen, items[state.chosen], base::Error()};
}

}  // namespace desktop
