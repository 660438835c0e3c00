#include "service/frame_relabeller.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace service {
namespace {

using Bytes = std::vector<unsigned char>;

// One client frame: FIN set, masked unless told otherwise, with the shortest
// length form.
Bytes Frame(unsigned char opcode, std::size_t payload_size, bool masked = true) {
  Bytes frame{static_cast<unsigned char>(0x80 | opcode)};
  unsigned char mask_bit = masked ? 0x80 : 0x00;
  if (payload_size < 126) {
    frame.push_back(static_cast<unsigned char>(mask_bit | payload_size));
  } else if (payload_size < (1u << 16)) {
    frame.push_back(mask_bit | 126);
    for (int shift = 8; shift >= 0; shift -= 8) frame.push_back((payload_size >> shift) & 0xFF);
  } else {
    frame.push_back(mask_bit | 127);
    for (int shift = 56; shift >= 0; shift -= 8) frame.push_back((payload_size >> shift) & 0xFF);
  }
  if (masked) frame.insert(frame.end(), {0x01, 0x81, 0x01, 0x81});
  // The payload is made of text-opcode bytes, so that a scan that loses its
  // place rewrites one of them.
  frame.insert(frame.end(), payload_size, 0x81);
  return frame;
}

Bytes Join(const std::vector<Bytes>& frames) {
  Bytes all;
  for (const Bytes& frame : frames) all.insert(all.end(), frame.begin(), frame.end());
  return all;
}

// Feeds `stream` to a fresh relabeller in pieces of `piece` bytes.
Bytes RelabelInPieces(Bytes stream, std::size_t piece) {
  FrameRelabeller relabeller;
  for (std::size_t at = 0; at < stream.size(); at += piece) {
    relabeller.Relabel(stream.data() + at, std::min(piece, stream.size() - at));
  }
  return stream;
}

TEST(FrameRelabeller, RelabelsEveryTextFrameAndNothingElseHoweverTheBytesArrive) {
  const Bytes sent =
      Join({Frame(0x1, 0), Frame(0x1, 5), Frame(0x2, 3), Frame(0x9, 4), Frame(0x1, 300),
            Frame(0x0, 2), Frame(0x1, 70000), Frame(0x1, 1, false), Frame(0x8, 2)});
  const Bytes expected =
      Join({Frame(0x2, 0), Frame(0x2, 5), Frame(0x2, 3), Frame(0x9, 4), Frame(0x2, 300),
            Frame(0x0, 2), Frame(0x2, 70000), Frame(0x2, 1, false), Frame(0x8, 2)});
  for (std::size_t piece : {std::size_t{1}, std::size_t{2}, std::size_t{3}, std::size_t{7},
                            std::size_t{1024}, sent.size()}) {
    EXPECT_EQ(RelabelInPieces(sent, piece), expected) << "pieces of " << piece << " bytes";
  }
}

TEST(FrameRelabeller, KeepsTheFinAndReservedBits) {
  Bytes first_fragment{0x01, 0x80, 0x01, 0x02, 0x03, 0x04};  // FIN clear, empty payload
  Bytes reserved{0xC1, 0x00};                                // FIN and RSV1 set
  FrameRelabeller relabeller;
  relabeller.Relabel(first_fragment.data(), first_fragment.size());
  relabeller.Relabel(reserved.data(), reserved.size());
  EXPECT_EQ(first_fragment[0], 0x02);
  EXPECT_EQ(reserved[0], 0xC2);
}

}  // namespace
}  // namespace service
