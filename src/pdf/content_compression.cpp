#include "pdf/content_compression.hpp"

#include <hpdf_pages.h>
#include <hpdf_streams.h>
#include <zlib.h>

#include <string>

namespace pdf {
namespace {

// Content at least this large is compressed with the fast setting below;
// smaller content with zlib's default level, whose cost is negligible there.
constexpr HPDF_UINT32 kLargeContent = 64 * 1024;

// zlib's fastest strategy told to look for matches of up to 258 bytes along 32
// earlier positions: the long runs of a grid page come out within a few
// percent of the default level's size in less than half its time.
constexpr int kFastGoodLength = 258;
constexpr int kFastMaxInsert = 16;
constexpr int kFastNiceLength = 258;
constexpr int kFastMaxChain = 32;

// Adds the entry a compressed stream needs to its dictionary, which the
// library leaves out for a stream it has not compressed itself.
HPDF_STATUS WriteFlateFilter(HPDF_Dict, HPDF_Stream stream) {
  return HPDF_Stream_WriteStr(stream, "/Filter /FlateDecode\012");
}

bool StartDeflate(z_stream* z, HPDF_UINT32 size) {
  if (size < kLargeContent) return deflateInit(z, Z_DEFAULT_COMPRESSION) == Z_OK;
  if (deflateInit(z, 1) != Z_OK) return false;
  return deflateTune(z, kFastGoodLength, kFastMaxInsert, kFastNiceLength, kFastMaxChain) == Z_OK;
}

// Runs deflate until it has taken all its input (or, with Z_FINISH, until the
// stream ends), appending its output to `out`.
bool Deflate(z_stream* z, int flush, std::string* out) {
  char buffer[16 * 1024];
  while (true) {
    z->next_out = reinterpret_cast<Bytef*>(buffer);
    z->avail_out = sizeof buffer;
    const int status = deflate(z, flush);
    if (status == Z_STREAM_ERROR) return false;
    out->append(buffer, sizeof buffer - z->avail_out);
    if (flush == Z_FINISH ? status == Z_STREAM_END : z->avail_in == 0 && z->avail_out != 0) {
      return true;
    }
  }
}

bool Compress(HPDF_Stream content, std::string* out) {
  z_stream z{};
  if (!StartDeflate(&z, HPDF_Stream_Size(content))) return false;
  bool ok = true;
  for (HPDF_UINT i = 0, n = HPDF_MemStream_GetBufCount(content); ok && i < n; ++i) {
    HPDF_UINT length = 0;
    z.next_in = HPDF_MemStream_GetBufPtr(content, i, &length);
    z.avail_in = length;
    ok = z.next_in != nullptr && Deflate(&z, Z_NO_FLUSH, out);
  }
  ok = ok && Deflate(&z, Z_FINISH, out);
  deflateEnd(&z);
  return ok;
}

}  // namespace

bool CompressPageContent(HPDF_Page page) {
  auto* attr = static_cast<HPDF_PageAttr>(page->attr);
  HPDF_Stream content = attr->stream;
  std::string compressed;
  if (!Compress(content, &compressed)) return false;
  HPDF_MemStream_FreeData(content);
  if (HPDF_Stream_Write(content, reinterpret_cast<const HPDF_BYTE*>(compressed.data()),
                        static_cast<HPDF_UINT>(compressed.size())) != HPDF_OK) {
    return false;
  }
  attr->contents->filter = HPDF_STREAM_FILTER_NONE;
  attr->contents->write_fn = &WriteFlateFilter;
  return true;
}

}  // namespace pdf
