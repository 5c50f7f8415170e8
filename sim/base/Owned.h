// A C library's object owned by a std::unique_ptr and released by that library's own function:
// Owned<cairo_t, cairo_destroy>. One template instead of a deleter struct for each kind of object.
#ifndef QDXSIM_OWNED_H
#define QDXSIM_OWNED_H

#include <memory>

namespace qdxsim {

template <auto Release> struct ReleaseWith {
    template <typename T> void operator()(T* object) const { Release(object); }
};

template <typename T, auto Release> using Owned = std::unique_ptr<T, ReleaseWith<Release>>;

} // namespace qdxsim

#endif
