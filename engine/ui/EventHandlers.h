#pragma once
// The UI events a component can take: it derives from the handler of each event it wants.
// The event system sends an event to the components of one object that take it, and for the
// bubbling events to the nearest object upward that has one.
namespace engine {

class BaseEventData;
class PointerEventData;

class IEventSystemHandler {
 public:
  virtual ~IEventSystemHandler() = default;
};

#define HOSTWERK_UI_HANDLER(Handler, Method, Data)  \
  class Handler : public virtual IEventSystemHandler { \
   public:                                          \
    virtual void Method(Data& eventData) = 0;       \
  };
HOSTWERK_UI_HANDLER(IPointerEnterHandler, OnPointerEnter, PointerEventData)
HOSTWERK_UI_HANDLER(IPointerExitHandler, OnPointerExit, PointerEventData)
HOSTWERK_UI_HANDLER(IPointerDownHandler, OnPointerDown, PointerEventData)
HOSTWERK_UI_HANDLER(IPointerUpHandler, OnPointerUp, PointerEventData)
HOSTWERK_UI_HANDLER(IPointerClickHandler, OnPointerClick, PointerEventData)
HOSTWERK_UI_HANDLER(IInitializePotentialDragHandler, OnInitializePotentialDrag, PointerEventData)
HOSTWERK_UI_HANDLER(IBeginDragHandler, OnBeginDrag, PointerEventData)
HOSTWERK_UI_HANDLER(IDragHandler, OnDrag, PointerEventData)
HOSTWERK_UI_HANDLER(IEndDragHandler, OnEndDrag, PointerEventData)
HOSTWERK_UI_HANDLER(IDropHandler, OnDrop, PointerEventData)
HOSTWERK_UI_HANDLER(IScrollHandler, OnScroll, PointerEventData)
HOSTWERK_UI_HANDLER(IUpdateSelectedHandler, OnUpdateSelected, BaseEventData)
HOSTWERK_UI_HANDLER(ISelectHandler, OnSelect, BaseEventData)
HOSTWERK_UI_HANDLER(IDeselectHandler, OnDeselect, BaseEventData)
HOSTWERK_UI_HANDLER(ISubmitHandler, OnSubmit, BaseEventData)
HOSTWERK_UI_HANDLER(ICancelHandler, OnCancel, BaseEventData)
#undef HOSTWERK_UI_HANDLER

}  // namespace engine
