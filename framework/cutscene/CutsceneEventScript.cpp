#include "framework/cutscene/CutsceneEventScript.h"

#include "engine/core/TypeRegistry.h"

HOSTWERK_COMPONENT(CutsceneEventScript, engine::Behaviour);
