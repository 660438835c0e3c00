#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "base/error.hpp"
#include "platform/socket_holders.hpp"
#include "platform/thread.hpp"
#include "service/handler.hpp"
#include "service/http/byte_budget.hpp"
#include "service/http/connection_table.hpp"
#include "service/http/job_pool.hpp"
#include "service/http/net.hpp"
#include "service/http/peer_check.hpp"
#include "service/http/server_limits.hpp"

namespace service {

class Listener;

// What every connection of one server shares: the I/O threads, each running a
// context of its own, the handler, the job pools (the render workers, for the
// work that uses a processor, and a fixed set for waiting on other programs), the
// table of open connections, the check of whose connections are served, and the
// listener. Sessions and exchanges keep it alive while they may
// still post to it.
class ServerCore : public std::enable_shared_from_this<ServerCore> {
 public:
  // `listening` (may be empty) is called with the port bound, once listening.
  // `render_workers` (at least 1 is used) run the jobs' steps; the waiting
  // workers come on top of them.
  ServerCore(std::string address, std::shared_ptr<Handler> handler,
             std::function<void(std::uint16_t port)> listening, ServerLimits limits,
             std::size_t render_workers);
  ~ServerCore();

  Handler& handler() const { return *handler_; }
  const ServerLimits& limits() const { return limits_; }
  JobPool& jobs() { return jobs_; }
  JobPool& waits() { return waits_; }
  // The bytes of the replies the connections hold, against limits().reply_bytes.
  ByteBudget& replies() { return replies_; }
  ConnectionTable& connections() { return connections_; }
  // Whose connections are served; used by the listener alone.
  PeerCheck& peers() { return peers_; }
  // Which process holds a client's socket, where the peer check found only
  // the socket.
  platform::SocketHolders& socket_holders() { return *socket_holders_; }
  // The I/O context for the next connection, taken in turn among all but the
  // listener's own.
  net::io_context& NextContext();

  // Runs `fn` on `executor` unless the server is being torn down; false then.
  template <typename Fn>
  bool Post(const IoExecutor& executor, Fn&& fn) {
    std::lock_guard lock(mutex_);
    if (stopping_) return false;
    net::post(executor, std::forward<Fn>(fn));
    return true;
  }

  base::Error ListenAndServe();
  void Close();
  // Stops accepting, lets each HTTP connection with a request in progress send
  // its reply, closing every connection once it waits between two requests,
  // and then Close; after `grace` at the latest. Blocks the calling thread
  // meanwhile.
  void Drain(std::chrono::milliseconds grace);
  // Close, then shuts every connection, WebSocket ones too, and waits for the
  // I/O threads to end.
  void Stop();

 private:
  base::Error StartThreads();
  void ListenerClosed();

  const std::string address_;
  const std::shared_ptr<Handler> handler_;
  const std::function<void(std::uint16_t port)> listening_;
  const ServerLimits limits_;

  std::mutex mutex_;
  std::condition_variable closed_changed_;
  bool serving_ = false;
  bool closed_ = false;
  bool listener_closed_ = false;
  bool stopping_ = false;

  // Destroyed in reverse: the contexts go first, while what their pending
  // handlers may touch still exists.
  PeerCheck peers_;
  const std::unique_ptr<platform::SocketHolders> socket_holders_;
  ConnectionTable connections_;
  ByteBudget replies_;
  JobPool jobs_;
  JobPool waits_;
  std::vector<std::unique_ptr<net::io_context>> contexts_;
  std::size_t next_context_ = 0;
  std::vector<net::executor_work_guard<IoExecutor>> work_;
  std::vector<platform::Thread> threads_;
  std::shared_ptr<Listener> listener_;
};

}  // namespace service
