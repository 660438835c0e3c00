#include "desktop/desktop.hpp"

namespace desktop {

std::unique_ptr<Desktop> MakeDesktop() { return MakeHeadlessDesktop(); }

}  // namespace desktop
