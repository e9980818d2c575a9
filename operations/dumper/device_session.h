#pragma once
// The start every operation shares: finding the dumper's drive and what it says about
// itself.

#include "operations/events.h"

namespace kestrel {

// Looks for the dumper on the drive the user chose, else on the remembered drive, or scans
// the drives when none is remembered. Reports DeviceNotFound when there is none.
bool find_dumper(const EventSink& events);

// The dumper drive, 'D' to 'Z', that every operation begun from now on uses alone, where
// several dumpers are there and the user chose one; 0 for none chosen. Any thread may
// choose while operations run: one that has found its dumper keeps it.
void choose_dumper_drive(char letter);

// The label and firmware id of the drive found last.
DeviceInformation device_information();

}  // namespace kestrel
