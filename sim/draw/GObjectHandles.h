// Owning handles for GObjects (a Pango layout, a gdk-pixbuf picture).
#ifndef QDXSIM_GOBJECT_HANDLES_H
#define QDXSIM_GOBJECT_HANDLES_H

#include "base/Owned.h"

#include <glib-object.h>

namespace qdxsim {

template <typename T> using GObject = Owned<T, g_object_unref>;

} // namespace qdxsim

#endif
