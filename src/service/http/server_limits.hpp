#pragma once

#include <chrono>
#include <cstddef>

namespace service {

// How long a client may take over each part of an exchange (past one, the
// connection is closed and its memory freed), and how much work and memory
// the clients' jobs may hold at once.
struct ServerLimits {
  // A request's head, from the connection's opening (or, on a kept-alive
  // connection, from its first byte) to its end.
  std::chrono::milliseconds head{std::chrono::seconds(5)};
  // A request's body, from the end of its head to its last byte.
  std::chrono::milliseconds body{std::chrono::seconds(10)};
  // A reply, from its first byte written to its last taken by the client.
  std::chrono::milliseconds reply{std::chrono::seconds(30)};
  // How many jobs may wait to start at once; past it a new job is refused
  // (503) unless another client holds far more of them.
  std::size_t waiting_jobs = 256;
  // The bytes of replies held at once (written, not yet taken by their
  // clients) at which new jobs wait before they start.
  std::size_t reply_bytes = std::size_t{256} << 20;
};

}  // namespace service
