#include "framework/cutscene/CutsceneEventScript.h"

#include "engine/core/TypeRegistry.h"
#include "script/ClassBuilder.h"

HOSTWERK_COMPONENT(CutsceneEventScript, engine::Behaviour);

// A test hands an event text to any event script as a cutscene does.
HOSTWERK_WRAP(CutsceneEventScript, script::TestOnly) { cls.method("OnEvent", &CutsceneEventScript::OnEvent); }
