// Owning handles for the C rendering libraries' objects.
#ifndef QDXSIM_CAIRO_HANDLES_H
#define QDXSIM_CAIRO_HANDLES_H

#include <cairo.h>
#include <glib-object.h>
#include <memory>
#include <pango/pango.h>

namespace qdxsim {

// Drops one reference. A cairo context holds its own reference to its target surface, so the two
// handles may be released in either order.
struct SurfaceRelease {
    void operator()(cairo_surface_t* s) const { cairo_surface_destroy(s); }
};
struct ContextRelease {
    void operator()(cairo_t* c) const { cairo_destroy(c); }
};
// Takes void* so that one deleter serves every GObject type, for example GObject<PangoLayout>.
struct GObjectRelease {
    void operator()(void* o) const { g_object_unref(o); }
};
struct FontRelease {
    void operator()(PangoFontDescription* f) const { pango_font_description_free(f); }
};
// Gives up only this handle's reference; a layout that was given the list keeps its own.
struct AttrListRelease {
    void operator()(PangoAttrList* a) const { pango_attr_list_unref(a); }
};

using Surface = std::unique_ptr<cairo_surface_t, SurfaceRelease>;
using Context = std::unique_ptr<cairo_t, ContextRelease>;
template <typename T> using GObject = std::unique_ptr<T, GObjectRelease>;
using FontDescription = std::unique_ptr<PangoFontDescription, FontRelease>;
using AttrList = std::unique_ptr<PangoAttrList, AttrListRelease>;

// Restores the drawing state however the drawing code leaves.
class SavedState {
public:
    // Saves nest like a stack, so objects on the same context must end in reverse order of
    // creation, as locals in a scope do.
    explicit SavedState(cairo_t* cr) : _cr(cr) { cairo_save(cr); }
    ~SavedState() { cairo_restore(_cr); }
    SavedState(const SavedState&) = delete;
    SavedState& operator=(const SavedState&) = delete;

private:
    // Borrowed, not owned: the context must outlive this object.
    cairo_t* _cr;
};

} // namespace qdxsim

#endif
