#pragma once
// The contact diagnosis as a value that the dump jobs' queued signals carry to the window.

#include <QMetaType>

#include "operations/diagnosis/contact_diagnosis.h"

Q_DECLARE_METATYPE(kestrel::Diagnosis)

namespace kestrel {

// Registers the diagnosis for queued connections; each dump job calls it once it is built.
inline void register_diagnosis_signal() {
    qRegisterMetaType<kestrel::Diagnosis>();
}

}  // namespace kestrel
