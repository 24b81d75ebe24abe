// SPDX-License-Identifier: MIT
// The object table of the drawing half: a fixed array of slots handed out as 16-bit handles.
//
// A handle is  1 | generation (6 bits) | slot index (9 bits). Bit 15 is always set, so a
// handle of the drawing half is never 0 and never equals a handle of the window half (whose
// handles keep bit 15 clear). The generation of a slot grows each time the slot is freed, so a
// handle kept after its object died names a slot whose generation has moved on and is refused.
// Freed slots are reused oldest first, which keeps a stale handle from matching again until its
// slot has been through all 64 generations.
//
// The table knows nothing of what it holds; the payload's kind is checked by the caller.
#pragma once

#include "winsys_types.h"

#include <array>
#include <cstdint>
#include <utility>

namespace gdi {

template <class Payload> class HandleTable {
  public:
    static constexpr int kIndexBits = 9;
    static constexpr int kCapacity = 1 << kIndexBits;
    static constexpr HANDLE kTag = 0x8000;
    static constexpr unsigned kGenerations = 64;

    HandleTable() { reset(); }

    // Forgets every object (the caller has released their resources first). Handles issued
    // before stay refused afterwards, as if each object had been removed.
    void reset() {
        for (int i = 0; i < kCapacity; ++i) {
            if (slots_[i].live)
                slots_[i].generation = std::uint8_t((slots_[i].generation + 1) % kGenerations);
            slots_[i].live = false;
            slots_[i].payload = Payload{};
            queue_[i] = std::uint16_t(i);
        }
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
    Payload* find(HANDLE h) {
        if (!(h & kTag))
            return nullptr;
        unsigned index = h & (kCapacity - 1);
        Slot& s = slots_[index];
        if (!s.live || s.generation != ((h >> kIndexBits) & (kGenerations - 1)))
            return nullptr;
        return &s.payload;
    }

    // Frees the slot of a live handle; false (and nothing changes) for any other value.
    bool remove(HANDLE h) {
        if (!find(h))
            return false;
        unsigned index = h & (kCapacity - 1);
        Slot& s = slots_[index];
        s.live = false;
        s.payload = Payload{};
        s.generation = std::uint8_t((s.generation + 1) % kGenerations);
        queue_[(head_ + count_) % kCapacity] = std::uint16_t(index);
        ++count_;
        return true;
    }

    // Calls fn(handle, payload) for every live object, in slot order.
    template <class Fn> void forEach(Fn&& fn) {
        for (int i = 0; i < kCapacity; ++i)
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

    std::array<Slot, kCapacity> slots_{};
    std::array<std::uint16_t, kCapacity> queue_{}; // free slots, oldest first (a ring)
    int head_ = 0;
    int count_ = 0;
};

} // namespace gdi
