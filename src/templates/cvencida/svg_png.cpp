#include "templates/cvencida/svg_png.hpp"

#include <cairo.h>
#include <librsvg/rsvg.h>

#include <memory>
#include <string>

#include "templates/cvencida/pagare_png.hpp"

namespace cvencida {
namespace {

struct HandleUnref {
  void operator()(RsvgHandle* h) const { g_object_unref(h); }
};
struct SurfaceDestroy {
  void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextDestroy {
  void operator()(cairo_t* cr) const { cairo_destroy(cr); }
};

base::Error TakeGError(const char* context, GError* error) {
  std::string message = context;
  if (error != nullptr) {
    message += ": ";
    message += error->message;
    g_error_free(error);
  }
  return base::Error::Make(message);
}

// The document's own coordinate box: its view box, else its intrinsic size.
bool DocumentBox(RsvgHandle* handle, RsvgRectangle* box) {
  gboolean has_width = FALSE, has_height = FALSE, has_viewbox = FALSE;
  RsvgLength width, height;
  rsvg_handle_get_intrinsic_dimensions(handle, &has_width, &width, &has_height, &height,
                                       &has_viewbox, box);
  if (has_viewbox && box->width > 0 && box->height > 0) return true;
  double w = 0, h = 0;
  if (!rsvg_handle_get_intrinsic_size_in_pixels(handle, &w, &h) || w <= 0 || h <= 0) {
    return false;
  }
  *box = RsvgRectangle{0, 0, w, h};
  return true;
}

}  // namespace

base::Result<std::string> RenderSVGToPNG(std::string_view svg, int width, int height) {
  if (width <= 0 || height <= 0) return base::Error::Make("svg render: empty canvas");

  GError* error = nullptr;
  std::unique_ptr<RsvgHandle, HandleUnref> handle(
      rsvg_handle_new_from_data(reinterpret_cast<const guint8*>(svg.data()), svg.size(), &error));
  if (!handle) return TakeGError("svg parse failed", error);

  std::unique_ptr<cairo_surface_t, SurfaceDestroy> surface(
      cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, height));
  if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) {
    return base::Error::Make("svg render: cannot create the canvas");
  }
  std::unique_ptr<cairo_t, ContextDestroy> cr(cairo_create(surface.get()));

  // Rendering into a viewport of the box's own size maps the box onto it one to
  // one; the scale then stretches each axis to the canvas separately.
  RsvgRectangle box;
  RsvgRectangle viewport{0, 0, static_cast<double>(width), static_cast<double>(height)};
  if (DocumentBox(handle.get(), &box)) {
    cairo_scale(cr.get(), width / box.width, height / box.height);
    viewport = RsvgRectangle{0, 0, box.width, box.height};
  }
  if (!rsvg_handle_render_document(handle.get(), cr.get(), &viewport, &error)) {
    return TakeGError("svg render failed", error);
  }
  if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) {
    return base::Error::Make(std::string("svg render failed: ") +
                             cairo_status_to_string(cairo_status(cr.get())));
  }
  return EncodeSurfacePNG(surface.get());
}

}  // namespace cvencida
