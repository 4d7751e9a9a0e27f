// Owners of what cairo copies out for its caller to destroy: a path and a clip's rectangle list.
#pragma once

#include <cairo.h>

#include <memory>

namespace lumetrax {

struct CairoPathDestroy {
    void operator()(cairo_path_t* path) const { cairo_path_destroy(path); }
};
struct CairoRectangleListDestroy {
    void operator()(cairo_rectangle_list_t* list) const { cairo_rectangle_list_destroy(list); }
};

// From cairo_copy_path.
using CairoPathCopy = std::unique_ptr<cairo_path_t, CairoPathDestroy>;
// From cairo_copy_clip_rectangle_list.
using CairoClipCopy = std::unique_ptr<cairo_rectangle_list_t, CairoRectangleListDestroy>;

}  // namespace lumetrax
