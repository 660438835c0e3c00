#include "service/http/byte_budget.hpp"

#include <utility>

namespace service {

ByteBudget::Share::Share(Share&& other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), bytes_(std::exchange(other.bytes_, 0)) {}

ByteBudget::Share& ByteBudget::Share::operator=(Share&& other) noexcept {
  if (this != &other) {
    Reset();
    budget_ = std::exchange(other.budget_, nullptr);
    bytes_ = std::exchange(other.bytes_, 0);
  }
  return *this;
}

void ByteBudget::Share::Reset() {
  if (budget_) std::exchange(budget_, nullptr)->Give(std::exchange(bytes_, 0));
}

ByteBudget::Share ByteBudget::Take(std::size_t bytes) {
  std::lock_guard lock(mutex_);
  held_ += bytes;
  return Share(this, bytes);
}

bool ByteBudget::Spent() const {
  std::lock_guard lock(mutex_);
  return held_ >= limit_;
}

std::size_t ByteBudget::held() const {
  std::lock_guard lock(mutex_);
  return held_;
}

void ByteBudget::Give(std::size_t bytes) {
  bool room = false;
  {
    std::lock_guard lock(mutex_);
    room = held_ >= limit_ && held_ - bytes < limit_;
    held_ -= bytes;
  }
  if (room && room_) room_();
}

}  // namespace service
