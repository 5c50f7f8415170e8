// Owning handles for Pango's objects that are not GObjects.
#ifndef QDXSIM_PANGO_HANDLES_H
#define QDXSIM_PANGO_HANDLES_H

#include "base/Owned.h"

#include <pango/pango.h>

namespace qdxsim {

using FontDescription = Owned<PangoFontDescription, pango_font_description_free>;
using AttrList = Owned<PangoAttrList, pango_attr_list_unref>;

} // namespace qdxsim

#endif
