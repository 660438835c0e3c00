#include "service/http/frame_relabeller.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

namespace service {
namespace {

using Bytes = std::vector<unsigned char>;

const unsigned char kMask[4] = {0x01, 0x81, 0x01, 0x81};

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
  if (masked) {
    for (unsigned char byte : kMask) frame.push_back(byte);
  }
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

// Feeds `stream` to a fresh relabeller in pieces of `piece` bytes, each after
// what it held back of the piece before, as the WebSocket transport does.
Bytes RelabelInPieces(Bytes stream, std::size_t piece) {
  FrameRelabeller relabeller;
  std::size_t settled = 0;
  for (std::size_t end = 0; end < stream.size();) {
    end = std::min(end + piece, stream.size());
    settled += relabeller.Relabel(stream.data() + settled, end - settled);
  }
  EXPECT_EQ(settled, stream.size()) << "bytes left unsettled";
  return stream;
}

// A masked close frame with status `code` and a reason "ok".
Bytes Close(unsigned code) {
  const unsigned char payload[4] = {static_cast<unsigned char>(code >> 8),
                                    static_cast<unsigned char>(code), 'o', 'k'};
  Bytes frame{0x88, 0x80 | 4};
  for (unsigned char byte : kMask) frame.push_back(byte);
  for (std::size_t i = 0; i < 4; ++i) frame.push_back(payload[i] ^ kMask[i]);
  return frame;
}

TEST(FrameRelabeller, RelabelsEveryTextFrameAndNothingElseHoweverTheBytesArrive) {
  const Bytes sent =
      Join({Frame(0x1, 0), Frame(0x1, 5), Frame(0x2, 3), Frame(0x9, 4), Frame(0x1, 300),
            Frame(0x0, 2), Frame(0x1, 70000), Frame(0x1, 1, false), Close(1000)});
  const Bytes expected =
      Join({Frame(0x2, 0), Frame(0x2, 5), Frame(0x2, 3), Frame(0x9, 4), Frame(0x2, 300),
            Frame(0x0, 2), Frame(0x2, 70000), Frame(0x2, 1, false), Close(1000)});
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

// The WebSocket layer answers every close code no endpoint may send with a
// protocol error, except those from 5000 on, which it would echo: they become 0,
// which it refuses like the others. Codes an endpoint may send pass unchanged.
TEST(FrameRelabeller, GivesACloseCodeNoEndpointMaySendOneTheWebSocketLayerRefuses) {
  struct Case {
    unsigned sent;
    unsigned read;
  };
  for (const Case& c : {Case{1000, 1000}, Case{1002, 1002}, Case{3000, 3000}, Case{4999, 4999},
                        Case{1005, 1005}, Case{5000, 0}, Case{0x13FF, 0}, Case{65535, 0}}) {
    for (std::size_t piece : {std::size_t{1}, std::size_t{7}, std::size_t{64}}) {
      Bytes stream = Join({Frame(0x1, 3), Close(c.sent), Frame(0x1, 2)});
      EXPECT_EQ(RelabelInPieces(stream, piece), Join({Frame(0x2, 3), Close(c.read), Frame(0x2, 2)}))
          << "code " << c.sent << " in pieces of " << piece;
    }
  }
}

TEST(FrameRelabeller, HoldsBackTheFirstByteOfACloseCodeUntilTheSecondComes) {
  Bytes frame = Close(65535);
  FrameRelabeller relabeller;
  EXPECT_EQ(relabeller.Relabel(frame.data(), 7), 6u) << "the code's first byte is held";
  EXPECT_EQ(relabeller.Relabel(frame.data() + 6, 2), 2u);
  EXPECT_EQ(Bytes(frame.begin() + 6, frame.begin() + 8), (Bytes{0x01, 0x81})) << "code 0, masked";
}

}  // namespace
}  // namespace service
