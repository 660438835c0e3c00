#pragma once

#include <windows.h>

#include <utility>

namespace platform {

// Owns a Win32 kernel handle (file, pipe, process, thread, job) and closes it
// when destroyed. Both nullptr and INVALID_HANDLE_VALUE mean "no handle", as
// Win32 calls return one or the other on failure. Move-only.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : handle_(handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : handle_(other.Release()) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    Reset(other.Release());
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { Reset(); }

  HANDLE Get() const { return handle_; }
  bool Valid() const { return handle_ != nullptr && handle_ != INVALID_HANDLE_VALUE; }

  // Gives the handle up without closing it.
  HANDLE Release() { return std::exchange(handle_, nullptr); }

  // Closes the handle held, if any, and holds `handle` instead.
  void Reset(HANDLE handle = nullptr) {
    if (Valid()) ::CloseHandle(handle_);
    handle_ = handle;
  }

  // For a Win32 call that returns a handle through a pointer: closes the handle
  // held, then lets the call store the new one here.
  HANDLE* Put() {
    Reset();
    return &handle_;
  }

 private:
  HANDLE handle_ = nullptr;
};

}  // namespace platform
