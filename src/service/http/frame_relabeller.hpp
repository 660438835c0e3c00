#pragma once

#include <cstddef>
#include <cstdint>

namespace service {

// Follows the frames a WebSocket client sends, byte by byte as they arrive, and
// relabels every text frame as a binary one. The WebSocket layer then checks no
// UTF-8, so a message is answered whatever bytes it holds.
class FrameRelabeller {
 public:
  // Looks at the next `size` bytes of the client's frame stream and rewrites the
  // opcode of each text frame that starts among them.
  void Relabel(unsigned char* data, std::size_t size);

 private:
  enum class Step { kOpcode, kLength, kExtendedLength, kMaskKey, kPayload };

  void StartPayload();

  Step step_ = Step::kOpcode;
  bool masked_ = false;
  std::size_t header_bytes_left_ = 0;
  std::uint64_t payload_left_ = 0;
};

}  // namespace service
