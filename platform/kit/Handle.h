// Ownership of the objects of C libraries.
#pragma once

#include <memory>

namespace Kit {

template <auto destroy>
struct Destroyer {
    template <typename T>
    void operator()(T* object) const {
        destroy(object);
    }
};

template <typename T, auto destroy>
using Handle = std::unique_ptr<T, Destroyer<destroy>>;

} // namespace Kit
