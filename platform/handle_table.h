// SPDX-License-Identifier: MIT
// A fixed array of slots handed out as 16-bit handles: the one way the layer names what it
// holds, the drawing half's objects, the window half's windows and icons, and the x11 half's
// client-side pointers (x11/registry.h).
//
// A handle is  tag (bit 15) | generation | slot index (IndexBits bits). The drawing half's
// handles have bit 15 set and the window half's have it clear, so neither half takes the
// other's handles for its own. With the tag clear, slot 0 is never handed out, so no handle is
// 0. The generation of a slot grows each time the slot is freed, so a handle kept after its
// object died names a slot whose generation has moved on and is refused. Freed slots are reused
// oldest first, which keeps a stale handle from matching again until its slot has been through
// all its generations.
//
// The table knows nothing of what it holds; the payload's kind is checked by the caller.
#pragma once

#include "winsys_types.h"

#include <array>
#include <cstdint>
#include <utility>

namespace platform {

template <class Payload, HANDLE Tag, int IndexBits> class HandleTable {
    static_assert(Tag == 0 || Tag == 0x8000, "the tag is bit 15, set or clear");
    static_assert(IndexBits > 0 && IndexBits < 15);
    static constexpr int kSlots = 1 << IndexBits;
    static constexpr int kFirst = Tag == 0 ? 1 : 0; // slot 0 would give handle 0

  public:
    static constexpr int kIndexBits = IndexBits;
    static constexpr int kCapacity = kSlots - kFirst;
    static constexpr HANDLE kTag = Tag;
    static constexpr unsigned kGenerations = 1u << (15 - IndexBits);

    HandleTable() { reset(); }

    // Forgets every object (the caller has released their resources first). Handles issued
    // before stay refused afterwards, as if each object had been removed.
    void reset() {
        for (int i = 0; i < kSlots; ++i) {
            if (slots_[i].live)
                slots_[i].generation = std::uint8_t((slots_[i].generation + 1) % kGenerations);
            slots_[i].live = false;
            slots_[i].payload = Payload{};
        }
        for (int i = 0; i < kCapacity; ++i)
            queue_[i] = std::uint16_t(kFirst + i);
        head_ = 0;
        count_ = kCapacity;
    }

    // Stores an object; its handle, or 0 when every slot is taken.
    HANDLE add(Payload payload) {
        if (count_ == 0)
            return 0;
        std::uint16_t index = queue_[head_];
        head_ = (head_ + 1) % kCapacity;
        --count_;
        Slot& s = slots_[index];
        s.live = true;
        s.payload = std::move(payload);
        return handleOf(index);
    }

    // The object behind a handle, or nullptr for 0, a foreign value or a stale handle.
    Payload* find(HANDLE h) { return const_cast<Payload*>(std::as_const(*this).find(h)); }
    const Payload* find(HANDLE h) const {
        if ((h & 0x8000) != kTag)
            return nullptr;
        unsigned index = h & (kSlots - 1);
        const Slot& s = slots_[index];
        if (!s.live || s.generation != ((h >> kIndexBits) & (kGenerations - 1)))
            return nullptr;
        return &s.payload;
    }

    // Frees the slot of a live handle; false (and nothing changes) for any other value.
    bool remove(HANDLE h) {
        if (!find(h))
            return false;
        unsigned index = h & (kSlots - 1);
        Slot& s = slots_[index];
        s.live = false;
        s.payload = Payload{};
        s.generation = std::uint8_t((s.generation + 1) % kGenerations);
        queue_[(head_ + count_) % kCapacity] = std::uint16_t(index);
        ++count_;
        return true;
    }

    // How many objects are alive.
    int live() const { return kCapacity - count_; }

    // Calls fn(handle, payload) for every live object, in slot order.
    template <class Fn> void forEach(Fn&& fn) {
        for (int i = 0; i < kSlots; ++i)
            if (slots_[i].live)
                fn(handleOf(std::uint16_t(i)), slots_[i].payload);
    }

  private:
    struct Slot {
        bool live = false;
        std::uint8_t generation = 0;
        Payload payload{};
    };

    HANDLE handleOf(std::uint16_t index) const {
        return HANDLE(kTag | (unsigned(slots_[index].generation) << kIndexBits) | index);
    }

    std::array<Slot, kSlots> slots_{};
    std::array<std::uint16_t, kCapacity> queue_{}; // free slots, oldest first (a ring)
    int head_ = 0;
    int count_ = 0;
};

} // namespace platform
