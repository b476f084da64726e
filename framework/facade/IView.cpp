/*
 * Drops the view's bindings, waiting out deliveries on other threads.
 */
#include "framework/facade/IView.h"

#include "framework/facade/Controller.h"

IView::~IView() { Controller::ForgetView(this); }
