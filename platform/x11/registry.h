// SPDX-License-Identifier: MIT
// The client-side Xlib/Xft pointers (GC, XftFont*, XftDraw*) as the plain ids the rest of the
// layer carries: slots of the layer's handle table, so an id kept after its pointer was taken
// out is refused even once its slot holds another pointer. 0 means none. Only platform/x11
// uses it.
#pragma once

#include "handle_table.h"
#include "x11/xid.h"

namespace x11 {

// At most 2^IndexBits - 1 pointers at once.
template <class T, int IndexBits> class Registry {
  public:
    // The new pointer's id; 0 when every slot is taken (the caller still owns the pointer).
    Id add(T item) { return table_.add(item); }
    // The pointer of an id, or null for 0, an unknown or a stale id.
    T get(Id id) const {
        const T* item = id <= 0xFFFF ? table_.find(HANDLE(id)) : nullptr;
        return item ? *item : T{};
    }
    // Takes the pointer out, so that the caller can free it; null (and nothing changes) for an
    // id that get would refuse.
    T take(Id id) {
        T item = get(id);
        if (item)
            table_.remove(HANDLE(id));
        return item;
    }

  private:
    platform::HandleTable<T, 0, IndexBits> table_;
};

} // namespace x11
