// SPDX-License-Identifier: MIT
// A small table that turns client-side Xlib/Xft pointers (GC, XftFont*, XftDraw*) into the
// plain ids the rest of the layer carries. Ids start at 1; 0 means none. Only platform/x11
// uses it.
#pragma once

#include "x11/xid.h"

#include <vector>

namespace x11 {

template <class T> class Registry {
  public:
    Id add(T item) {
        if (!free_.empty()) {
            Id id = free_.back();
            free_.pop_back();
            items_[id - 1] = item;
            return id;
        }
        items_.push_back(item);
        return Id(items_.size());
    }
    // The item of an id, or a value-initialised T (a null pointer) for an unknown id.
    T get(Id id) const { return id >= 1 && id <= items_.size() ? items_[id - 1] : T{}; }
    // Takes the item out; returns it so that the caller can free it.
    T take(Id id) {
        T item = get(id);
        if (item) {
            items_[id - 1] = T{};
            free_.push_back(id);
        }
        return item;
    }

  private:
    std::vector<T> items_;
    std::vector<Id> free_;
};

} // namespace x11
