#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <iterator>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace service {

// Jobs waiting to start, taken in turn across their clients: each Pop takes the
// oldest job of the next client in the round, so that a client with many jobs
// waiting delays another client's job by at most one of its own. It holds at
// most `capacity` jobs; when full, the client with the most jobs waiting gives
// way to the others, with a job that may be refused. Not safe from several
// threads at once.
template <typename T>
class FairQueue {
 public:
  using Client = std::uint64_t;

  explicit FairQueue(std::size_t capacity) : capacity_(capacity) {}

  // Queues `item` as `client`'s newest job. When the queue is full, the newest
  // job Push queued for the client with the most jobs waiting is taken out to
  // make room, provided that client has at least two more waiting than
  // `client`; otherwise `item` is not queued. Returns the job left out, if any:
  // never one PushAlways queued.
  std::optional<T> Push(Client client, T item) { return Push(client, std::move(item), true); }

  // Queues `item` as `client`'s newest job even when the queue is full; it is
  // never taken out to make room.
  void PushAlways(Client client, T item) { Push(client, std::move(item), false); }

  // The next job in turn. The queue must not be empty.
  T Pop() {
    Client client = turn_.front();
    turn_.pop_front();
    auto found = by_client_.find(client);
    T item = std::move(found->second.front().item);
    found->second.pop_front();
    --size_;
    if (found->second.empty()) {
      by_client_.erase(found);
    } else {
      turn_.push_back(client);
    }
    return item;
  }

  // Takes every job out, in no particular order.
  std::vector<T> TakeAll() {
    std::vector<T> all;
    all.reserve(size_);
    for (auto& [client, jobs] : by_client_) {
      for (Entry& entry : jobs) all.push_back(std::move(entry.item));
    }
    by_client_.clear();
    turn_.clear();
    size_ = 0;
    return all;
  }

  bool empty() const { return size_ == 0; }
  std::size_t size() const { return size_; }

 private:
  struct Entry {
    T item;
    bool refusable;  // queued by Push: may be taken out to make room
  };

  std::optional<T> Push(Client client, T item, bool bounded) {
    std::optional<T> refused;
    if (bounded && size_ >= capacity_) {
      refused = MakeRoomFor(client);
      if (!refused) return item;
    }
    std::deque<Entry>& jobs = by_client_[client];
    if (jobs.empty()) turn_.push_back(client);
    jobs.push_back(Entry{std::move(item), bounded});
    ++size_;
    return refused;
  }

  std::size_t Waiting(Client client) const {
    auto found = by_client_.find(client);
    return found == by_client_.end() ? 0 : found->second.size();
  }

  // Takes out the newest refusable job of the client with the most waiting,
  // when that is at least two more than `client` has.
  std::optional<T> MakeRoomFor(Client client) {
    auto largest = by_client_.end();
    for (auto it = by_client_.begin(); it != by_client_.end(); ++it) {
      if (largest == by_client_.end() || it->second.size() > largest->second.size()) largest = it;
    }
    if (largest == by_client_.end() || largest->second.size() < Waiting(client) + 2) {
      return std::nullopt;
    }
    std::deque<Entry>& jobs = largest->second;
    auto newest = std::find_if(jobs.rbegin(), jobs.rend(),
                               [](const Entry& entry) { return entry.refusable; });
    if (newest == jobs.rend()) return std::nullopt;
    T item = std::move(newest->item);
    jobs.erase(std::next(newest).base());
    --size_;
    // The largest client keeps at least one job, so it stays in the round.
    return item;
  }

  const std::size_t capacity_;
  std::map<Client, std::deque<Entry>> by_client_;
  std::deque<Client> turn_;  // the clients with jobs waiting, the next in turn first
  std::size_t size_ = 0;
};

}  // namespace service
