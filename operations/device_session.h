#pragma once
// The start every operation shares: finding the dumper's drive and what it says about
// itself.

#include "operations/events.h"

namespace kestrel {

// Looks for the dumper on the remembered drive, or scans the drives when none is
// remembered. Reports DeviceNotFound when there is none.
bool find_dumper(const EventSink& events);

// The label and firmware id of the drive found last.
DeviceInformation device_information();

}  // namespace kestrel
