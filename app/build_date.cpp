#include "app/build_date.h"

namespace kestrel {

QString build_date() {
    // The compiler pads a one-digit day with a blank ("Mar  7 2020"); the title shows
    // one blank between the parts.
    return QString::fromLatin1(__DATE__).simplified();
}

}  // namespace kestrel
