// UIColor: a named colour of the platform with its components.
//
// A plain value type: copy freely, read from any thread. The platform's
// named system colours are dynamic on the phone; this headless screen always
// shows the light appearance, so systemBackgroundColor resolves to white. The
// name keeps the two apart, as the phone's colour objects stay distinct:
// systemBackgroundColor() != whiteColor() although their components match.
//
// A colour converts to the host's RCTColor (its components), so that it can
// be given to the host's root view.
#pragma once

#include <string>

#include "platform/host/RCTRootView.h"

class UIColor {
 public:
  static UIColor systemBackgroundColor();
  static UIColor whiteColor();

  const std::string& name() const { return name_; }
  const RCTColor& components() const { return components_; }
  operator RCTColor() const { return components_; }

  friend bool operator==(const UIColor&, const UIColor&) = default;

 private:
  UIColor(std::string name, RCTColor components) : name_(std::move(name)), components_(components) {}
  std::string name_;
  RCTColor components_;
};
