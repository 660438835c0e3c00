#include "service/http/server_core.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <chrono>
#include <exception>
#include <thread>
#include <utility>

#include "platform/connection_owner.hpp"
#include "platform/limits.hpp"
#include "platform/thread.hpp"
#include "service/http/listener.hpp"

namespace service {
namespace {

// Connections need no more I/O threads than this: a workstation's browser keeps
// a handful of connections to the service.
constexpr std::size_t kMaxIoThreads = 4;
// How long the job pool waits, idle, before giving a burst's memory back.
constexpr auto kIdleBeforeRelease = std::chrono::seconds(1);
// Workers that wait on other programs (printer listings, print programs) and
// use no processor meanwhile: as many as a workstation's pages may keep waiting
// at once, whatever the number of processors.
constexpr std::size_t kWaitingWorkers = 16;

std::size_t IoThreads() {
  return std::clamp<std::size_t>(platform::UsableProcessors(), 1, kMaxIoThreads);
}

// How many connections may be open at once where the system sets no open-file
// limit (Windows): far more than a workstation's pages open, few enough that
// the memory they may hold stays bounded.
constexpr std::size_t kFixedCapacity = 2048;

// How many connections may be open at once: the open-file limit, less what the
// rest of the process needs meanwhile (the log, the listener, the I/O threads'
// own descriptors, and the files and pipes of the jobs running at once).
std::size_t ConnectionCapacity(std::size_t workers) {
  std::optional<std::size_t> limit = platform::OpenFileLimit();
  if (!limit) return kFixedCapacity;
  std::size_t reserve = std::max(*limit / 8, 32 + 4 * workers);
  return *limit > 2 * reserve ? *limit - reserve : std::max<std::size_t>(*limit / 2, 1);
}

// How often Drain looks whether the connections are done.
constexpr auto kDrainPoll = std::chrono::milliseconds(20);

}  // namespace

ServerCore::ServerCore(std::string address, std::shared_ptr<Handler> handler,
                       std::function<void(std::uint16_t port)> listening, ServerLimits limits,
                       std::size_t render_workers)
    : address_(std::move(address)),
      handler_(std::move(handler)),
      listening_(std::move(listening)),
      limits_(limits),
      peers_(platform::SystemConnectionOwners()),
      socket_holders_(platform::SystemSocketHolders()),
      connections_(ConnectionCapacity(std::max<std::size_t>(render_workers, 1) + kWaitingWorkers)),
      replies_(limits.reply_bytes),
      jobs_(
          std::max<std::size_t>(render_workers, 1), kIdleBeforeRelease, platform::ReleaseFreeMemory,
          {.max_waiting = limits.waiting_jobs, .may_start = [this] { return !replies_.Spent(); }}),
      waits_(kWaitingWorkers, kIdleBeforeRelease, nullptr) {
  replies_.OnRoom([this] { jobs_.Wake(); });
  // The listener has a context and thread of its own, the first, which serves
  // no connection: what it allocates for each connection it accepts (the socket
  // state the I/O library keeps for reuse among them) then lies packed together,
  // not spread between the connections' buffers, whose memory, once freed, it
  // would keep from going back to the system.
  for (std::size_t i = 0; i < 1 + IoThreads(); ++i) {
    contexts_.push_back(std::make_unique<net::io_context>(1));
  }
  listener_ = std::make_shared<Listener>(*this, *contexts_.front());
}

ServerCore::~ServerCore() = default;

net::io_context& ServerCore::NextContext() {
  net::io_context& context = *contexts_[1 + next_context_];
  next_context_ = (next_context_ + 1) % (contexts_.size() - 1);
  return context;
}

base::Error ServerCore::ListenAndServe() {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return base::Error();
    if (serving_) return base::Error::Make("http: server already serving");
    serving_ = true;
  }
  if (base::Error error = listener_->Listen(address_)) return error;
  if (base::Error error = StartThreads()) return error;
  if (listening_) listening_(listener_->Port());
  listener_->Run();
  // Serving ends once the listener is really closed, so that nothing connects
  // after ListenAndServe has returned.
  std::unique_lock lock(mutex_);
  closed_changed_.wait(lock, [this] { return closed_ && listener_closed_; });
  return base::Error();
}

base::Error ServerCore::StartThreads() {
  for (auto& context : contexts_) work_.emplace_back(context->get_executor());
  for (auto& context : contexts_) {
    base::Result<platform::Thread> thread = platform::StartThread([&io = *context] {
      for (;;) {
        try {
          io.run();
          return;
        } catch (const std::exception&) {
          // A handler threw past its own guard; the others go on.
        }
      }
    });
    if (!thread.ok()) {
      return base::Error::Make(
          fmt::format("cannot start server threads: {}", thread.error().message()));
    }
    threads_.push_back(std::move(thread).value());
  }
  return base::Error();
}

void ServerCore::Close() {
  {
    std::lock_guard lock(mutex_);
    // Closed already, from another thread or by the tray and a signal both.
    if (closed_) return;
    closed_ = true;
  }
  closed_changed_.notify_all();
  listener_->Close([this] { ListenerClosed(); });
  for (auto& connection : connections_.CloseToHttp()) connection->Shut();
}

void ServerCore::Drain(std::chrono::milliseconds grace) {
  {
    std::lock_guard lock(mutex_);
    if (closed_) return;
  }
  listener_->Close([this] { ListenerClosed(); });
  const auto deadline = std::chrono::steady_clock::now() + grace;
  // A connection goes once it waits for a next request; one whose request is
  // in progress declines and is asked again after its reply.
  for (;;) {
    std::vector<std::shared_ptr<Connection>> open = connections_.OpenHttp();
    if (open.empty() || std::chrono::steady_clock::now() >= deadline) break;
    for (const std::shared_ptr<Connection>& connection : open) connection->Evict();
    open.clear();
    std::this_thread::sleep_for(kDrainPoll);
  }
  Close();
}

void ServerCore::ListenerClosed() {
  std::lock_guard lock(mutex_);
  listener_closed_ = true;
  closed_changed_.notify_all();
}

void ServerCore::Stop() {
  Close();
  for (auto& connection : connections_.CloseToAll()) connection->Shut();
  jobs_.Stop();
  waits_.Stop();
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  work_.clear();
  for (platform::Thread& thread : threads_) thread.Join();
}

}  // namespace service
