#pragma once

#include <glib-object.h>

#include <type_traits>
#include <utility>

namespace desktop {

// Connects the C++ callable `fn` to `signal` of `instance`. `Args` are the signal's
// parameters as its C handler receives them, the instance first, without the
// trailing user data. `fn` lives as long as the connection.
template <typename... Args, typename Fn>
gulong ConnectSignal(gpointer instance, const char* signal, Fn fn) {
  using Result = std::invoke_result_t<Fn&, Args...>;
  Result (*handler)(Args..., gpointer) = [](Args... args, gpointer data) -> Result {
    return (*static_cast<Fn*>(data))(args...);
  };
  return g_signal_connect_data(
      instance, signal, G_CALLBACK(handler), new Fn(std::move(fn)),
      [](gpointer data, GClosure*) { delete static_cast<Fn*>(data); }, GConnectFlags(0));
}

}  // namespace desktop
