// HeapPolicy::apply through glibc's mallopt.
#include "core/model/HeapPolicy.hpp"

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace lumetrax::HeapPolicy {

void apply() {
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(largeBlockBytes));
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(keptFreeBytes));
#endif
}

}  // namespace lumetrax::HeapPolicy
