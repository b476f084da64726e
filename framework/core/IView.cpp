/*
 * Reports each view to the Controller as it is destroyed, from the base destructor, when the
 * derived parts are already gone.
 */
#include "framework/core/IView.h"

#include "framework/core/Controller.h"

IView::~IView() { Controller::ForgetView(this); }
