// The bytes drawn for the terminal and not handed over yet. Up to kHeld of them are kept in the
// object itself, so that the screen model's output needs no heap block for the usual screens; a
// larger screen goes on in a heap block, which is kept for the larger screens that follow.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

class OutputBytes {
 public:
  // The form's screens between two waits are a few hundred bytes (the first one 189); a redraw
  // of a full screen in many colours is larger. The size also decides where the C library's own
  // zero-initialised data lands behind the form's (ConsoleScreen holds this object): from about
  // 960 to 1,900 bytes, what the library writes at its start falls in two pages instead of three
  // (/proc/PID/smaps of a waiting form, this toolchain). 1,280 leaves the form's static data room
  // to grow by some 600 bytes, or shrink by 300, before that page comes back.
  static constexpr size_t kHeld = 1280;

  OutputBytes() {}  // the held bytes are left as they are: only the first `size_` count
  OutputBytes(const OutputBytes& other) { append(other.view()); }
  OutputBytes& operator=(const OutputBytes& other) {
    if (this != &other) {
      clear();
      append(other.view());
    }
    return *this;
  }

  OutputBytes& operator+=(char byte) {
    if (!in_heap_ && size_ < kHeld) {
      held_[size_++] = byte;
    } else {
      AppendToHeap(&byte, 1);
    }
    return *this;
  }
  OutputBytes& operator+=(std::string_view bytes) {
    append(bytes.data(), bytes.size());
    return *this;
  }
  void append(std::string_view bytes) { append(bytes.data(), bytes.size()); }
  void append(const char* bytes, size_t count);

  // Empties the buffer: the bytes that follow go to the held ones again. A heap block keeps its
  // room for the next large screen, which overwrites what it holds.
  void clear() {
    in_heap_ = false;
    size_ = 0;
  }

  bool empty() const { return size() == 0; }
  size_t size() const { return in_heap_ ? heap_.size() : size_; }
  std::string_view view() const {
    return in_heap_ ? std::string_view(heap_) : std::string_view(held_, size_);
  }

 private:
  // Moves the held bytes to the heap block on the first call since the last clear.
  void AppendToHeap(const char* bytes, size_t count);

  size_t size_ = 0;       // how many of held_ are in use, while in_heap_ is false
  bool in_heap_ = false;  // the bytes are all in heap_
  std::string heap_;
  char held_[kHeld];
};
