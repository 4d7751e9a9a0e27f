// What cairo copies out for its caller: a path and a clip's rectangle list (owners that destroy
// them), and the clip's cover of each pixel.
#pragma once

#include <cairo.h>

#include <cmath>
#include <memory>

namespace lumetrax {

struct CairoPathDestroy {
    void operator()(cairo_path_t* path) const { cairo_path_destroy(path); }
};
struct CairoRectangleListDestroy {
    void operator()(cairo_rectangle_list_t* list) const { cairo_rectangle_list_destroy(list); }
};

using CairoPathCopy = std::unique_ptr<cairo_path_t, CairoPathDestroy>;
using CairoClipCopy = std::unique_ptr<cairo_rectangle_list_t, CairoRectangleListDestroy>;

// The clip of `cr` painted into an alpha group and handed to read(data, stride, left, top, width,
// height) (255 inside, 0 outside; (left, top) on the target with device offset (offsetX, offsetY)).
// False, having read nothing, where the group is no readable 8-bit image.
template <class Read>
bool readClipCover(cairo_t* cr, double offsetX, double offsetY, const Read& read) {
    cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
    cairo_surface_t* group = cairo_get_group_target(cr);
    const bool readable = cairo_surface_get_type(group) == CAIRO_SURFACE_TYPE_IMAGE &&
                          cairo_image_surface_get_format(group) == CAIRO_FORMAT_A8 &&
                          cairo_surface_status(group) == CAIRO_STATUS_SUCCESS;
    if (readable) {
        cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
        cairo_set_source_rgba(cr, 0, 0, 0, 1);
        cairo_paint(cr);
        cairo_surface_flush(group);
        double gx = 0, gy = 0;
        cairo_surface_get_device_offset(group, &gx, &gy);
        read(cairo_image_surface_get_data(group), cairo_image_surface_get_stride(group), std::llround(offsetX - gx),
             std::llround(offsetY - gy), static_cast<long long>(cairo_image_surface_get_width(group)),
             static_cast<long long>(cairo_image_surface_get_height(group)));
    }
    cairo_pattern_destroy(cairo_pop_group(cr));
    return readable;
}

}  // namespace lumetrax
