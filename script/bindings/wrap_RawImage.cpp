// Raw images for scripts.
#include "engine/ui/RawImage.h"

#include "engine/render/Texture.h"
#include "script/ClassBuilder.h"

HOSTWERK_WRAP(engine::RawImage) { cls.savedFields(); }  // texture, uvRect
