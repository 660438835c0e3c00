#include "platform/socket_holders.hpp"

namespace platform {
namespace {

// The TCP table names each connection's process; nothing is left to look for.
class NoSocketHolders : public SocketHolders {
 public:
  std::optional<std::uint32_t> Holder(std::uint64_t) override { return std::nullopt; }
};

}  // namespace

std::unique_ptr<SocketHolders> SystemSocketHolders() { return std::make_unique<NoSocketHolders>(); }

}  // namespace platform
