#pragma once
// The installed implementation of one hook interface. Installing null brings back the
// interface's own defaults, so callers never test for a missing implementation.
template <class Hooks>
class hook_slot {
  public:
    hook_slot() = default;
    hook_slot(const hook_slot&) = delete;
    hook_slot& operator=(const hook_slot&) = delete;

    void set(Hooks* hooks) { installed_ = hooks ? hooks : &fallback_; }
    Hooks& get() const { return *installed_; }

  private:
    Hooks fallback_;
    Hooks* installed_ = &fallback_;
};
