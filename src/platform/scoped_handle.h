// The owner of one system handle, whichever the system: a file descriptor (posix/file_descriptor.h)
// or a Windows handle (win32/handles.h), so that no handle outlives its use.
#pragma once

namespace quibex {

// Traits name the handle's type (Handle), the value that holds none (invalid()), which values are
// open handles (valid(handle)) and how one is closed (close(handle), false when the system reports
// a failure).
template <typename Traits>
class ScopedHandle {
 public:
  using Handle = typename Traits::Handle;

  ScopedHandle() = default;
  explicit ScopedHandle(Handle handle) : handle_(handle) {}
  ~ScopedHandle() { close(); }
  ScopedHandle(ScopedHandle&& other) noexcept : handle_(other.release()) {}
  ScopedHandle& operator=(ScopedHandle&& other) noexcept {
    if (this != &other) {
      close();
      handle_ = other.release();
    }
    return *this;
  }
  ScopedHandle(const ScopedHandle&) = delete;
  ScopedHandle& operator=(const ScopedHandle&) = delete;

  bool valid() const { return Traits::valid(handle_); }
  Handle get() const { return handle_; }

  Handle release() {
    const Handle handle = handle_;
    handle_ = Traits::invalid();
    return handle;
  }

  // Closes the handle now. False when the system reports a failure on closing; the handle is
  // given up either way.
  bool close() { return !valid() || Traits::close(release()); }

 private:
  Handle handle_ = Traits::invalid();
};

}  // namespace quibex
