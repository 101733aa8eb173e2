#include "platform/out_of_memory.h"

#include <new>

namespace platform {

namespace {

// Enough for the handler's few lines of text, small beside MS-DOS's heap of about 36 KiB.
constexpr unsigned kReserve = 512;

void (*out_of_memory_handler)() = nullptr;
char* reserve = nullptr;

void OnNoMemory() {
  // Once: should the handler find no memory either, the plain end follows.
  std::set_new_handler(nullptr);
  delete[] reserve;
  reserve = nullptr;
  if (out_of_memory_handler != nullptr) out_of_memory_handler();
}

}  // namespace

bool SetOutOfMemoryHandler(void (*handler)()) {
  out_of_memory_handler = handler;
  if (handler == nullptr) {
    delete[] reserve;
    reserve = nullptr;
  } else if (reserve == nullptr) {
    reserve = new (std::nothrow) char[kReserve];
  }
  std::set_new_handler(reserve != nullptr ? OnNoMemory : nullptr);
  return handler == nullptr || reserve != nullptr;
}

}  // namespace platform
