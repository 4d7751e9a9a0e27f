// ScopedFlag: raises a Boolean flag for the length of a scope and lowers it on every way out, for
// the state's guards (restoring a snapshot, post-processing a write).
#pragma once

namespace lumetrax {

class ScopedFlag {
public:
    explicit ScopedFlag(bool& flag) : flag_(flag) { flag_ = true; }
    ~ScopedFlag() { flag_ = false; }
    ScopedFlag(const ScopedFlag&) = delete;
    ScopedFlag& operator=(const ScopedFlag&) = delete;

private:
    bool& flag_;
};

}  // namespace lumetrax
