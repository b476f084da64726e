#include "engine/ui/Text.h"

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"

namespace engine {

HOSTWERK_COMPONENT(Text, Behaviour, Field<Text>("text", &Text::text, &Text::set_text),
                   Field<Text>("fontSize", &Text::fontSize, &Text::set_fontSize),
                   Field<Text>("color", &Text::color, &Text::set_color));

}  // namespace engine
