// cairo's context and surface types, declared as cairo.h declares them, so that a header of this
// room can name them without cairo's include folder: other rooms see no C library of draw/.
#ifndef QDXSIM_CAIRO_TYPES_H
#define QDXSIM_CAIRO_TYPES_H

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

#endif
