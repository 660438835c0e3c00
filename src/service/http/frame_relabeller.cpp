#include "service/http/frame_relabeller.hpp"

#include <algorithm>

namespace service {
namespace {

constexpr unsigned char kOpcodeMask = 0x0F;
constexpr unsigned char kTextOpcode = 0x1;
constexpr unsigned char kBinaryOpcode = 0x2;
constexpr unsigned char kCloseOpcode = 0x8;
constexpr unsigned char kMaskBit = 0x80;
constexpr unsigned char kLengthMask = 0x7F;
constexpr std::size_t kMaskKeyBytes = 4;
// Codes from here on are reserved for no use at all.
constexpr unsigned kFirstUnusableCode = 5000;

}  // namespace

std::size_t FrameRelabeller::Relabel(unsigned char* data, std::size_t size) {
  std::size_t i = 0;
  while (i < size) {
    unsigned char byte = data[i];
    switch (step_) {
      case Step::kOpcode:
        close_frame_ = (byte & kOpcodeMask) == kCloseOpcode;
        if ((byte & kOpcodeMask) == kTextOpcode) {
          data[i] = static_cast<unsigned char>((byte & ~kOpcodeMask) | kBinaryOpcode);
        }
        step_ = Step::kLength;
        ++i;
        break;
      case Step::kLength: {
        masked_ = (byte & kMaskBit) != 0;
        unsigned char length = byte & kLengthMask;
        payload_left_ = 0;
        ++i;
        if (length == 126 || length == 127) {
          header_bytes_left_ = length == 126 ? 2 : 8;
          step_ = Step::kExtendedLength;
        } else {
          payload_left_ = length;
          StartPayload();
        }
        break;
      }
      case Step::kExtendedLength:
        payload_left_ = (payload_left_ << 8) | byte;
        ++i;
        if (--header_bytes_left_ == 0) StartPayload();
        break;
      case Step::kMaskKey:
        mask_key_[kMaskKeyBytes - header_bytes_left_] = byte;
        ++i;
        if (--header_bytes_left_ == 0) {
          step_ = payload_left_ == 0 ? Step::kOpcode : Step::kPayload;
        }
        break;
      case Step::kPayload: {
        if (close_frame_ && payload_seen_ == 0 && !CheckCloseCode(data + i, size - i)) {
          return i;
        }
        std::uint64_t skip = std::min<std::uint64_t>(payload_left_, size - i);
        payload_left_ -= skip;
        payload_seen_ += skip;
        i += static_cast<std::size_t>(skip);
        if (payload_left_ == 0) step_ = Step::kOpcode;
        break;
      }
    }
  }
  return size;
}

void FrameRelabeller::StartPayload() {
  payload_seen_ = 0;
  if (masked_) {
    header_bytes_left_ = kMaskKeyBytes;
    step_ = Step::kMaskKey;
  } else {
    mask_key_[0] = mask_key_[1] = 0;
    step_ = payload_left_ == 0 ? Step::kOpcode : Step::kPayload;
  }
}

bool FrameRelabeller::CheckCloseCode(unsigned char* code, std::size_t size) {
  // A one-byte payload has no code to check; the WebSocket layer refuses it.
  if (payload_left_ < 2) return true;
  if (size < 2) return false;
  unsigned value = unsigned(code[0] ^ mask_key_[0]) << 8 | unsigned(code[1] ^ mask_key_[1]);
  if (value >= kFirstUnusableCode) {
    code[0] = mask_key_[0];
    code[1] = mask_key_[1];
  }
  return true;
}

}  // namespace service
