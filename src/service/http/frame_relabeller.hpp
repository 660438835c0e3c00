#pragma once

#include <cstddef>
#include <cstdint>

namespace service {

// Follows the frames a WebSocket client sends, byte by byte as they arrive, and
// rewrites two things before the WebSocket layer reads them:
// - every text frame becomes a binary one, so that no UTF-8 is checked and a
//   message is answered whatever bytes it holds;
// - a close frame whose status code no endpoint may send (5000 and above, which
//   the WebSocket layer would echo) gets code 0 instead, which the layer refuses
//   with a protocol-error close, as for every other such code.
class FrameRelabeller {
 public:
  // Looks at `size` bytes of the client's frame stream and rewrites what it must.
  // Returns how many of them are settled, from the start; the rest (the first
  // byte of a close code whose second byte has not come yet) must be given again
  // at the start of the next call, followed by what arrives next.
  std::size_t Relabel(unsigned char* data, std::size_t size);

 private:
  enum class Step { kOpcode, kLength, kExtendedLength, kMaskKey, kPayload };

  void StartPayload();
  // At the first payload byte of a close frame with `size` bytes in view from
  // there: checks the code once both of its bytes are in; false when one is
  // still missing.
  bool CheckCloseCode(unsigned char* code, std::size_t size);

  Step step_ = Step::kOpcode;
  bool masked_ = false;
  bool close_frame_ = false;
  std::size_t header_bytes_left_ = 0;
  std::uint64_t payload_left_ = 0;
  std::uint64_t payload_seen_ = 0;
  unsigned char mask_key_[4] = {0, 0, 0, 0};
};

}  // namespace service
