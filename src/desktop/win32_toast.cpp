#include "desktop/win32_toast.hpp"

#include <windows.h>
// After windows.h:
#include <inspectable.h>
#include <roapi.h>
#include <winstring.h>

#include <algorithm>
#include <iterator>
#include <string_view>

#include "desktop/win32_text.hpp"

namespace desktop {
namespace {

// The WinRT interfaces a toast needs, declared here in their vtable order after
// IInspectable; only the methods used are named, the rest of each vtable follows
// them and is never called.
namespace winrt {

struct IXmlDocument : IInspectable {};
struct IToastNotification : IInspectable {};

struct IXmlDocumentIO : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE LoadXml(HSTRING xml) = 0;
};

struct IToastNotificationFactory : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotification(IXmlDocument* content,
                                                            IToastNotification** toast) = 0;
};

struct IToastNotifier : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE Show(IToastNotification* toast) = 0;
};

struct IToastNotificationManagerStatics : IInspectable {
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifier(IToastNotifier** notifier) = 0;
  virtual HRESULT STDMETHODCALLTYPE CreateToastNotifierWithId(HSTRING app_id,
                                                              IToastNotifier** notifier) = 0;
};

constexpr IID kXmlDocument = {
    0xF7F3A506, 0x1E87, 0x42D6, {0xBC, 0xFB, 0xB8, 0xC8, 0x09, 0xFA, 0x54, 0x94}};
constexpr IID kXmlDocumentIO = {
    0x6CD0E74E, 0xEE65, 0x4489, {0x9E, 0xBF, 0xCA, 0x43, 0xE8, 0x7B, 0xA6, 0x37}};
constexpr IID kToastNotificationFactory = {
    0x04124B20, 0x82C6, 0x4229, {0xB1, 0x09, 0xFD, 0x9E, 0xD4, 0x66, 0x2B, 0x53}};
constexpr IID kToastNotificationManagerStatics = {
    0x50AC103F, 0xD235, 0x4598, {0xBB, 0xEF, 0x98, 0xFE, 0x4D, 0x1A, 0x3A, 0xD4}};

constexpr wchar_t kXmlDocumentClass[] = L"Windows.Data.Xml.Dom.XmlDocument";
constexpr wchar_t kToastNotificationClass[] = L"Windows.UI.Notifications.ToastNotification";
constexpr wchar_t kToastNotificationManagerClass[] =
    L"Windows.UI.Notifications.ToastNotificationManager";

}  // namespace winrt

// The WinRT entry points, looked up at run time so that the program also starts
// where they do not exist.
struct Runtime {
  HRESULT(WINAPI* initialize)(RO_INIT_TYPE) = nullptr;
  void(WINAPI* uninitialize)() = nullptr;
  HRESULT(WINAPI* activate_instance)(HSTRING, IInspectable**) = nullptr;
  HRESULT(WINAPI* get_activation_factory)(HSTRING, REFIID, void**) = nullptr;
  HRESULT(WINAPI* create_string)(LPCWSTR, UINT32, HSTRING*) = nullptr;
  HRESULT(WINAPI* delete_string)(HSTRING) = nullptr;

  bool complete() const {
    return initialize && uninitialize && activate_instance && get_activation_factory &&
           create_string && delete_string;
  }
};

template <typename Fn>
void Lookup(HMODULE module, const char* name, Fn* fn) {
  *fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

const Runtime& TheRuntime() {
  static const Runtime runtime = [] {
    Runtime r;
    HMODULE combase = LoadLibraryW(L"combase.dll");
    if (combase == nullptr) return r;
    Lookup(combase, "RoInitialize", &r.initialize);
    Lookup(combase, "RoUninitialize", &r.uninitialize);
    Lookup(combase, "RoActivateInstance", &r.activate_instance);
    Lookup(combase, "RoGetActivationFactory", &r.get_activation_factory);
    Lookup(combase, "WindowsCreateString", &r.create_string);
    Lookup(combase, "WindowsDeleteString", &r.delete_string);
    return r;
  }();
  return runtime;
}

// An owned HSTRING.
class HString {
 public:
  HString(const Runtime& runtime, const std::wstring& text) : runtime_(runtime) {
    result_ = runtime.create_string(text.c_str(), static_cast<UINT32>(text.size()), &string_);
  }
  ~HString() {
    if (string_ != nullptr) runtime_.delete_string(string_);
  }
  HString(const HString&) = delete;
  HString& operator=(const HString&) = delete;

  HRESULT result() const { return result_; }
  HSTRING get() const { return string_; }

 private:
  const Runtime& runtime_;
  HSTRING string_ = nullptr;
  HRESULT result_;
};

// An owned interface pointer.
template <typename T>
class Ref {
 public:
  Ref() = default;
  ~Ref() {
    if (p_ != nullptr) p_->Release();
  }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;

  T* operator->() const { return p_; }
  T* get() const { return p_; }
  T** out() { return &p_; }
  void** out_void() { return reinterpret_cast<void**>(&p_); }

 private:
  T* p_ = nullptr;
};

// WinRT for the calling thread while it lives (a thread already in COM keeps its
// apartment).
class Apartment {
 public:
  explicit Apartment(const Runtime& runtime) : runtime_(runtime) {
    result_ = runtime.initialize(RO_INIT_MULTITHREADED);
  }
  ~Apartment() {
    if (SUCCEEDED(result_)) runtime_.uninitialize();
  }
  Apartment(const Apartment&) = delete;
  Apartment& operator=(const Apartment&) = delete;

  bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }
  HRESULT result() const { return result_; }

 private:
  const Runtime& runtime_;
  HRESULT result_;
};

std::wstring XmlEscaped(const std::wstring& text) {
  struct Entity {
    wchar_t character;
    std::wstring_view name;
  };
  static constexpr Entity kEntities[] = {
      {L'&', L"&amp;"}, {L'<', L"&lt;"}, {L'>', L"&gt;"}, {L'"', L"&quot;"}, {L'\'', L"&apos;"}};
  std::wstring escaped;
  for (wchar_t c : text) {
    const Entity* entity = std::find_if(std::begin(kEntities), std::end(kEntities),
                                        [c](const Entity& e) { return e.character == c; });
    if (entity != std::end(kEntities)) {
      escaped += entity->name;
    } else {
      escaped += c;
    }
  }
  return escaped;
}

std::wstring ToastXml(const std::string& title, const std::string& message) {
  return L"<toast><visual><binding template=\"ToastGeneric\"><text>" + XmlEscaped(Widen(title)) +
         L"</text><text>" + XmlEscaped(Widen(message)) + L"</text></binding></visual></toast>";
}

// Windows shows toasts of a program without a Start-menu entry only when its
// AppUserModelID is known; this makes it known for the current user.
void RegisterAppId(const std::wstring& app) {
  std::wstring key = L"Software\\Classes\\AppUserModelId\\" + app;
  HKEY handle = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, key.c_str(), 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &handle, nullptr) != ERROR_SUCCESS) {
    return;
  }
  RegSetValueExW(handle, L"DisplayName", 0, REG_SZ, reinterpret_cast<const BYTE*>(app.c_str()),
                 static_cast<DWORD>((app.size() + 1) * sizeof(wchar_t)));
  RegCloseKey(handle);
}

base::Error Failed(const char* step, HRESULT result) {
  return SystemError(std::string("toast notification failed: ") + step, static_cast<DWORD>(result));
}

base::Error LoadToastXml(const Runtime& rt, const std::string& title, const std::string& message,
                         Ref<winrt::IXmlDocument>* document) {
  HString xml_class(rt, winrt::kXmlDocumentClass);
  if (FAILED(xml_class.result())) return Failed("class name", xml_class.result());
  Ref<IInspectable> instance;
  HRESULT hr = rt.activate_instance(xml_class.get(), instance.out());
  if (FAILED(hr)) return Failed("xml document", hr);
  Ref<winrt::IXmlDocumentIO> loader;
  hr = instance->QueryInterface(winrt::kXmlDocumentIO, loader.out_void());
  if (FAILED(hr)) return Failed("xml loader", hr);
  HString xml(rt, ToastXml(title, message));
  if (FAILED(xml.result())) return Failed("xml text", xml.result());
  hr = loader->LoadXml(xml.get());
  if (FAILED(hr)) return Failed("xml content", hr);
  hr = instance->QueryInterface(winrt::kXmlDocument, document->out_void());
  if (FAILED(hr)) return Failed("xml document", hr);
  return base::Error();
}

base::Error MakeToast(const Runtime& rt, winrt::IXmlDocument* content,
                      Ref<winrt::IToastNotification>* toast) {
  HString toast_class(rt, winrt::kToastNotificationClass);
  if (FAILED(toast_class.result())) return Failed("class name", toast_class.result());
  Ref<winrt::IToastNotificationFactory> factory;
  HRESULT hr = rt.get_activation_factory(toast_class.get(), winrt::kToastNotificationFactory,
                                         factory.out_void());
  if (FAILED(hr)) return Failed("toast factory", hr);
  hr = factory->CreateToastNotification(content, toast->out());
  if (FAILED(hr)) return Failed("toast", hr);
  return base::Error();
}

base::Error ShowAs(const Runtime& rt, const std::wstring& app, winrt::IToastNotification* toast) {
  HString manager_class(rt, winrt::kToastNotificationManagerClass);
  if (FAILED(manager_class.result())) return Failed("class name", manager_class.result());
  Ref<winrt::IToastNotificationManagerStatics> manager;
  HRESULT hr = rt.get_activation_factory(
      manager_class.get(), winrt::kToastNotificationManagerStatics, manager.out_void());
  if (FAILED(hr)) return Failed("notification manager", hr);
  HString app_id(rt, app);
  if (FAILED(app_id.result())) return Failed("application id", app_id.result());
  Ref<winrt::IToastNotifier> notifier;
  hr = manager->CreateToastNotifierWithId(app_id.get(), notifier.out());
  if (FAILED(hr)) return Failed("notifier", hr);
  hr = notifier->Show(toast);
  if (FAILED(hr)) return Failed("show", hr);
  return base::Error();
}

}  // namespace

base::Error ShowToast(const std::string& app, const std::string& title,
                      const std::string& message) {
  const Runtime& rt = TheRuntime();
  if (!rt.complete()) return base::Error::Make("toast notifications not available on this system");
  Apartment apartment(rt);
  if (!apartment.usable()) return Failed("apartment", apartment.result());

  std::wstring app_id = Widen(app);
  static const bool registered = (RegisterAppId(app_id), true);
  (void)registered;

  Ref<winrt::IXmlDocument> content;
  if (base::Error error = LoadToastXml(rt, title, message, &content)) return error;
  Ref<winrt::IToastNotification> toast;
  if (base::Error error = MakeToast(rt, content.get(), &toast)) return error;
  return ShowAs(rt, app_id, toast.get());
}

}  // namespace desktop
