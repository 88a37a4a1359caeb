#pragma once
// The growable array of a project's records. Growing it does not zero the new elements first, so a
// project file is read straight into its storage with one read call; the allocator is the only
// difference from a plain vector.
#include <algorithm>
#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#include "records/records.h"

namespace vrx {

template <class T>
struct UninitializedAllocator : std::allocator<T> {
    static_assert(std::is_trivially_copyable_v<T>);
    template <class U> struct rebind { using other = UninitializedAllocator<U>; };
    UninitializedAllocator() = default;
    template <class U> UninitializedAllocator(const UninitializedAllocator<U>&) noexcept {}
    // resize(n) leaves the new elements as they are; resize(n, value) and push_back copy as usual.
    template <class U> void construct(U* p) noexcept { ::new (static_cast<void*>(p)) U; }
    template <class U, class... Args> void construct(U* p, Args&&... args) {
        ::new (static_cast<void*>(p)) U(std::forward<Args>(args)...);
    }
};

using RecordArray = std::vector<DataRecord, UninitializedAllocator<DataRecord>>;

// Room for `count` records and an eighth more, so that the records downloaded during a session do
// not copy a large project (the room beyond count is address space only until it is used), while
// the memory stays close to the file size.
inline std::size_t recordCapacityFor(std::size_t count) { return count + std::max<std::size_t>(count / 8, 64); }

}  // namespace vrx
