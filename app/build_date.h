#pragma once
// The date the program was built.

#include <QString>

namespace kestrel {

// The build date as month, day and year separated by single blanks ("Mar 7 2020").
QString build_date();

}  // namespace kestrel
