// Texts for scripts.
#include "engine/ui/Text.h"

#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::Text) { cls.savedFields(); }  // text, fontSize
