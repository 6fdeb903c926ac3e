#pragma once
// Whether a debugger is attached, for options meant for the program's developers only.

#include <optional>

namespace platform
{

// True when /proc/self/status names a tracer, unless an override is set.
bool isDebuggerAttached();
// Tests fix the answer; std::nullopt restores the real look-up.
void setDebuggerAttachedOverride(std::optional<bool> attached);

} // namespace platform
