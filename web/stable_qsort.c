/* qsort as the show tool's C library (glibc) does it for the sizes the maker sorts: a stable merge sort,
   equal elements kept in their order. The colour reduction sorts its palette by popularity, where ties
   are common; WebAssembly's own C library sorts them unstably, which would reorder the show's palette
   against the tool's. This definition takes the place of the library's. */
#include <stdlib.h>
#include <string.h>

static void merge_sort(char* base, char* scratch, size_t count, size_t size,
                       int (*compare)(const void*, const void*)) {
  if (count < 2) return;
  size_t left = count / 2, right = count - left;
  char* middle = base + left * size;
  merge_sort(base, scratch, left, size, compare);
  merge_sort(middle, scratch, right, size, compare);
  char *a = base, *b = middle, *out = scratch;
  char *aEnd = middle, *bEnd = base + count * size;
  while (a < aEnd && b < bEnd) {
    /* Left first on a tie: that keeps the sort stable. */
    if (compare(a, b) <= 0) {
      memcpy(out, a, size);
      a += size;
    } else {
      memcpy(out, b, size);
      b += size;
    }
    out += size;
  }
  memcpy(out, a, (size_t)(aEnd - a));
  out += aEnd - a;
  memcpy(out, b, (size_t)(bEnd - b));
  memcpy(base, scratch, count * size);
}

void qsort(void* base, size_t count, size_t size, int (*compare)(const void*, const void*)) {
  if (count < 2 || size == 0) return;
  char* scratch = malloc(count * size);
  if (!scratch) abort();
  merge_sort((char*)base, scratch, count, size, compare);
  free(scratch);
}
