// Appending a run of bytes, and the buffer's move to a heap block. The move is out of line and
// cold: a large screen is rare, and its code would otherwise sit in every place that appends.
#include "form/output_bytes.h"

#include <cstring>

void OutputBytes::append(const char* bytes, size_t count) {
  if (!in_heap_ && count <= kHeld - size_) {
    std::memcpy(held_ + size_, bytes, count);
    size_ += count;
  } else {
    AppendToHeap(bytes, count);
  }
}

[[gnu::cold]] [[gnu::noinline]] void OutputBytes::AppendToHeap(const char* bytes, size_t count) {
  if (!in_heap_) {
    heap_.assign(held_, size_);
    in_heap_ = true;
  }
  heap_.append(bytes, count);
}
