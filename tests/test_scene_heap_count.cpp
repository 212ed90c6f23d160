// Counts heap allocations for the frame tests: the C allocator is replaced by wrappers around glibc's own,
// or, under AddressSanitizer, the sanitizer's allocation hook counts.
#include "tests/test_scene_heap_count.h"

#include <cstddef>

#include "tests/support/under_asan.h"

namespace {
thread_local bool t_counting = false;
thread_local long t_allocations = 0;

inline void Count() {
  if (t_counting) t_allocations++;
}
}  // namespace

#ifdef QB_TEST_UNDER_ASAN
// Declared here: GCC's sanitizer runtime has the hook but does not install this header.
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*onMalloc)(const volatile void*, size_t),
                                                         void (*onFree)(const volatile void*));

namespace {
void OnMalloc(const volatile void*, size_t) { Count(); }
void OnFree(const volatile void*) {}
[[maybe_unused]] const int kHooksInstalled = __sanitizer_install_malloc_and_free_hooks(OnMalloc, OnFree);
}  // namespace
#else
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* pointer, size_t size);
void* __libc_memalign(size_t alignment, size_t size);

void* malloc(size_t size) {
  Count();
  return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) {
  Count();
  return __libc_calloc(count, size);
}
void* realloc(void* pointer, size_t size) {
  Count();
  return __libc_realloc(pointer, size);
}
void* memalign(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
void* aligned_alloc(size_t alignment, size_t size) {
  Count();
  return __libc_memalign(alignment, size);
}
int posix_memalign(void** out, size_t alignment, size_t size) {
  Count();
  if (alignment % sizeof(void*) != 0 || (alignment & (alignment - 1)) != 0) return 22;  // EINVAL
  void* pointer = __libc_memalign(alignment, size);
  if (!pointer && size) return 12;  // ENOMEM
  *out = pointer;
  return 0;
}
}
#endif

namespace scenetest {

void StartCountingAllocations() {
  t_allocations = 0;
  t_counting = true;
}

long StopCountingAllocations() {
  t_counting = false;
  return t_allocations;
}

}  // namespace scenetest
