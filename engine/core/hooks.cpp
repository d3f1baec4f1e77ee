// The upward calls of the engine, as installed from above.
#include "engine/core/hooks.h"

namespace {
EngineHooks engine_hooks;
}  // namespace

void hooks_install(const EngineHooks &installed) { engine_hooks = installed; }

const EngineHooks &hooks() { return engine_hooks; }
