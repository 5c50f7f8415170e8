// Owning handles for cairo's objects, and its drawing state restored however drawing code leaves.
#ifndef QDXSIM_CAIRO_HANDLES_H
#define QDXSIM_CAIRO_HANDLES_H

#include "base/Owned.h"

#include <cairo.h>

namespace qdxsim {

using Surface = Owned<cairo_surface_t, cairo_surface_destroy>;
using Context = Owned<cairo_t, cairo_destroy>;

class SavedState {
public:
    explicit SavedState(cairo_t* cr) : _cr(cr) { cairo_save(cr); }
    ~SavedState() { cairo_restore(_cr); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    cairo_t* _cr;
};

} // namespace qdxsim

#endif
