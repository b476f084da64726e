#include "engine/ui/Canvas.h"

#include "engine/core/GameObject.h"
#include "engine/core/SavedFields.h"

namespace engine {

HOSTWERK_COMPONENT(Canvas, Behaviour, Field<Canvas>("renderMode", &Canvas::renderMode, &Canvas::set_renderMode),
                   Field<Canvas>("sortingOrder", &Canvas::sortingOrder, &Canvas::set_sortingOrder));

}  // namespace engine
