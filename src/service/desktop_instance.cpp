#include "service/desktop_instance.hpp"

namespace service {

desktop::Desktop& Desktop() {
  // Never destroyed: print jobs may still notify while the process exits.
  static desktop::Desktop* const instance = desktop::MakeDesktop().release();
  return *instance;
}

}  // namespace service
