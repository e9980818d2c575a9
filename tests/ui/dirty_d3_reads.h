#pragma once
// A synthetic 1 MiB MD image read twice through a dirty D3 contact (A29), diagnosed: the
// picture programs draw it, and the widget tests lay the dump tab out around it.

#include "operations/diagnosis/contact_diagnosis.h"

namespace kestrel::uitest {

kestrel::Diagnosis dirty_d3_diagnosis();

}  // namespace kestrel::uitest
