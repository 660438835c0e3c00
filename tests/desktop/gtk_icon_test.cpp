#include "desktop/gtk_icon.hpp"

#include <gtest/gtest.h>

#include "desktop/tray_icon.hpp"

namespace desktop {
namespace {

TEST(PixbufFromIconFile, ReadsTheTrayIconWithItsTransparency) {
  base::Result<GdkPixbuf*> pixbuf = PixbufFromIconFile(TrayIconFile());
  ASSERT_TRUE(pixbuf.ok()) << pixbuf.error().message();
  GdkPixbuf* image = pixbuf.value();
  EXPECT_EQ(gdk_pixbuf_get_width(image), 32);
  EXPECT_EQ(gdk_pixbuf_get_height(image), 30);
  ASSERT_TRUE(gdk_pixbuf_get_has_alpha(image));
  const guchar* pixels = gdk_pixbuf_read_pixels(image);
  int stride = gdk_pixbuf_get_rowstride(image);
  EXPECT_EQ(pixels[3], 0) << "top left corner is transparent";
  const guchar* paper = pixels + 2 * stride + 16 * 4;  // the sheet above the body
  EXPECT_EQ(paper[0], 0xFF);
  EXPECT_EQ(paper[3], 0xFF);
  g_object_unref(image);
}

TEST(PixbufFromIconFile, RefusesBytesThatAreNoImage) {
  for (std::string_view bytes : {"", "not an icon at all"}) {
    base::Result<GdkPixbuf*> pixbuf = PixbufFromIconFile(bytes);
    EXPECT_FALSE(pixbuf.ok()) << bytes.size() << " bytes";
    if (pixbuf.ok()) g_object_unref(pixbuf.value());
  }
}

}  // namespace
}  // namespace desktop
