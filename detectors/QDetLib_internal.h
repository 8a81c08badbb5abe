#pragma once
// Test hook: frees a handle and its processor whatever its valid flag, so that tests of the
// exception shield can clean up the handles that the library itself refuses to release.

struct CSContext;

namespace qdet_internal {

void DestroyHandle(CSContext* handle);

}  // namespace qdet_internal
