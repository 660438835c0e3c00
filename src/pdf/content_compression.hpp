#pragma once

#include <hpdf.h>

namespace pdf {

// Compresses the content stream of `page`, written in full, with deflate and
// marks it FlateDecode, in place of the library's own compression when the
// document is saved: that one copies the content byte by byte into a buffer
// first and always uses zlib's default level, which costs a grid page of
// thousands of texts most of its rendering time. The content is fed to zlib
// straight from the page's buffers, with a setting that finds the long repeats
// of such pages at a fraction of the default's cost and stays as small for
// shorter ones. The document must not compress page contents itself. False
// when zlib or the library fails.
bool CompressPageContent(HPDF_Page page);

}  // namespace pdf
